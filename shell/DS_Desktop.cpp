/*
 * Hosts a shell view of the desktop folder inside the player's window and subclasses both its view
 * window and that view's list view, so the list view paints into a shared memory DIB instead of
 * onto the screen. Create builds the view, registers its drop target, sets key colours, allocates
 * the bitmap and installs DesktopViewProc and DesktopListViewProc, in that order. ReleaseView
 * undoes these steps in reverse, and the destructor calls it. The window procedures share
 * file-level globals with the icon sync code: the indices of dragged items, the label being
 * edited, and a dirty flag that makes the next paint re-place the icons. The object also answers
 * the view's IShellBrowser calls, mostly with E_NOTIMPL.
 */
#include "shell/DS_Desktop.h"

#include <commctrl.h>

#include "shell/IconLayerHost.h"
#include "shell/IconSync.h"

HDC g_IconMemDC = nullptr;
void* g_IconBits = nullptr;
std::vector<int> g_DraggedIcons;
std::wstring g_EditedLabel;
bool g_IconPositionsDirty = false;

namespace {

// These are the procedures that were in place before subclassing. Every message that is not
// swallowed is forwarded to them, and ReleaseView puts them back.
WNDPROC g_PreviousViewProc = nullptr;
WNDPROC g_PreviousListViewProc = nullptr;
// This holds the DIB section the object owns and the bitmap it displaced from the memory DC.
// FreeIconBitmap selects the displaced bitmap back before it deletes the DC.
HBITMAP g_IconBitmap = nullptr;
HGDIOBJ g_IconMemDCOldBitmap = nullptr;

// FWF_DESKTOP | FWF_TRANSPARENT | FWF_NOSCROLL | FWF_NOWEBVIEW
constexpr UINT kDesktopViewFlags = 0x10520;
// The key colour in the low bytes; the high byte keeps the brush a plain colour value.
constexpr COLORREF kEraseColor = 0xFE010101;

// Validates the window's own update region and nothing below it. Some systems' ValidateRgn
// validates the child windows too when the window lacks WS_CLIPCHILDREN; the view's list view
// (and the list view's label editor) would then never get their own paint.
void ValidateOwnRegion(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

void FreeIconBitmap() {
  // Each handle is checked on its own, so a partly failed Create can be freed. All four globals
  // are cleared afterwards, which makes a second call do nothing. g_IconBits points into the DIB
  // section, so it is nulled together with it.
  if (g_IconMemDC) {
    if (g_IconMemDCOldBitmap) SelectObject(g_IconMemDC, g_IconMemDCOldBitmap);
    DeleteDC(g_IconMemDC);
  }
  if (g_IconBitmap) DeleteObject(g_IconBitmap);
  g_IconMemDC = nullptr;
  g_IconBitmap = nullptr;
  g_IconMemDCOldBitmap = nullptr;
  g_IconBits = nullptr;
}

}  // namespace

LRESULT CALLBACK DesktopViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      // Validating instead of drawing keeps WM_PAINT from arriving again for the same region,
      // while the window shows nothing of its own.
      ValidateOwnRegion(window);
      return 0;
    case WM_PRINT:
    case WM_PRINTCLIENT:
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetWindowRect(window, &r);
      HBRUSH brush = CreateSolidBrush(kEraseColor);
      // wParam is the DC that the erase message supplies. A brush is created and freed on each
      // erase, and returning 0 keeps the original procedure from erasing as well.
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      DeleteObject(brush);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) break;
      // Only the view window's first child is asked for its selection. The indices are appended,
      // so the vector keeps growing until the sync clears it.
      if (header->code == LVN_BEGINDRAG) {
        HWND listView = GetWindow(window, GW_CHILD);
        if (listView && SendMessageW(listView, LVM_GETSELECTEDCOUNT, 0, 0) > 0) {
          for (int item : SelectedListViewItems(listView)) g_DraggedIcons.push_back(item);
        }
      } else if (header->code == LVN_BEGINLABELEDITW) {
        const NMLVDISPINFOW* info = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
        // The old text is kept so that the rename can find the entry. If the text cannot be read,
        // the label is left empty, and the end-of-edit branch then skips the rename.
        if (!ReadItemText(header->hwndFrom, info->item.iItem, &g_EditedLabel)) g_EditedLabel.clear();
      } else if (header->code == LVN_ENDLABELEDITW) {
        const NMLVDISPINFOW* info = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
        // pszText is null when the edit is cancelled. A cancelled edit and an unknown old label
        // both skip RenameIconEntry, but the remembered label is cleared in either case.
        if (info->item.pszText && !g_EditedLabel.empty()) {
          std::wstring renamed = info->item.pszText;
          // The new name is cut to kItemTextChars - 1 characters. If that constant were 260, a
          // 300-character name would keep 259.
          if (renamed.size() >= kItemTextChars) renamed.resize(kItemTextChars - 1);
          RenameIconEntry(g_EditedLabel, renamed);
        }
        g_EditedLabel.clear();
      }
      break;
    }
    default:
      break;
  }
  // WM_NOTIFY is only observed here, never consumed. The drag and the label edit still reach the
  // shell's procedure, which carries them out.
  return CallWindowProcW(g_PreviousViewProc, window, msg, wParam, lParam);
}

