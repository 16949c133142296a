// The player's entry pieces that stand on their own: finding the desktop's icon view in each
// shape of the desktop's window tree (against the desktop stand-in in another process), and
// the frame timer's deadline.
#include "shell/PlayerApp.h"

#include "platform/framework/Framework.h"

#include <ole2.h>

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring BinDir() {
  wchar_t exe[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
  std::wstring dir = exe;
  dir.resize(dir.rfind(L'\\') + 1);
  return dir;
}

// Runs desktop_standin.exe until destroyed; `view` is the view window it reports.
class StandIn {
 public:
  explicit StandIn(const wchar_t* variant) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_Report = std::wstring(temp) + L"tw_entry_desktop_" + variant + L".txt";
    DeleteFileW(m_Report.c_str());
    std::wstring line = L"\"" + BinDir() + L"desktop_standin.exe\" --variant " + variant +
                        L" --report \"" + m_Report + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &m_ProcessInfo))
      return;
    for (int i = 0; i < 600 && !ReadReport(); ++i) Sleep(100);
  }
  ~StandIn() {
    if (!m_ProcessInfo.hProcess) return;
    HANDLE f = CreateFileW((m_Report + L".req").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD written = 0;
    WriteFile(f, "quit", 4, &written, nullptr);
    CloseHandle(f);
    if (WaitForSingleObject(m_ProcessInfo.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(m_ProcessInfo.hProcess, 1);
    CloseHandle(m_ProcessInfo.hThread);
    CloseHandle(m_ProcessInfo.hProcess);
    DeleteFileW(m_Report.c_str());
  }
  bool ready() const { return m_Ready; }
  HWND view() const { return m_View; }

 private:
  bool ReadReport() {
    HANDLE f = CreateFileW(m_Report.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string text(GetFileSize(f, nullptr), '\0');
    DWORD got = 0;
    ReadFile(f, text.data(), DWORD(text.size()), &got, nullptr);
    CloseHandle(f);
    if (text.find("\nend\n") == std::string::npos) return false;
    const size_t at = text.find("\nview ");
    if (at == std::string::npos) return false;
    unsigned long long value = 0;
    if (text.compare(at + 6, 4, "none") != 0) value = std::stoull(text.substr(at + 6), nullptr, 16);
    m_View = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    m_Ready = true;
    return true;
  }

  std::wstring m_Report;
  PROCESS_INFORMATION m_ProcessInfo{};
  bool m_Ready = false;
  HWND m_View = nullptr;
};

std::wstring ClassOf(HWND w) {
  wchar_t name[256] = {};
  GetClassNameW(w, name, 256);
  return name;
}

TEST(FindDesktopView, FindsTheViewUnderProgmanOrWorkerWAndNothingWithout) {
  const struct {
    const wchar_t* variant;
    const wchar_t* parent;  // null: no view
  } cases[] = {{L"progman", L"Progman"}, {L"workerw", L"WorkerW"}, {L"noview", nullptr}};
  for (const auto& c : cases) {
    StandIn desktop(c.variant);
    ASSERT_TRUE(desktop.ready()) << "no report from the desktop stand-in";
    // The window cached from the previous case is gone now, so the view is looked up afresh.
    const HWND found = FindDesktopView();
    EXPECT_EQ(found, desktop.view());
    if (c.parent) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(ClassOf(found), L"SHELLDLL_DefView");
      EXPECT_EQ(ClassOf(GetParent(found)), c.parent);
      EXPECT_EQ(FindDesktopView(), found);  // cached while it lives
    }
  }
}

TEST(FrameTimer, DeadlineIsTwoIntervalsAheadOfTheClock) {
  HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  fw::Pause(true, false);  // the clock stands still, so the deadline can be checked exactly
  const double now = GetTimeSeconds();
  StartFrameTimer(window);
  EXPECT_DOUBLE_EQ(g_NextFrameTime, now + GetFrameIntervalMs() * 0.002);
  fw::Pause(false, false);
  KillTimer(window, kFrameTimerId);
  DestroyWindow(window);
}

// Stop and resume on a stand-in main window with a sibling above it, as in the desktop view.
class StopResume : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Parent = CreateWindowW(L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                             nullptr, nullptr, nullptr);
    m_Main = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, m_Parent, nullptr,
                           nullptr, nullptr);
    m_Sibling = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, m_Parent,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_Parent && m_Main && m_Sibling);
    SetWindowPos(m_Sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(m_Main, GW_HWNDPREV), m_Sibling);
    g_App.mainWindow = g_MainWindow = m_Main;
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    g_App.oleInitialized = true;
  }
  void TearDown() override {
    g_App.ShutdownOle();
    g_App.mainWindow = g_MainWindow = nullptr;
    while (fw::IsTimePaused() || fw::IsRenderingPaused()) fw::Pause(false, false);
    DestroyWindow(m_Parent);
  }
  // Whether OLE is still initialised on this thread (without changing that).
  static bool OleIsUp() {
    const HRESULT hr = OleInitialize(nullptr);
    OleUninitialize();
    return hr == S_FALSE;
  }
  HWND m_Parent = nullptr, m_Main = nullptr, m_Sibling = nullptr;
};

TEST_F(StopResume, StoppedPlayerStaysHiddenAndKeepsOle) {
  SuspendPlayer();
  EXPECT_FALSE(IsWindowVisible(m_Main));
  EXPECT_TRUE(IsPlayerSuspended());
  const double frozen = GetTimeSeconds();
  for (int i = 0; i < 3; ++i) TickFrame();  // as the window timer goes on ticking
  EXPECT_FALSE(IsWindowVisible(m_Main));
  EXPECT_EQ(GetWindow(m_Main, GW_HWNDPREV), m_Sibling);  // not raised while stopped
  EXPECT_EQ(GetTimeSeconds(), frozen);
  // The icon layer's shell view lives on while stopped, so OLE must too.
  EXPECT_TRUE(g_App.oleInitialized);
  EXPECT_TRUE(OleIsUp());

  ResumePlayer();
  EXPECT_TRUE(IsWindowVisible(m_Main));
  EXPECT_FALSE(IsPlayerSuspended());
  TickFrame();
  EXPECT_EQ(GetWindow(m_Main, GW_HWNDPREV), nullptr);  // back on top of its siblings
}

TEST_F(StopResume, TwoStopsNeedTwoResumesForTheClock) {
  SuspendPlayer();
  SuspendPlayer();
  ResumePlayer();
  EXPECT_TRUE(IsWindowVisible(m_Main));  // each resume shows the window
  EXPECT_TRUE(fw::IsTimePaused());
  ResumePlayer();
  EXPECT_FALSE(fw::IsTimePaused());
}

TEST_F(StopResume, ShutdownUninitialisesOleOnce) {
  g_App.ShutdownOle();
  EXPECT_FALSE(g_App.oleInitialized);
  EXPECT_FALSE(OleIsUp());
  g_App.ShutdownOle();  // a second shutdown leaves the count alone
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  g_App.oleInitialized = true;  // TearDown balances it
}

}  // namespace
