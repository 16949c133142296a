/*
 * The glass-ball layer draws the slide's picture as the base layer does. In FinishFrame it takes
 * the scene drawn off screen and shows it through a ball on the back buffer, refracted by a
 * generated bump map where the device can bump-map, then covered by overlay textures, with a
 * circle mask that redraws the background outside the ball. CreateDeviceObjects builds the
 * generated textures, the two ball vertex buffers and the screen quads. Resize measures the stage,
 * derives the ball's metrics and places the quads and the ball, and UpdateFrame calls it every
 * frame after stepping a clock shared by all glass-ball layers. The push and pop of a render
 * target save and restore the background's view mode around the objects' targets.
 */
#include "layers/DS_GlassBallLight.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "core/render/TextureSet.h"
#include "layers/RecordHead.h"

#include <cmath>
#include <cstring>

DS_REGISTER_LIGHT_READER(DS_GlassBallLight);

namespace {

// The resource module that the default overlay and background links point into.
constexpr wchar_t kModule[] = L"velmora.dll";

// The ball's vertices: a position and two texture-coordinate sets (stage 1 generates its
// own from the camera-space position).
struct BallVertex {
  // A position in the ball's model space, placed by the world matrix of the placement.
  float x, y, z;
  // The quad's own coordinates, read by stage 0 (bump map, overlays and circle mask).
  float u0, v0;
  // Written as zeros; stage 1 reads them only when SetBallView(false) leaves its coordinates
  // ungenerated.
  float u1, v1;
};
// XYZ (12 bytes) plus two 2D coordinate sets (16 bytes) make the 28-byte stride that DrawBall
// passes with this FVF.
constexpr DWORD kBallFvf = D3DFVF_XYZ | D3DFVF_TEX2;
static_assert(sizeof(BallVertex) == 28, "the ball's vertices are 28 bytes");

// Uv (0, 1), (0, 0), (1, 1), (1, 0) over corners bottom left, top left, bottom right, top
// right (y up).
void WriteBallQuad(BallVertex* v, float left, float bottom, float right, float top) {
  // The strip order bottom left, top left, bottom right, top right gives two triangles covering
  // the rectangle, with v = 1 at the bottom edge.
  v[0] = {left, bottom, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  v[1] = {left, top, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  v[2] = {right, bottom, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
  v[3] = {right, top, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
}

// A rectangle of back-buffer pixels as a pre-transformed quad: the corners sit half a
// pixel up and left so that texels land on pixel centres one for one.
QuadVertices PixelRect(float left, float top, float right, float bottom) {
  QuadVertices q;
  // For example PixelRect(0, 0, 800, 600) spans -0.5, -0.5 to 799.5, 599.5.
  q.SetRect(left - 0.5f, top - 0.5f, right - 0.5f, bottom - 0.5f);
  return q;
}

// Checks the format against the device's adapter and device type and the display format of swap
// chain 0; false without a device or when any query fails.
bool DeviceSupportsTexture(D3DFORMAT format) {
  if (!g_Device) return false;
  ComRef<IDirect3D9> d3d;
  if (FAILED(g_Device->GetDirect3D(d3d.ReleaseAndGetAddressOf())) || !d3d) return false;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  D3DDISPLAYMODE mode{};
  if (FAILED(g_Device->GetCreationParameters(&creation)) || FAILED(g_Device->GetDisplayMode(0, &mode))) return false;
  return SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format, 0,
                                          D3DRTYPE_TEXTURE, format));
}

// A one-level managed texture filled row by row; null when it cannot be made (it is then
// drawn as no texture).
template <class Fill>
ComRef<IDirect3DTexture9> MakeManagedTexture(UINT width, UINT height, D3DFORMAT format, Fill fill) {
  ComRef<IDirect3DTexture9> t;
  if (!g_Device) return t;
  if (FAILED(g_Device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, t.ReleaseAndGetAddressOf(),
                                     nullptr))) {
    t.Detach();
    return t;
  }
  D3DLOCKED_RECT lr{};
  if (FAILED(t->LockRect(0, &lr, nullptr, 0)) || !lr.pBits) {
    t.Reset();
    return t;
  }
  // Each row starts Pitch bytes after the previous one, which can exceed width times texel size,
  // so fill receives the row's start rather than one flat array.
  for (UINT y = 0; y < height; ++y) fill(y, static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch);
  t->UnlockRect(0);
  return t;
}

}  // namespace

DS_GlassBallLight::DS_GlassBallLight()
    : overlayA(DS_FileLink3(58, kModule)), overlayB(DS_FileLink3(59, kModule)), overlayC(DS_FileLink3(60, kModule)),
      backgroundPicture(DS_FileLink3(5, kModule)) {}

DS_GlassBallLight::~DS_GlassBallLight() = default;

// ---------------------------------------------------------------------------------------
// Record

bool DS_GlassBallLight::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // Every stored version has one layout.
  ReadFileLink(archive, overlayA);
  ReadFileLink(archive, overlayB);
  ReadFileLink(archive, overlayC);
  ReadFileLink(archive, backgroundPicture);
  ReadStoredInt(archive, speed, true);
  int x = ballPosition.Get().x, y = ballPosition.Get().y;
  archive.ReadInt(x);
  archive.ReadInt(y);
  ballPosition.Store(POINT{x, y});
  ReadStoredInt(archive, ballSize);
  ReadStoredInt(archive, swingAmount);
  ReadStoredInt(archive, showOverlayA);
  ReadStoredInt(archive, showOverlayB);
  ReadStoredInt(archive, showOverlayC);
  ReadStoredInt(archive, backgroundMode);
  ReadStoredInt(archive, animation);
  ReadStoredUInt(archive, topColour);
  ReadStoredUInt(archive, bottomColour);
  return ReadPart(archive);
}