void LayOutOwnListView(HWND listView) {
  // The saved original procedure is called directly, bypassing DesktopListViewProc, with the
  // memory DC as wParam. The list view's layout paint therefore lands in the bitmap. Before
  // subclassing, or when there is no bitmap, nothing happens.
  if (g_PreviousListViewProc && g_IconMemDC && listView) {
    g_PreviousListViewProc(listView, WM_PAINT, reinterpret_cast<WPARAM>(g_IconMemDC), 0);
  }
}

void PlaceOwnIcons(HWND listView) {
  // Laying out first means the list view's own first arrangement cannot undo the positions that
  // ApplyIconPositions sets.
  LayOutOwnListView(listView);
  ApplyIconPositions(listView);
}

LRESULT CALLBACK DesktopListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    // The flag is cleared only after the icons are placed. WM_STYLECHANGED sets it again below.
    if (g_IconPositionsDirty) {
      PlaceOwnIcons(window);
      g_IconPositionsDirty = false;
    }
    if (g_IconMemDC) {
      // The list view draws its items without erasing first: start from the key colour so
      // that a moved or hidden icon leaves nothing behind.
      RECT client;
      // The whole client area is filled with the key colour, which FixIconAlpha leaves
      // transparent.
      GetClientRect(window, &client);
      HBRUSH key = CreateSolidBrush(kIconKeyColor);
      FillRect(g_IconMemDC, &client, key);
      DeleteObject(key);
      // Passing the memory DC as wParam makes the original procedure paint into the bitmap rather
      // than onto the window.
      g_PreviousListViewProc(window, WM_PAINT, reinterpret_cast<WPARAM>(g_IconMemDC), lParam);
      // GdiFlush finishes any batched GDI drawing, so the DIB bits are complete before the host
      // copies them.
      GdiFlush();
      IconHostCopyLayer();
    }
    // This runs even when there is no bitmap, so the list view never gets an on-screen paint of
    // its own.
    ValidateOwnRegion(window);
    IconHostRenderStep();
    return 0;
  }
  if (msg == WM_STYLECHANGED) g_IconPositionsDirty = true;
  return CallWindowProcW(g_PreviousListViewProc, window, msg, wParam, lParam);
}

DS_Desktop::~DS_Desktop() { ReleaseView(); }

