/*
 * Tests the desktop render host at three levels: the math that places the picture on each monitor
 * (zoom, horizontal pan and a pair of clip planes for bands), the repair of icon bitmap alpha, and
 * the host driving a real Direct3D 9 device in a popup window. The device tests share the
 * HostDevice fixture, whose RecordingRoot logs every scene callback into one list. Calls() joins
 * and empties that list, so each check compares only the callbacks made since the previous check.
 * TearDown deletes the host before shutting the framework down and clearing g_Device, so each test
 * starts with no device.
 */
#include "shell/DesktopRenderHost.h"
#include "shell/MonitorLayout.h"

#include "core/render/Device.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- Layout per monitor ----------------------------------------------------------------

const RECT kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 3840, 1080}, kBoth{0, 0, 3840, 1080};

// One row of the layout table: a label for failure messages, the position code, the monitor
// rectangle within kBoth, the picture aspect and back-buffer scale, and the pass expected back.
struct PassCase {
  const char* what;
  int position;
  RECT monitor;
  float aspect, scale;
  MonitorPass expected;
};

// Builds an expected pass. Planes left at their all-zero default are what the unclipped cases
// expect. Each list is copied into a four-float array, so it must hold at most four values.
MonitorPass Pass(float zoom, float pan, bool clip = false, std::initializer_list<float> p0 = {0, 0, 0, 0},
                 std::initializer_list<float> p1 = {0, 0, 0, 0}) {
  MonitorPass p;
  p.zoom = zoom;
  p.panX = pan;
  p.clip = clip;
  std::copy(p0.begin(), p0.end(), p.plane0);
  std::copy(p1.begin(), p1.end(), p.plane1);
  return p;
}

TEST(MonitorLayout, PassesForFitFillAndOthers) {
  // Monitor aspect, 1920 / 1080 ≈ 1.778, used by the expected square pans and the fill zoom (0.5 *
  // 2 / am = 0.5625).
  const float am = 1920.0f / 1080.0f;
  // Planes read as a·x + b·y + c·z + d, kept where not negative, in back-buffer pixels of the
  // whole span. A 2:1 picture on 1920 x 1080 is 960 high, leaving (1080 - 960) / 2 = 60 above and
  // below, so the two planes keep y within 60..1020; scale 2 doubles these to 120 and 2040. A
  // square picture is 1080 wide, leaving 420 on each side, and on the right monitor that shifts by
  // 1920 to 2340 and 3420. The last three rows fall back to zoom 1, pan 0 and no clip.
  const PassCase cases[] = {
      // A picture wider than each monitor: bands of 60 above and below.
      {"fit wide, left", 1, kLeft, 2.0f, 1.0f,
       Pass(1920.0f / 2160.0f, -0.5f, true, {0, 1, 0, -60}, {0, -1, 0, 1020})},
      {"fit wide, right", 1, kRight, 2.0f, 1.0f,
       Pass(1920.0f / 2160.0f, 0.5f, true, {0, 1, 0, -60}, {0, -1, 0, 1020})},
      {"fit wide, double back buffer", 1, kLeft, 2.0f, 2.0f,
       Pass(1920.0f / 2160.0f, -0.5f, true, {0, 1, 0, -120}, {0, -1, 0, 2040})},
      // A square picture: bands of 420 left and right, on each monitor's own edges.
      {"fit square, left", 1, kLeft, 1.0f, 1.0f,
       Pass(1.0f, am * -0.5f, true, {1, 0, 0, -420}, {-1, 0, 0, 1500})},
      {"fit square, right", 1, kRight, 1.0f, 1.0f,
       Pass(1.0f, am * 0.5f, true, {1, 0, 0, -2340}, {-1, 0, 0, 3420})},
      // Fill: a wider picture grows by Ap / Am so its height fills the monitor.
      {"fill wide", 2, kLeft, 2.0f, 1.0f, Pass(0.5f * 2.0f / am, -0.5f)},
      {"fill square", 2, kRight, 1.0f, 1.0f, Pass(0.5f, 0.5f)},
      {"unknown position", 7, kLeft, 2.0f, 1.0f, Pass(1.0f, 0.0f)},
      {"empty monitor", 1, RECT{0, 0, 1920, 0}, 2.0f, 1.0f, Pass(1.0f, 0.0f)},
      {"no picture aspect", 2, kLeft, 0.0f, 1.0f, Pass(1.0f, 0.0f)},
  };
  for (const PassCase& c : cases) {
    // Every case is placed within the same two-monitor span, which is why the left and right
    // monitors get pans of opposite sign.
    const MonitorPass p = ComputeMonitorPass(c.position, c.monitor, kBoth, c.aspect, c.scale);
    EXPECT_NEAR(p.zoom, c.expected.zoom, 1e-5) << c.what;
    EXPECT_NEAR(p.panX, c.expected.panX, 1e-5) << c.what;
    EXPECT_EQ(p.clip, c.expected.clip) << c.what;
    for (int i = 0; i < 4; ++i) {
      // Planes get a looser tolerance than zoom and pan because their constants run into thousands
      // of pixels, where float rounding is larger.
      EXPECT_NEAR(p.plane0[i], c.expected.plane0[i], 1e-3) << c.what << " plane 0/" << i;
      EXPECT_NEAR(p.plane1[i], c.expected.plane1[i], 1e-3) << c.what << " plane 1/" << i;
    }
  }
}