void DS_GlassBallLight::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_GlassBallLight", kGlassBallVersion);
  for (DS_ImageFileLink* link : {&overlayA, &overlayB, &overlayC, &backgroundPicture}) {
    if (g_DocResManager) g_DocResManager->PrepareLinkForSave(*link);
    WriteFileLink(archive, *link);
  }
  WriteStoredInt(archive, speed.Get());
  WriteStoredInt(archive, ballPosition.Get().x);
  WriteStoredInt(archive, ballPosition.Get().y);
  WriteStoredInt(archive, ballSize.Get());
  WriteStoredInt(archive, swingAmount.Get());
  for (const MediaParamT<int>* flag : {&showOverlayA, &showOverlayB, &showOverlayC, &backgroundMode, &animation})
    WriteStoredInt(archive, flag->Get());
  archive.WriteUInt(unsigned(topColour.Get()));
  archive.WriteUInt(unsigned(bottomColour.Get()));
  WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// Device objects

void DS_GlassBallLight::BuildGeneratedTextures() {
  D3DCAPS9 caps{};
  // Bump-environment mapping is a texture operation the device must report; without it no bump map
  // is built and m_CanBump stays false.
  const bool bumpOp = g_Device && SUCCEEDED(g_Device->GetDeviceCaps(&caps)) &&
                      (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0;
  m_BumpMap.Reset();
  if (bumpOp) {
    std::vector<DWORD> texels;
    BuildSphereBumpTexels(&texels);
    // V16U16 is preferred; V8U8 is the fallback, and with neither the map stays null.
    if (DeviceSupportsTexture(D3DFMT_V16U16)) {
      m_BumpMap = MakeManagedTexture(kBumpMapSize, kBumpMapSize, D3DFMT_V16U16, [&](UINT y, BYTE* row) {
        std::memcpy(row, &texels[size_t(y) * kBumpMapSize], kBumpMapSize * sizeof(DWORD));
      });
    } else if (DeviceSupportsTexture(D3DFMT_V8U8)) {
      // The same slopes in 8 bits each: 25600 / 256 = 100 of 127 against 25600 of 32767.
      m_BumpMap = MakeManagedTexture(kBumpMapSize, kBumpMapSize, D3DFMT_V8U8, [&](UINT y, BYTE* row) {
        for (UINT x = 0; x < kBumpMapSize; ++x) {
          const DWORD t = texels[size_t(y) * kBumpMapSize + x];
          // The low word is U and the high word V, each read as a signed short; a slope of -25600
          // becomes -100, whose byte V8U8 reads back as signed.
          row[2 * x] = BYTE(short(WORD(t & 0xFFFF)) / 256);
          row[2 * x + 1] = BYTE(short(WORD(t >> 16)) / 256);
        }
      });
    }
  }
  // FinishFrame picks the refracting path only when this holds.
  m_CanBump = m_BumpMap != nullptr;

  // The mask lives in the managed pool: a DEFAULT-pool texture alive at a Reset would
  // make the Reset fail.
  std::vector<BYTE> mask;
  BuildCircleMaskTexels(&mask);
  // With A8 unsupported the mask goes into the alpha of an A8R8G8B8 texture whose colour channels
  // stay zero.
  if (DeviceSupportsTexture(D3DFMT_A8)) {
    m_CircleMask = MakeManagedTexture(kCircleMaskSize, kCircleMaskSize, D3DFMT_A8, [&](UINT y, BYTE* row) {
      std::memcpy(row, &mask[size_t(y) * kCircleMaskSize], kCircleMaskSize);
    });
  } else {
    m_CircleMask = MakeManagedTexture(kCircleMaskSize, kCircleMaskSize, D3DFMT_A8R8G8B8, [&](UINT y, BYTE* row) {
      auto* out = reinterpret_cast<DWORD*>(row);
      for (UINT x = 0; x < kCircleMaskSize; ++x) out[x] = (DWORD(mask[size_t(y) * kCircleMaskSize + x]) << 24);
    });
  }

  std::vector<DWORD> gradient;
  // The gradient is built from the two stored colours here only, so a colour change shows after
  // the next CreateDeviceObjects.
  BuildGradientTexels(&gradient, DWORD(topColour.Get()), DWORD(bottomColour.Get()));
  m_Gradient = MakeManagedTexture(kGradientSize, kGradientSize, D3DFMT_A8R8G8B8, [&](UINT y, BYTE* row) {
    std::memcpy(row, &gradient[size_t(y) * kGradientSize], kGradientSize * sizeof(DWORD));
  });
}

void DS_GlassBallLight::LoadBackgroundPicture() {
  DS_TextureRecord first;
  // Without the store the record is left default-constructed.
  if (g_DocResManager) first = backgroundPicture.GetTextureSet(*g_DocResManager).GetFirstTexture();
  m_BackgroundRecord = first;
}

void DS_GlassBallLight::ChooseBackground() {
  // Mode 1 shows the picture fitted; any other value shows the gradient filling the back buffer.
  const bool picture = backgroundMode.Get() == 1;
  m_BackgroundViewMode = picture ? kFitFit : kFitFill;
  // m_CurrentBackground holds its own reference; both the background quad and the mask pass in
  // FinishFrame draw from it.
  m_CurrentBackground.Assign(picture ? m_BackgroundRecord.texture.Get() : m_Gradient.Get());
  m_BackgroundQuad.SetTexture(m_CurrentBackground);
}

void DS_GlassBallLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  DS_ImageFileLink* overlays[3] = {&overlayA, &overlayB, &overlayC};
  for (int i = 0; i < 3; ++i) {
    // Reset before assigning, so that without the store an overlay is null and FinishFrame skips
    // it.
    m_Overlays[i].Reset();
    if (g_DocResManager) m_Overlays[i].Assign(overlays[i]->GetTextureSet(*g_DocResManager).CurrentTexture());
  }
  BuildGeneratedTextures();

  // Every quad starts over the whole back buffer; Resize at the end gives each its real corners.
  const QuadVertices whole = MakeBackBufferQuad();
  m_BackgroundQuad.BuildTexturedQuad(m_Gradient, whole);
  for (DS_ScreenQuad& q : m_ScrollQuads) q.BuildTexturedQuad(nullptr, whole);
  for (DS_ScreenQuad& q : m_BorderQuads) q.BuildColorQuad(0xFF000000, whole);

  for (ComRef<IDirect3DVertexBuffer9>& b : m_BallBuffers) {
    b.Reset();
    if (!g_Device || FAILED(g_Device->CreateVertexBuffer(4 * sizeof(BallVertex), D3DUSAGE_WRITEONLY, kBallFvf,
                                                         D3DPOOL_MANAGED, b.ReleaseAndGetAddressOf(), nullptr))) {
      b.Detach();
      return;  // without its geometry the ball is not set up further
    }
  }
  // Buffer 0, the square of side twice kGlassBallHalfSide, carries the refraction, overlays A and
  // B and the mask pass.
  if (auto* v = static_cast<BallVertex*>(LockVertexBuffer(m_BallBuffers[0]))) {
    WriteBallQuad(v, -kGlassBallHalfSide, -kGlassBallHalfSide, kGlassBallHalfSide, kGlassBallHalfSide);
    m_BallBuffers[0]->Unlock();
  }
  // Buffer 1 is a separate rectangle drawn only for overlay C.
  if (auto* v = static_cast<BallVertex*>(LockVertexBuffer(m_BallBuffers[1]))) {
    WriteBallQuad(v, -230.4f, -372.19293f, 232.9f, -185.61412f);
    m_BallBuffers[1]->Unlock();
  }

  if (g_Device) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Placement for a default input; FinishFrame sets its own transforms through SetBallView each
    // frame.
    const DS_GlassBallPlacement p = PlaceGlassBall(DS_GlassBallPlacementInput{});
    g_Device->SetTransform(D3DTS_WORLD, &identity);
    g_Device->SetTransform(D3DTS_VIEW, &p.view);
    g_Device->SetTransform(D3DTS_PROJECTION, &p.projection);
  }
  // The picture must load before ChooseBackground can select it, and Resize comes last because
  // PlaceQuads reads the background's record and view mode.
  LoadBackgroundPicture();
  ChooseBackground();
  Resize(m_RenderWidth, m_RenderHeight);
}

