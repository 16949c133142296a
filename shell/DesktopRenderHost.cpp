/*
 * Creates the Direct3D device on the player's window through the framework, trying twice the
 * window's size first and then the window's size. The framework's callbacks are routed to the one
 * host recorded in g_RenderHost. Losing the device releases the icon texture and the scene's
 * device objects; a reset recreates them and invalidates the icon view so that it paints its
 * bitmap again. Each frame is cleared, the scene is drawn once or once per monitor with clip
 * planes and zoom and pan, and the icon quad is drawn over it. CopyIconLayer carries the list
 * view's painted DIB into the icon texture.
 */
#include "shell/DesktopRenderHost.h"

#include "core/document/DocResManager.h"
#include "core/document/TextureCache.h"
#include "core/render/D3DUtil.h"
#include "core/render/Device.h"
#include "core/render/ScreenQuad.h"
#include "core/render/StageView.h"
#include "layers/SceneDeviceCycle.h"
#include "sound/Music.h"

DesktopRenderHost* g_RenderHost = nullptr;
// g_WindowRect is the window rectangle taken in Init. It sizes the back buffer, the icon texture
// and the icon copy. g_RenderScale is the back-buffer factor.
RECT g_WindowRect{};
float g_RenderScale = 1.0f;

namespace {

HRESULT OnDeviceCreated(IDirect3DDevice9* device, const D3DSURFACE_DESC*, void*) {
  // Init checks g_Device afterwards, so a creation that never reaches this callback makes Init
  // fail.
  g_Device = device;
  return S_OK;
}

HRESULT OnDeviceReset(IDirect3DDevice9*, const D3DSURFACE_DESC*, void*) {
  // g_RenderHost is set only at the end of Init, so callbacks that run during device creation skip
  // the host's work.
  if (g_RenderHost) g_RenderHost->RestoreDevice();
  return S_OK;
}

void OnDeviceLost(void*) {
  if (g_RenderHost) g_RenderHost->ReleaseDeviceObjects();
}

void OnFrameMove(IDirect3DDevice9*, double time, float, void*) {
  if (g_RenderHost && g_RenderHost->GetSceneRoot())
    g_RenderHost->GetSceneRoot()->UpdateFrame(time);
}

void OnFrameRender(IDirect3DDevice9*, double, float, void*) {
  if (g_RenderHost) g_RenderHost->RenderFrame();
}

BOOL CALLBACK AppendMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM list) {
  // The LPARAM carries the vector. Returning TRUE continues the enumeration.
  reinterpret_cast<std::vector<MonitorRecord>*>(list)->push_back({monitor, *rect});
  return TRUE;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

bool ModifySettings(fw::DeviceSettings* settings, int factor) {
  // The back buffer is the window's size times the factor. For example, a 1920x1080 window with a
  // factor of 2 asks for 3840x2160. The factor is stored before the device exists, so a
  // single-size retry overwrites 2 with 1.
  settings->pp.BackBufferWidth = UINT(Width(g_WindowRect) * factor);
  settings->pp.BackBufferHeight = UINT(Height(g_WindowRect) * factor);
  settings->pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  settings->pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  g_RenderScale = float(factor);
  return true;
}

}  // namespace

bool IsDeviceAcceptable(const D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT, bool, void*) {
  // Water and glass layers bump-map through V8U8 textures; a device without them cannot
  // show those scenes.
  if (!(caps->TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) return false;
  // The adapter is chosen by caps->AdapterOrdinal and caps->DeviceType. The result is false when
  // the framework has no Direct3D object.
  IDirect3D9* d3d = fw::GetD3D();
  return d3d && SUCCEEDED(d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType,
                                                 adapterFormat, 0, D3DRTYPE_TEXTURE,
                                                 D3DFMT_V8U8));
}

bool ModifySettingsDouble(fw::DeviceSettings* settings, const D3DCAPS9*, void*) {
  return ModifySettings(settings, 2);
}

bool ModifySettingsSingle(fw::DeviceSettings* settings, const D3DCAPS9*, void*) {
  return ModifySettings(settings, 1);
}

