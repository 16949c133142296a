// The parts of the desktop icon layer that follow Explorer's list view.
#include "shell/IconSync.h"

#include <commctrl.h>

#include "shell/DS_Desktop.h"
#include "shell/IconLayerHost.h"

namespace {
HWND g_ExplorerListView = nullptr;
}  // namespace

// Both readers fill g_IconTable from Explorer's list view; the flag selects the 64-bit item
// layout, which SyncIcons chooses by ExplorerUsesWideItems.
bool ReadExplorerIcons32() { return ReadListViewIcons(ExplorerListView(), false, g_IconTable); }
bool ReadExplorerIcons64() { return ReadListViewIcons(ExplorerListView(), true, g_IconTable); }

// The cached handle is reused only while it still names a window; otherwise the "SysListView32"
// child of the desktop view is looked up again, so a restarted Explorer is found, and null is
// returned when none exists.
HWND ExplorerListView() {
  if (g_ExplorerListView && IsWindow(g_ExplorerListView)) return g_ExplorerListView;
  g_ExplorerListView = nullptr;
  if (HWND view = IconHostDesktopView()) {
    g_ExplorerListView = FindWindowExW(view, nullptr, L"SysListView32", nullptr);
  }
  return g_ExplorerListView;
}

void MoveExplorerIcon(POINT position, int explorerIndex) {
  if (HWND explorer = ExplorerListView()) {
    // explorerIndex is Explorer's index for the item, which SyncIcons takes from entry->index and
    // not from the own view's index.
    SendMessageW(explorer, LVM_SETITEMPOSITION, explorerIndex, PackPosition(position.x, position.y));
  }
}


// SyncIcons shifts the own view up by this height so its header sits above the top edge; 0 when
// there is no view, no header or no rect.
int DS_Desktop::GetHeaderHeight() const {
  if (!m_OwnListView) return 0;
  HWND header = FindWindowExW(m_OwnListView, nullptr, L"SysHeader32", nullptr);
  RECT r;
  if (!header || !GetWindowRect(header, &r)) return 0;
  return r.bottom - r.top;
}

void DS_Desktop::MatchIconSize() {
  if (!m_OwnListView) return;
  RECT theirs;
  // The target is the icon height of Explorer's first item, read across processes; with no item 0
  // or a failed read, the own size stays as it is.
  if (!GetRemoteItemRect(ExplorerListView(), 0, LVIR_ICON, &theirs)) return;
  const int target = theirs.bottom - theirs.top;
  HWND own = m_OwnListView;
  StepIconSizeToward(
      target,
      [own] {
        // LVM_GETITEMRECT takes the part to measure from the left field on input, so it is set
        // before the send.
        RECT r{LVIR_ICON, 0, 0, 0};
        if (!SendMessageW(own, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return 0;
        return static_cast<int>(r.bottom - r.top);
      },
      [own](int direction) {
        // Control + wheel steps the list view's icon size.
        const WPARAM wParam = direction < 0 ? 0xFF880008 : 0x00780008;
        SendMessageW(own, WM_MOUSEWHEEL, wParam, 0);
      });
}

// Items whose label rect cannot be read are left out of the bounds; a count of 0 or less reserves
// nothing and reads no item.
void DS_Desktop::ComputeIconBounds(int count) {
  if (!m_OwnListView) return;
  RECT window;
  if (!GetWindowRect(m_OwnListView, &window)) return;
  std::vector<RECT> labels;
  labels.reserve(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) {
    RECT r{LVIR_LABEL, 0, 0, 0};
    if (SendMessageW(m_OwnListView, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) {
      labels.push_back(r);
    }
  }
  g_IconBounds = BoundsOfLabels(window, labels);
}

void DS_Desktop::SyncIcons() {
  if (!m_OwnListView || !IsWindow(m_OwnListView)) return;
  if (!AreIconsVisible() && IsWindowVisible(m_HostWindow)) return;
  const int n = static_cast<int>(SendMessageW(m_OwnListView, LVM_GETITEMCOUNT, 0, 0));

  // With an unchanged count the only work is ending a drag: once the first dragged item's position
  // differs from its stored entry, every dragged item's position is stored and mirrored to
  // Explorer.
  if (n == m_KnownIconCount) {
    if (g_DraggedIcons.empty()) return;
    POINT own{};
    const IconPlacement* first = FindIconEntry(m_OwnListView, g_DraggedIcons.front());
    if (first &&
        SendMessageW(m_OwnListView, LVM_GETITEMPOSITION, g_DraggedIcons.front(),
                     reinterpret_cast<LPARAM>(&own)) &&
        own.x == first->x && own.y == first->y) {
      return;  // the drag has not ended in a move yet
    }
    for (int index : g_DraggedIcons) {
      IconPlacement* entry = FindIconEntry(m_OwnListView, index);
      if (!entry) continue;
      POINT p{};
      if (!SendMessageW(m_OwnListView, LVM_GETITEMPOSITION, index, reinterpret_cast<LPARAM>(&p))) continue;
      entry->x = p.x;
      entry->y = p.y;
      MoveExplorerIcon(p, entry->index);
    }
    g_DraggedIcons.clear();
    ComputeIconBounds(n);
    IconHostCopyLayer();
    return;
  }

  // A changed count drops any drag in progress.
  g_DraggedIcons.clear();
  SetWindowPos(m_OwnListView, nullptr, 0, -GetHeaderHeight(), 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  if (ExplorerUsesWideItems()) {
    ReadExplorerIcons64();
  } else {
    ReadExplorerIcons32();
  }
  // On the first sync the own view lays out its icons; when items were added (say 5 known, 7 now),
  // all 7 own positions are pushed to Explorer; when items were removed, nothing moves.
  if (m_KnownIconCount == 0) {
    PlaceOwnIcons(m_OwnListView);
  } else if (m_KnownIconCount < n) {
    // Items were added: the own view placed them; Explorer follows for every known item.
    for (int i = 0; i < n; ++i) {
      IconPlacement* entry = FindIconEntry(m_OwnListView, i);
      POINT p{};
      if (!entry ||
          !SendMessageW(m_OwnListView, LVM_GETITEMPOSITION, i, reinterpret_cast<LPARAM>(&p))) {
        continue;
      }
      entry->x = p.x;
      entry->y = p.y;
      MoveExplorerIcon(p, entry->index);
    }
  }
  // The count is stored before the size and bounds steps, so the next tick with the same count
  // takes the drag path.
  m_KnownIconCount = n;
  MatchIconSize();
  ComputeIconBounds(n);
  ShowWindow(m_HostWindow, SW_SHOW);
  HWND explorer = ExplorerListView();
  // The own view is hidden while Explorer's list view is missing or hidden.
  if (!explorer || !IsWindowVisible(explorer)) ShowWindow(m_OwnListView, SW_HIDE);
}