void DS_GlassBallLight::OnDeviceReset() {
  // The base reset runs first; the states below then override its sampler and stage settings for
  // the ball.
  DS_2D_Light::OnDeviceReset();
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  // Stage 1's generated coordinates can leave 0..1, so its sampler wraps.
  d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  // Texture stage states take a DWORD, so a float setting is passed as its bit pattern.
  auto asDword = [](float f) {
    DWORD v;
    std::memcpy(&v, &f, sizeof v);
    return v;
  };
  // The diagonal matrix scales a U slope by 0.2 and a V slope by 0.25 before they shift stage 1's
  // coordinates; the zeros keep U from moving V.
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, asDword(0.2f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, asDword(0.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, asDword(0.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, asDword(0.25f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, asDword(1.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, asDword(0.0f));
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void DS_GlassBallLight::OnDeviceLost() {
  DS_2D_Light::OnDeviceLost();
  // The scroll quads drew from the off-screen targets, which live in the DEFAULT pool.
  for (DS_ScreenQuad& q : m_ScrollQuads) q.SetTexture(nullptr);
}

// ---------------------------------------------------------------------------------------
// Layout

void DS_GlassBallLight::PushRenderTarget(DS_RenderTargetPair& pair, int viewMode) {
  m_SavedBackgroundViewMode = m_BackgroundViewMode;
  m_SavedWidth = m_RenderWidth;
  m_SavedHeight = m_RenderHeight;
  // An off-screen push keeps the current mode; otherwise the picture background takes the target's
  // mode and the gradient always fills.
  if (viewMode != kFitOffscreen) m_BackgroundViewMode = backgroundMode.Get() == 1 ? viewMode : kFitFill;
  DS_2D_Light::PushRenderTarget(pair, viewMode);
}

void DS_GlassBallLight::PopRenderTarget() {
  // The base pops first, so m_InsideRenderTarget and the render size are already the restored
  // ones.
  DS_2D_Light::PopRenderTarget();
  m_BackgroundViewMode = m_SavedBackgroundViewMode;
  // The ball is placed for the target the layer draws into once the objects are done.
  if (!m_InsideRenderTarget) Resize(m_RenderWidth, m_RenderHeight);
}

void DS_GlassBallLight::SetViewMode(int mode) {
  // The same rule as in PushRenderTarget, then a relayout for the new mode.
  m_BackgroundViewMode = backgroundMode.Get() == 1 ? mode : kFitFill;
  DS_2D_Light::SetViewMode(mode);
  Resize(m_RenderWidth, m_RenderHeight);
}

bool DS_GlassBallLight::CollectBounds(DS_BoundsList& bounds) {
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(m_Picture.width), float(m_Picture.height)});
  return true;
}

void DS_GlassBallLight::MeasureStage() {
  m_StageScaleX = m_StageScaleY = 1.0f;
  m_StageOffset = D3DXVECTOR2(0.0f, 0.0f);
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  const float bw = float(desc.Width), bh = float(desc.Height);
  const float pw = float(m_Picture.width), ph = float(m_Picture.height);
  // The ball's position is relative to the picture's centre; for an 800 x 600 picture and position
  // (100, -50) the scene centre is (500 / 800, 250 / 600) = (0.625, 0.417).
  const float px = pw / 2.0f + float(ballPosition.Get().x), py = ph / 2.0f + float(ballPosition.Get().y);
  m_SceneCentre = D3DXVECTOR2(pw > 0.0f ? px / pw : 0.5f, ph > 0.0f ? py / ph : 0.5f);
  // Without a stage, a render size or a back buffer the scale stays 1 and the offset 0.
  if (!g_StageView || !m_RenderWidth || !m_RenderHeight || bw <= 0.0f || bh <= 0.0f) return;
  if (pw <= 0.0f || ph <= 0.0f) {
    // No picture to measure: a scale of 0, which the metrics take as unmeasured.
    m_StageScaleX = m_StageScaleY = 0.0f;
    return;
  }
  // Picture pixels to back-buffer pixels, as the stage draws the picture.
  D3DXMATRIX identity, world, toRender;
  D3DXMatrixIdentity(&identity);
  g_StageView->ApplyViewTransform(identity, world);
  D3DXMatrixMultiply(&toRender, &world, &g_StageView->view);
  // rx and ry turn render-size pixels into back-buffer pixels, so kx and ky are back-buffer pixels
  // per picture pixel as the stage draws it.
  const float rx = bw / float(m_RenderWidth), ry = bh / float(m_RenderHeight);
  const float kx = toRender._11 * rx, ky = toRender._22 * ry;
  // The fit scale is the smaller ratio; for a 1600 x 1200 back buffer and an 800 x 600 picture it
  // is 2, and a stage drawing at fit gives scales of 1.
  const float fitted = (bw / pw < bh / ph) ? bw / pw : bh / ph;
  m_StageScaleX = kx / fitted;
  m_StageScaleY = ky / fitted;
  D3DXVECTOR3 centre(pw / 2.0f, ph / 2.0f, 0.0f), onScreen;
  D3DXVec3TransformCoord(&onScreen, &centre, &toRender);
  // The offset is how far the picture's centre lands from the back buffer's centre, in back-buffer
  // pixels.
  m_StageOffset = D3DXVECTOR2(onScreen.x * rx - bw / 2.0f, onScreen.y * ry - bh / 2.0f);
}

void DS_GlassBallLight::PlaceQuads() {
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  const float bw = float(desc.Width), bh = float(desc.Height);
  // The background's rectangle: the picture fitted or filled in its view mode, the
  // gradient over the whole back buffer.
  float l = 0.0f, t = 0.0f, r = bw, b = bh;
  if (backgroundMode.Get() == 1 && m_BackgroundRecord.width && m_BackgroundRecord.height &&
      (m_BackgroundViewMode == kFitFit || m_BackgroundViewMode == kFitFill)) {
    const QuadVertices q = m_BackgroundViewMode == kFitFit ? MakeFittedQuad(m_BackgroundRecord, desc.Width, desc.Height)
                                                           : MakeFilledQuad(m_BackgroundRecord, desc.Width, desc.Height);
    // The fitted or filled quad's vertices give its left, top, right and bottom edges.
    l = q[0].x, t = q[1].y, r = q[3].x, b = q[0].y;
  }
  // Corners are rewritten in place: this runs every frame.
  m_BackgroundQuad.SetTexturedQuadCorners(PixelRect(l, t, r, b));
  // The four strips cover top, left, bottom and right outside the background; with a 1600-wide
  // back buffer and a background from 200 to 1400, left and right are 200 wide.
  m_BorderQuads[0].SetColorQuadCorners(PixelRect(0.0f, 0.0f, bw, t));
  m_BorderQuads[1].SetColorQuadCorners(PixelRect(0.0f, t, l, b));
  m_BorderQuads[2].SetColorQuadCorners(PixelRect(0.0f, b, bw, bh));
  m_BorderQuads[3].SetColorQuadCorners(PixelRect(r, t, bw, b));
  // Two copies one back-buffer width apart; at a fraction of 0.25 and a width of 800 they span
  // 200..1000 and -600..200, together covering 0..800.
  const float f = m_ScrollFraction * bw;
  m_ScrollQuads[0].SetTexturedQuadCorners(PixelRect(f, 0.0f, f + bw, bh));
  m_ScrollQuads[1].SetTexturedQuadCorners(PixelRect(f - bw, 0.0f, f, bh));

  DS_GlassBallPlacementInput in;
  in.metrics = m_Metrics;
  in.backWidth = bw;
  in.backHeight = bh;
  // An unmeasured scale of 0 counts as 1 here.
  const float kx = m_StageScaleX > 0.0f ? m_StageScaleX : 1.0f, ky = m_StageScaleY > 0.0f ? m_StageScaleY : 1.0f;
  const float pw = float(m_Picture.width), ph = float(m_Picture.height);
  const float fitted = (pw > 0.0f && ph > 0.0f) ? ((bw / pw < bh / ph) ? bw / pw : bh / ph) : 1.0f;
  const bool swinging = animation.Get() == 3;
  // With a 1600 x 1200 back buffer, an 800 x 600 picture, scales of 1, no offset and position
  // (100, -50), the fit of 2 puts the centre at (1000, 500).
  m_BallCentre = D3DXVECTOR2(bw / 2.0f + m_StageOffset.x + kx * fitted * float(ballPosition.Get().x),
                             bh / 2.0f + m_StageOffset.y + ky * fitted * float(ballPosition.Get().y));
  if (swinging) m_BallCentre.x += m_Swing * m_Metrics.swingWidth * bw;
  in.centre = m_BallCentre;
  in.sceneCentre = m_SceneCentre;
  if (pw > 0.0f && ph > 0.0f) {
    // Scene texture coordinates per back-buffer pixel: 1 / (1 x 2 x 800) = 1 / 1600 in that
    // example.
    in.sceneUPerPixel = 1.0f / (kx * fitted * pw);
    in.sceneVPerPixel = 1.0f / (ky * fitted * ph);
  }
  in.lensShift = swinging ? m_Swing * m_Metrics.lensOffset : 0.0f;
  in.backgroundLeft = l, in.backgroundTop = t, in.backgroundRight = r, in.backgroundBottom = b;
  m_Placement = PlaceGlassBall(in);
}

void DS_GlassBallLight::Resize(unsigned width, unsigned height) {
  DS_2D_Light::Resize(width, height);
  MeasureStage();
  // The metrics depend on the measured scale and PlaceQuads reads the metrics, so the three steps
  // keep this order.
  m_Metrics = ComputeGlassBallMetrics(ballSize.Get(), swingAmount.Get(), m_StageScaleX, m_StageScaleY);
  PlaceQuads();
}

void DS_GlassBallLight::UpdateFrame(double time) {
  m_Camera.Update(time);
  const int anim = animation.Get();
  DS_GlassBallClock& clock = DS_GlassBallClock::Shared();
  // The clock is shared, so its phase belongs to every glass-ball layer, not this one alone.
  clock.Step(anim, time, speed.Derived());
  // Only animation 3 swings the ball; the swing then moves both the centre and the lens in
  // PlaceQuads.
  m_Swing = anim == 3 ? GlassBallSwing(clock.phase) : 0.0f;
  m_ScrollFraction = GlassBallScrollFraction(anim, clock.phase);
  // The swing and the scroll of this frame take part in the placement.
  Resize(m_RenderWidth, m_RenderHeight);
}

// ---------------------------------------------------------------------------------------
// Drawing

void DS_GlassBallLight::DrawPicture(bool perMonitor) { DS_2D_Light::DrawPicture(perMonitor); }

// The vertices are pre-transformed, so no transform applies; stage 0 alone shows the texture.
void DS_GlassBallLight::DrawRhwQuad(const DS_ScreenQuad& quad, IDirect3DTexture9* texture) {
  if (!quad.vertexBuffer) return;
  IDirect3DDevice9* d = g_Device;
  d->SetTexture(0, texture);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetVertexShader(nullptr);
  d->SetFVF(DX_V::RhwCT::FVF);
  d->SetStreamSource(0, quad.vertexBuffer, 0, sizeof(DX_V::RhwCT));
  d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DS_GlassBallLight::SetBallView(bool withSceneTransform) {
  IDirect3DDevice9* d = g_Device;
  d->SetTransform(D3DTS_WORLD, &m_Placement.world);
  d->SetTransform(D3DTS_VIEW, &m_Placement.view);
  d->SetTransform(D3DTS_PROJECTION, &m_Placement.projection);
  // Stage 1 then generates coordinates from the camera-space position through the scene-texture
  // matrix, two components, giving the scene texel under each pixel of the ball.
  if (withSceneTransform) {
    d->SetTransform(D3DTS_TEXTURE1, &m_Placement.sceneTexture);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
  } else {
    // Without generation stage 1 reads the vertices' second coordinate set as it stands.
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  }
}

void DS_GlassBallLight::DrawBall(int buffer) {
  // A buffer that could not be created draws nothing; transforms and stage states are the
  // caller's.
  if (!m_BallBuffers[buffer]) return;
  g_Device->SetVertexShader(nullptr);
  g_Device->SetFVF(kBallFvf);
  g_Device->SetStreamSource(0, m_BallBuffers[buffer], 0, sizeof(BallVertex));
  g_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DS_GlassBallLight::FinishFrame(bool perMonitor) {
  if (ballHidden.Get() != 0 || !g_Device) {
    DS_2D_Light::FinishFrame(perMonitor);
    return;
  }
  IDirect3DDevice9* d = g_Device;
  // The scrolled copies must replace what is drawn, not blend with it.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  const int anim = animation.Get();
  if (anim == 1 || anim == 2) {
    // The scene drawn so far, tiled twice across the target, scrolled by this frame's
    // fraction; the ball then shows the scrolled copy.
    if (IDirect3DTexture9* scene = GetOffscreenTexture()) {
      for (DS_ScreenQuad& q : m_ScrollQuads) {
        q.SetTexture(scene);
        DrawRhwQuad(q, scene);
        // The quads keep no reference to the DEFAULT-pool target past the frame.
        q.SetTexture(nullptr);
      }
    }
  }
  // After the resolve the back buffer is the target and the scene is the texture the ball reads.
  IDirect3DTexture9* scene = ResolveSceneForComposite();
  if (!scene) {
    // No off-screen pass began (no targets after a failed reset): the scene went straight
    // to the back buffer and stays as drawn.
    DS_2D_Light::FinishFrame(perMonitor);
    return;
  }

  if (m_ClearBackground) d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
  else DrawRhwQuad(m_BackgroundQuad, m_CurrentBackground);

  // The refraction: stage 0 bends stage 1's generated coordinates by the sphere's slopes.
  SetBallView(true);
  // Stage 0 samples the bump map and shifts stage 1's generated coordinates by its slopes; stage 1
  // outputs the scene at the shifted place.
  if (m_CanBump) {
    d->SetTexture(0, m_BumpMap);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTexture(1, scene);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Shifted coordinates can pass the texture's edge; wrapping keeps them inside.
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    DrawBall(0);
  } else {
    // Without bump mapping the ball shows the scene unrefracted, through its lens only.
    d->SetTexture(0, scene);
    // Stage 0 here does stage 1's usual job: it generates the scene coordinates itself.
    d->SetTransform(D3DTS_TEXTURE0, &m_Placement.sceneTexture);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    DrawBall(0);
    // Generation is switched off again so that the overlays read the quad's own coordinates.
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }

  // The overlays, blended by their alpha.
  SetBallView(false);
  // The overlays blend over the ball by their alpha, after SetBallView(false) turned stage 1's
  // generation off.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Colour is the texture modulated by the diffuse; stage 1 is disabled below so only the overlay
  // shows.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  if (showOverlayA.Get() != 0 && m_Overlays[0]) {
    d->SetTexture(0, m_Overlays[0]);
    DrawBall(0);
  }
  if (showOverlayB.Get() != 0 && m_Overlays[1]) {
    d->SetTexture(0, m_Overlays[1]);
    DrawBall(0);
  }

  // The background again outside the circle: the mask's alpha (255 outside) over the
  // background at the same place on the back buffer.
  if (m_CircleMask) {
    // Stage 0 gives the mask's alpha; stage 1 samples the background through the
    // background-texture matrix so each pixel shows the background texel already at that place,
    // and takes its alpha from the mask.
    d->SetTexture(0, m_CircleMask);
    d->SetTexture(1, m_CurrentBackground);
    d->SetTransform(D3DTS_TEXTURE1, &m_Placement.backgroundTexture);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Clamping keeps the background from repeating past its edges; wrapping is restored afterwards
    // for the next frame's refraction.
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    DrawBall(0);
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTexture(1, nullptr);
    // Turns stage 1's coordinate generation off again before overlay C.
    SetBallView(false);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }

  if (showOverlayC.Get() != 0 && m_Overlays[2]) {
    d->SetTexture(0, m_Overlays[2]);
    // Overlay C uses buffer 1 and comes after the mask, so it lies over the redrawn background.
    DrawBall(1);
  }

  d->SetTexture(0, nullptr);
  // Only a fitted picture leaves bare strips around it, and only then are the black border quads
  // drawn.
  if (backgroundMode.Get() == 1 && m_BackgroundViewMode == kFitFit) {
    for (DS_ScreenQuad& q : m_BorderQuads) DrawFadeQuad(&q);
  }
  // What the next frame's picture and the slide's objects start from.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Stage 0 goes back to the plain texture states the picture and objects expect.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}