void FixIconAlpha(BYTE* bits, int width, int height, const RECT& bounds) {
  if (!bits || width <= 0 || height <= 0) return;
  // Rows are clamped to the bitmap and include both ends. For example, with a height of 100, a top
  // of -5 and a bottom of 120, rows 0 to 99 are processed.
  const int top = bounds.top < 0 ? 0 : int(bounds.top);
  const int bottom = bounds.bottom >= height ? height - 1 : int(bounds.bottom);
  const int right = bounds.right >= width ? width - 1 : int(bounds.right);
  for (int y = top; y <= bottom; ++y) {
    // Because the DIB is bottom-up, top-down row y is stored at row height-1-y. Row 0 is therefore
    // the last stored row.
    BYTE* row = bits + size_t(height - 1 - y) * size_t(width) * 4;  // bottom-up
    for (int x = 0; x <= right; ++x) {
      BYTE* p = row + size_t(x) * 4;  // blue, green, red, alpha
      const bool key = p[0] == 1 && p[1] == 1 && p[2] == 1;
      // A non-key pixel with zero alpha counts as painted and becomes opaque. Any non-zero alpha
      // is kept as it is.
      if (p[3] == 0 && !key) p[3] = 255;
    }
  }
}

// Icons start out shown only when the host draws its own layer. Without one there is no quad, and
// every icon step returns early.
DesktopRenderHost::DesktopRenderHost(bool ownIconLayer) : m_IconsShown(ownIconLayer) {
  if (ownIconLayer) {
    m_IconQuad = new DS_ScreenQuad();
  }
}

DesktopRenderHost::~DesktopRenderHost() {
  // The global is cleared first, so callbacks that arrive later find no host.
  if (g_RenderHost == this) g_RenderHost = nullptr;
  ReleaseMusicGraph();
  m_SceneRoot.reset();
  delete m_IconQuad;
  m_IconQuad = nullptr;
  m_IconTexture.Reset();
  m_Monitors.clear();
}

void DesktopRenderHost::CreateIconTexture() {
  if (!m_IconQuad) return;
  CreateRenderTexture(m_IconTexture, UINT(Width(g_WindowRect)), UINT(Height(g_WindowRect)),
                      D3DUSAGE_DYNAMIC);
}

bool DesktopRenderHost::Init(HWND window) {
  m_DeviceWindow = window;
  m_Monitors.clear();
  EnumDisplayMonitors(nullptr, nullptr, AppendMonitor, reinterpret_cast<LPARAM>(&m_Monitors));

  m_TextureCache.reset(new DS_TextureCache());
  g_TextureCache = m_TextureCache.get();

  fw::Callbacks callbacks;
  callbacks.deviceCreated = OnDeviceCreated;
  callbacks.deviceReset = OnDeviceReset;
  callbacks.deviceLost = OnDeviceLost;
  callbacks.frameMove = OnFrameMove;
  callbacks.frameRender = OnFrameRender;
  fw::SetCallbacks(callbacks);

  // g_WindowRect must be set before CreateDevice, because the settings callbacks read it.
  if (!GetWindowRect(window, &g_WindowRect)) return false;
  if (FAILED(fw::Init())) return false;
  if (FAILED(fw::SetWindow(window, window, window))) return false;
  const int w = Width(g_WindowRect), h = Height(g_WindowRect);
  if (FAILED(fw::CreateDevice(true, w, h, IsDeviceAcceptable, ModifySettingsDouble, nullptr))) {
    // The settings from the failed double-size attempt are discarded, so the single-size retry
    // starts fresh.
    fw::DiscardDeviceSettings();
    if (FAILED(fw::CreateDevice(true, w, h, IsDeviceAcceptable, ModifySettingsSingle, nullptr)))
      return false;
  }
  if (!g_Device) return false;

  if (m_IconQuad) {
    CreateIconTexture();
    m_IconQuad->BuildTexturedQuad(m_IconTexture, MakeBackBufferQuad());
  }
  g_Device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED |
                                                       D3DCOLORWRITEENABLE_GREEN |
                                                       D3DCOLORWRITEENABLE_BLUE);
  InitMusicGraph(window);
  // Set last. The callbacks check this pointer before doing any host work.
  g_RenderHost = this;
  return true;
}

void DesktopRenderHost::StartSceneAndMusic() {
  if (!m_SceneRoot) return;
  m_SceneRoot->BuildRuntimeObjects();
  StartSceneMusic(m_SceneRoot->MusicFiles());
}