bool DS_Desktop::Create(HWND hostWindow) {
  m_HostWindow = hostWindow;
  IShellFolder* desktop = nullptr;
  // Create returns false only here and when no view object is made. Later failures leave the
  // matching member or global null and still return true, and each later step checks for that
  // null.
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return false;

  FOLDERSETTINGS settings{};
  settings.ViewMode = FVM_ICON;
  settings.fFlags = kDesktopViewFlags;
  if (FAILED(desktop->CreateViewObject(hostWindow, IID_IShellView,
                                       reinterpret_cast<void**>(&m_ShellView))) ||
      !m_ShellView) {
    // The pointer is cleared in case the failed call left a value behind, so ReleaseView finds no
    // view.
    m_ShellView = nullptr;
    desktop->Release();
    return false;
  }
  // The view receives `this` as its browser. The extra reference is marked by m_SelfReferenced and
  // dropped in ReleaseView.
  AddRef();
  m_SelfReferenced = true;

  wchar_t wallpaper[MAX_PATH] = {};
  // An empty path is also used when the query fails, and an empty path selects the key-coloured
  // list view below. The next line guarantees the buffer is terminated.
  if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, wallpaper, 0)) wallpaper[0] = 0;
  wallpaper[MAX_PATH - 1] = 0;

  RECT area{};
  GetWindowRect(hostWindow, &area);
  // GetWindowRect gives screen coordinates, and the view is created over the host window's
  // rectangle.
  if (FAILED(m_ShellView->CreateViewWindow(nullptr, &settings, this, &area, &m_ViewWindow))) {
    m_ViewWindow = nullptr;
  }
  m_ShellView->UIActivate(SVUIA_ACTIVATE_NOFOCUS);

  if (SUCCEEDED(m_ShellView->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&m_DropTarget))) &&
      m_DropTarget) {
    // A window the view registered itself keeps that registration; only ours are revoked.
    if (m_ViewWindow) m_ViewDropRegistered = SUCCEEDED(RegisterDragDrop(m_ViewWindow, m_DropTarget));
    m_HostDropRegistered = SUCCEEDED(RegisterDragDrop(hostWindow, m_DropTarget));
  } else {
    m_DropTarget = nullptr;
  }

  // The list view is found by its class name, as a direct child of the view window.
  m_OwnListView = m_ViewWindow ? FindWindowExW(m_ViewWindow, nullptr, L"SysListView32", nullptr) : nullptr;
  desktop->Release();
  // The view window stays visible but paints nothing: its list view takes the user's clicks
  // and drags where the icons appear over the scene, and is "visible" for the icon toggle.

  if (m_OwnListView && wallpaper[0] == 0) {
    // White text on a key-coloured background means that both the unpainted areas and the label
    // backgrounds stay transparent in the icon layer.
    SendMessageW(m_OwnListView, LVM_SETTEXTCOLOR, 0, RGB(255, 255, 255));
    SendMessageW(m_OwnListView, LVM_SETBKCOLOR, 0, kIconKeyColor);
    SendMessageW(m_OwnListView, LVM_SETTEXTBKCOLOR, 0, kIconKeyColor);
  }

  RECT host{};
  GetWindowRect(hostWindow, &host);
  const int width = host.right - host.left, height = host.bottom - host.top;
  // GetDC with a null window returns the screen DC, so the memory DC is compatible with the screen
  // either way.
  HDC screen = GetDC(m_OwnListView);
  g_IconMemDC = CreateCompatibleDC(screen);
  ReleaseDC(m_OwnListView, screen);
  // A positive biHeight makes the DIB bottom-up. For example, a 1920x1080 window takes 1920*1080*4
  // = 8,294,400 bytes.
  if (g_IconMemDC && width > 0 && height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    g_IconBitmap = CreateDIBSection(g_IconMemDC, &info, DIB_RGB_COLORS, &g_IconBits, nullptr, 0);
    if (g_IconBitmap) g_IconMemDCOldBitmap = SelectObject(g_IconMemDC, g_IconBitmap);
  }
  // A DC without its DIB is of no use, so both are freed. The list view procedure then skips its
  // bitmap paint.
  if (!g_IconBitmap) FreeIconBitmap();

  // The procedures are installed last, once the bitmap exists or has been freed. The return value
  // is the previous procedure, which is saved for forwarding and for restoring.
  if (m_ViewWindow) {
    g_PreviousViewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        m_ViewWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DesktopViewProc)));
  }
  if (m_OwnListView) {
    g_PreviousListViewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        m_OwnListView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DesktopListViewProc)));
  }
  return true;
}

void DS_Desktop::ReleaseView() {
  // Only the registrations that Create made are revoked. Each member is reset, so a second call
  // finds nothing left to do.
  if (m_ViewDropRegistered && m_ViewWindow) RevokeDragDrop(m_ViewWindow);
  if (m_HostDropRegistered && m_HostWindow) RevokeDragDrop(m_HostWindow);
  m_ViewDropRegistered = m_HostDropRegistered = false;
  if (m_DropTarget) m_DropTarget->Release();
  m_DropTarget = nullptr;

  // A procedure is restored only if its window still exists and a previous procedure was saved.
  if (m_OwnListView && IsWindow(m_OwnListView) && g_PreviousListViewProc) {
    SetWindowLongPtrW(m_OwnListView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_PreviousListViewProc));
  }
  if (m_ViewWindow && IsWindow(m_ViewWindow) && g_PreviousViewProc) {
    SetWindowLongPtrW(m_ViewWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_PreviousViewProc));
  }
  g_PreviousListViewProc = g_PreviousViewProc = nullptr;

  if (m_ShellView) {
    m_ShellView->UIActivate(SVUIA_DEACTIVATE);
    m_ShellView->DestroyViewWindow();
    m_ShellView->Release();
    m_ShellView = nullptr;
  }
  m_ViewWindow = m_OwnListView = nullptr;
  FreeIconBitmap();
  // Release only decrements the counter, so dropping the self-reference never deletes the object.
  if (m_SelfReferenced) {
    m_SelfReferenced = false;
    Release();
  }
  g_DraggedIcons.clear();
  m_KnownIconCount = 0;
}