// A single monitor or position 0 gives no passes. Two monitors at position 2 give one pass per
// monitor.
TEST(MonitorLayout, PerMonitorOnlyForTwoOrMoreAndNotStretch) {
  const std::vector<MonitorRecord> one{{nullptr, kBoth}};
  const std::vector<MonitorRecord> two{{nullptr, kLeft}, {nullptr, kRight}};
  EXPECT_TRUE(ComputeMonitorPasses(one, 1, kBoth, 2.0f, 1.0f).empty());
  EXPECT_TRUE(ComputeMonitorPasses(two, 0, kBoth, 2.0f, 1.0f).empty());
  const auto passes = ComputeMonitorPasses(two, 2, kBoth, 2.0f, 1.0f);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_LT(passes[0].panX, 0.0f);  // in the monitors' order
  EXPECT_GT(passes[1].panX, 0.0f);
}

// ---- Icon bitmap alpha -----------------------------------------------------------------

TEST(IconAlpha, OpaqueWithinBoundsExceptTheKeyColour) {
  const int w = 4, h = 3;
  // Image row y lives at memory row h-1-y. Every pixel starts grey with alpha 0, except the
  // key colour at (1, 1) and a half-transparent pixel at (0, 1).
  BYTE bits[w * h * 4];
  // Bytes 0..2 of each pixel hold the colour and byte 3 the alpha. The comma chain sets all four
  // bytes of every pixel.
  for (int i = 0; i < w * h; ++i) bits[i * 4] = bits[i * 4 + 1] = bits[i * 4 + 2] = 90, bits[i * 4 + 3] = 0;
  // Rows are stored bottom-up: px(0, 0) is in memory row 2, at byte offset (2 * 4 + 0) * 4 = 32.
  auto px = [&](int x, int y) { return bits + ((h - 1 - y) * w + x) * 4; };
  BYTE* key = px(1, 1);
  key[0] = key[1] = key[2] = 1;
  px(0, 1)[3] = 128;
  // Within row 1, (0, 1) keeps its existing 128 and the key colour at (1, 1) stays 0. (2, 1) goes
  // from 0 to 255, and (3, 1) lies past the right bound and stays 0. Rows 0 and 2 are untouched.
  FixIconAlpha(bits, w, h, RECT{3, 1, 2, 1});  // row 1, columns 0..2 (the left bound unused)
  const int expected[h][w] = {{0, 0, 0, 0}, {128, 0, 255, 0}, {0, 0, 0, 0}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(px(x, y)[3], expected[y][x]) << x << "," << y;
  // Over the whole bitmap, the corner (3, 2) becomes opaque, while the key-coloured pixel stays at
  // 0 whatever the bounds.
  FixIconAlpha(bits, w, h, RECT{0, -5, 100, 100});  // bounds beyond the bitmap are clamped
  EXPECT_EQ(px(3, 2)[3], 255);
  EXPECT_EQ(key[3], 0);
}

// ---- The host on a real device ---------------------------------------------------------

struct RecordingRoot : SceneRoot {
  // Points at the fixture's list. The list outlives the root because TearDown deletes the host,
  // which owns the root, before the fixture's members are destroyed.
  std::vector<std::string>* calls;
  explicit RecordingRoot(std::vector<std::string>* c) : calls(c) {}
  void OnDeviceLost() override { calls->push_back("lost"); }
  void OnDeviceReset() override { calls->push_back("reset"); }
  void UpdateFrame(double) override { calls->push_back("update"); }
  void Render(bool perMonitor) override { calls->push_back(perMonitor ? "render*" : "render"); }
  float GetAspectRatio() const override { return 2.0f; }
  void SetPicturePosition(int) override {}
  // Records the minification filter in force while the host draws icons, so the frame test can see
  // which filter the host chose: D3DTEXF_POINT gives "icons1" and D3DTEXF_ANISOTROPIC gives
  // "icons3".
  void DrawIconLayer(DS_ScreenQuad*) override {
    DWORD filter = 0;
    g_Device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    calls->push_back("icons" + std::to_string(filter));
  }
  void BuildRuntimeObjects() override { calls->push_back("build"); }
  std::vector<NamedBuffer*> MusicFiles() override { return {}; }
  bool ShownSlide(unsigned*, float*) const override { return false; }
};

class HostDevice : public ::testing::Test {
 protected:
  // The device test expects a back buffer of 400 x 300, twice this size, and an icon texture of
  // exactly 200 x 150.
  static constexpr int kW = 200, kH = 150;
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HostTestWnd";
    // The result is not checked. From the second test on, the class already exists and the window
    // uses that registration.
    RegisterClassW(&wc);
    m_Window = CreateWindowW(L"HostTestWnd", L"host", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(m_Window, nullptr);
    // The device tests expect this host to register itself as g_RenderHost and to render at
    // g_RenderScale 2.
    m_Host = new DesktopRenderHost(true);
    ASSERT_TRUE(m_Host->Init(m_Window));
    m_Host->SetSceneRoot(std::unique_ptr<SceneRoot>(new RecordingRoot(&m_Calls)));
  }
  void TearDown() override {
    delete m_Host;
    // With the framework shut down and g_Device cleared, the next SetUp must create a fresh
    // device.
    fw::Shutdown();
    g_Device = nullptr;
    DestroyWindow(m_Window);
  }
  std::string Calls() {
    std::string s;
    // Joins the entries with commas, e.g. "update,render,icons1", then empties the list so the
    // next check sees only later calls.
    for (const auto& c : m_Calls) s += (s.empty() ? "" : ",") + c;
    m_Calls.clear();
    return s;
  }
  HWND m_Window = nullptr;
  DesktopRenderHost* m_Host = nullptr;
  std::vector<std::string> m_Calls;
};

TEST_F(HostDevice, CreatesTheDeviceAtTwiceTheWindowWithAnIconTexture) {
  ASSERT_NE(g_Device, nullptr);
  EXPECT_EQ(g_RenderHost, m_Host);
  EXPECT_EQ(g_RenderScale, 2.0f);
  const D3DSURFACE_DESC* bb = fw::GetBackBufferSurfaceDesc();
  EXPECT_EQ(bb->Width, UINT(2 * kW));
  EXPECT_EQ(bb->Height, UINT(2 * kH));
  ASSERT_NE(m_Host->GetIconTexture(), nullptr);
  D3DSURFACE_DESC icon{};
  m_Host->GetIconTexture()->GetLevelDesc(0, &icon);
  EXPECT_EQ(icon.Width, UINT(kW));
  EXPECT_EQ(icon.Height, UINT(kH));
  EXPECT_EQ(icon.Usage & D3DUSAGE_DYNAMIC, DWORD(D3DUSAGE_DYNAMIC));
  DWORD writes = 0;
  // 7 is the red, green and blue write bits together.
  g_Device->GetRenderState(D3DRS_COLORWRITEENABLE, &writes);
  EXPECT_EQ(writes, 7u);  // alpha never reaches the back buffer
}

TEST_F(HostDevice, FrameUpdatesRendersAndDrawsIconsWithTheChosenFilter) {
  fw::Render3DEnvironment();
  // One frame calls update, then render, then the icon layer. By default icons are minified with
  // point filtering (1) while magnification is linear.
  EXPECT_EQ(Calls(), "update,render,icons1");
  DWORD filter = 0;
  g_Device->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR));

  m_Host->SetIconFilter(D3DTEXF_ANISOTROPIC);
  fw::Render3DEnvironment();
  EXPECT_EQ(Calls(), "update,render,icons3");

  // With icons hidden, the frame still updates and renders but skips DrawIconLayer.
  m_Host->SetIconsShown(false);
  fw::Render3DEnvironment();
  EXPECT_EQ(Calls(), "update,render");

  // Once the root is gone, RenderFrame reports E_FAIL.
  m_Host->DeleteSceneRoot();
  EXPECT_EQ(m_Host->RenderFrame(), E_FAIL);
}