void DesktopRenderHost::ReleaseDeviceObjects() {
  // The quad's texture is cleared before the texture itself is reset.
  if (m_IconQuad) m_IconQuad->SetTexture(nullptr);
  m_IconTexture.Reset();
  ReleaseSceneDeviceObjects(m_SceneRoot.get());
}

void DesktopRenderHost::RestoreDevice() {
  // The texture is recreated only when it is missing, and it is then bound to the quad again.
  if (m_IconQuad && !m_IconTexture) {
    CreateIconTexture();
    m_IconQuad->SetTexture(m_IconTexture);
  }
  // The icon view paints its icons into the bitmap again. Without one (the icons drawn by
  // the desktop's own view) there is nothing to invalidate, and a null window would
  // invalidate every window on the desktop.
  HWND iconView = GetWindow(GetWindow(fw::GetDeviceWindow(), GW_CHILD), GW_CHILD);
  if (iconView) InvalidateRect(iconView, nullptr, TRUE);
  RestoreSceneDeviceObjects(m_SceneRoot.get());
}

HRESULT DesktopRenderHost::RenderFrame() {
  if (!g_Device) return E_FAIL;
  if (FAILED(g_Device->BeginScene())) return E_FAIL;
  g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000,
                  1.0f, 0);
  // Without a scene (after a stop and a resume) the frame is black: a discarded back buffer
  // holds no defined picture, and presenting it would show a stale or garbled frame.
  if (!m_SceneRoot) {
    g_Device->EndScene();
    return E_FAIL;
  }

  // UsesPerMonitorPasses chooses per-monitor passes from the monitor count and the picture
  // position. Otherwise there is one pass with a zoom of 1 and no pan.
  if (!UsesPerMonitorPasses(m_Monitors.size(), m_PicturePosition)) {
    if (g_StageView) g_StageView->SetZoomPan(1.0f, 0.0f, 0.0f);
    m_SceneRoot->Render(false);
  } else {
    const float aspect = m_SceneRoot->GetAspectRatio();
    for (const MonitorRecord& m : m_Monitors) {
      const MonitorPass pass =
          ComputeMonitorPass(m_PicturePosition, m.rect, g_WindowRect, aspect, g_RenderScale);
      if (pass.clip) {
        // The value 3 sets bits 0 and 1, which enables the two planes set next. Clipping is
        // switched off after each pass, so a later pass without clipping is not clipped.
        g_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, 3);
        g_Device->SetClipPlane(0, pass.plane0);
        g_Device->SetClipPlane(1, pass.plane1);
      }
      if (g_StageView) g_StageView->SetZoomPan(pass.zoom, pass.panX, 0.0f);
      m_SceneRoot->Render(true);
      g_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    }
  }

  if (m_IconQuad && m_IconsShown) {
    // The chosen filter applies only to the icon draw. Linear filtering is restored afterwards for
    // the rest of the frame.
    g_Device->SetSamplerState(0, D3DSAMP_MINFILTER, m_IconFilter);
    g_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, m_IconFilter);
    m_SceneRoot->DrawIconLayer(m_IconQuad);
    g_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  g_Device->EndScene();
  return S_OK;
}

void DesktopRenderHost::CopyIconLayer(HDC iconDC, BYTE* iconBits, const RECT& iconBounds) {
  if (!m_IconQuad) return;
  const int w = Width(g_WindowRect), h = Height(g_WindowRect);
  // Alpha is fixed in the DIB before anything else. When the device is lost, the function returns
  // after that, and the reset's invalidation triggers a repaint.
  FixIconAlpha(iconBits, w, h, iconBounds);
  IDirect3DTexture9* texture = GetIconTexture();
  if (!texture || !iconDC) return;  // lost device: the reset paints again
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(texture->GetSurfaceLevel(0, &surface))) return;
  HDC dc = nullptr;
  if (SUCCEEDED(surface->GetDC(&dc))) {
    // The surface's GDI DC receives a copy of the whole window-sized bitmap.
    BitBlt(dc, 0, 0, w, h, iconDC, 0, 0, SRCCOPY);
    surface->ReleaseDC(dc);
  }
  // The surface reference from GetSurfaceLevel is released whether or not GetDC succeeded.
  surface->Release();
}