HWND DS_Desktop::VisibilityListView() const {
  // Explorer's list view is used when the own one is missing or has been destroyed.
  if (m_OwnListView && IsWindow(m_OwnListView)) return m_OwnListView;
  return ExplorerListView();
}

bool DS_Desktop::AreIconsVisible() const {
  // The own list view decides only while the host window is visible. Otherwise Explorer's view
  // decides.
  if (m_HostWindow && IsWindowVisible(m_HostWindow) && m_OwnListView && IsWindow(m_OwnListView)) {
    return IsWindowVisible(m_OwnListView) != FALSE;
  }
  HWND explorer = ExplorerListView();
  return explorer && IsWindowVisible(explorer);
}

bool DS_Desktop::ToggleIcons() {
  HWND listView = VisibilityListView();
  if (!listView) return false;
  // The list view's own flag, not its visibility on screen: a hidden player window must not
  // turn a toggle into "show" every time.
  const bool shown = (GetWindowLongW(listView, GWL_STYLE) & WS_VISIBLE) != 0;
  ShowWindow(listView, shown ? SW_HIDE : SW_SHOW);
  // The style is read again after ShowWindow rather than assumed, so the host is told the state
  // actually in effect.
  const bool now = (GetWindowLongW(listView, GWL_STYLE) & WS_VISIBLE) != 0;
  IconHostSetIconsShown(now);
  return now;
}

// ---------------------------------------------------------------------------------------
// IShellBrowser. The object lives as long as the application object; the counter is plain
// bookkeeping and never deletes it.

STDMETHODIMP DS_Desktop::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // All three interfaces are served by the IShellBrowser pointer, because IShellBrowser derives
  // from IOleWindow, which derives from IUnknown. Each successful query adds a reference.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleWindow) ||
      IsEqualIID(riid, IID_IShellBrowser)) {
    *out = static_cast<IShellBrowser*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The reference count is kept but never reaches a delete, so the owner alone decides the object's
// lifetime.
STDMETHODIMP_(ULONG) DS_Desktop::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_RefCount)); }
STDMETHODIMP_(ULONG) DS_Desktop::Release() { return static_cast<ULONG>(InterlockedDecrement(&m_RefCount)); }

STDMETHODIMP DS_Desktop::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_HostWindow;
  return S_OK;
}
STDMETHODIMP DS_Desktop::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::SetMenuSB(HMENU, HOLEMENU, HWND) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::RemoveMenusSB(HMENU) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::SetStatusTextSB(LPCWSTR) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::EnableModelessSB(BOOL) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::TranslateAcceleratorSB(MSG*, WORD) { return S_OK; }
STDMETHODIMP DS_Desktop::BrowseObject(PCUIDLIST_RELATIVE, UINT) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::GetViewStateStream(DWORD, IStream**) { return E_NOTIMPL; }

STDMETHODIMP DS_Desktop::GetControlWindow(UINT id, HWND* window) {
  if (!window) return E_POINTER;
  // Only the status-bar id succeeds, and it reports that no such window exists.
  if (id == FCW_STATUS) {
    *window = nullptr;
    return S_OK;
  }
  return E_NOTIMPL;
}

STDMETHODIMP DS_Desktop::SendControlMsg(UINT id, UINT msg, WPARAM wParam, LPARAM lParam,
                                        LRESULT* result) {
  // Ids other than the status bar return E_NOTIMPL before anything is sent.
  if (id != FCW_STATUS) return E_NOTIMPL;
  // There is no status bar; the answer is kept only when the caller asked for one.
  const LRESULT answer = SendMessageW(nullptr, msg, wParam, lParam);
  if (result) *result = answer;
  return S_OK;
}

STDMETHODIMP DS_Desktop::QueryActiveShellView(IShellView** view) {
  if (!view) return E_POINTER;
  *view = m_ShellView;
  // Following COM rules, the caller receives its own reference. With no view, it receives null and
  // E_FAIL.
  if (m_ShellView) m_ShellView->AddRef();
  return m_ShellView ? S_OK : E_FAIL;
}
STDMETHODIMP DS_Desktop::OnViewWindowActive(IShellView*) { return E_NOTIMPL; }
STDMETHODIMP DS_Desktop::SetToolbarItems(LPTBBUTTONSB, UINT, UINT) { return E_NOTIMPL; }