// The colour at the middle of the back buffer, read back.
DWORD BackBufferCentre() {
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc{};
  // Returned when any step fails, so a failed read cannot equal either colour the tests expect.
  DWORD colour = 0xDEADBEEF;
  if (FAILED(g_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return colour;
  back->GetDesc(&desc);
  // The render target is read by copying it into a lockable system-memory surface of the same size
  // and format.
  if (SUCCEEDED(g_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
      SUCCEEDED(g_Device->GetRenderTargetData(back, copy))) {
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      // Rows advance by Pitch, which can exceed width times four. For the 400 x 300 back buffer
      // this reads row 150, column 200.
      const BYTE* row = static_cast<const BYTE*>(lr.pBits) + lr.Pitch * (desc.Height / 2);
      // Keeps only the low 24 bits, the part compared against D3DCOLOR_XRGB values.
      colour = reinterpret_cast<const DWORD*>(row)[desc.Width / 2] & 0xFFFFFF;
      copy->UnlockRect();
    }
  }
  // copy stays null when creating it failed.
  if (copy) copy->Release();
  back->Release();
  return colour;
}

TEST_F(HostDevice, WithoutASceneTheFrameIsBlack) {
  m_Host->DeleteSceneRoot();  // as after a stop request
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 30, 30), 1.0f, 0);
  // D3DCOLOR_XRGB(200, 30, 30) reads back as 0xC81E1E, so the frame below starts from a non-black
  // buffer.
  ASSERT_EQ(BackBufferCentre(), 0xC81E1Eu);
  EXPECT_EQ(m_Host->RenderFrame(), E_FAIL);
  // RenderFrame still clears the back buffer to black before failing, and no root callback runs.
  EXPECT_EQ(BackBufferCentre(), 0u);
  EXPECT_EQ(Calls(), "");
}

TEST_F(HostDevice, LostDeviceReleasesAndRestoresTheIconTexture) {
  // A Reset refused while the icon texture lives leaves the device waiting for a reset.
  fw::DeviceSettings settings;
  ASSERT_TRUE(fw::GetDeviceSettings(&settings));
  EXPECT_TRUE(FAILED(g_Device->Reset(&settings.pp)));
  // The next frame recovers the device: the root hears "lost" and "reset" before the usual frame,
  // the device works again, and an icon texture exists again.
  fw::Render3DEnvironment();
  EXPECT_EQ(Calls(), "lost,reset,update,render,icons1");
  EXPECT_EQ(g_Device->TestCooperativeLevel(), D3D_OK);
  EXPECT_NE(m_Host->GetIconTexture(), nullptr);
}

TEST_F(HostDevice, RefusesDevicesWithoutBumpMapping) {
  D3DCAPS9 caps{};
  ASSERT_EQ(g_Device->GetDeviceCaps(&caps), D3D_OK);
  // The test device's own caps are accepted. Clearing only the bump-environment-map bit makes the
  // same caps refused.
  EXPECT_TRUE(IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, nullptr));
  caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_BUMPENVMAP);
  EXPECT_FALSE(IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, nullptr));
}

}  // namespace
