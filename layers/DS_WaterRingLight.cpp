/*
 * Implements the water ring layer on top of DS_2D_Light. CreateDeviceObjects fixes the eye, copies
 * the stored parameters into the DS_WaterGrid and lays the grid out. UpdateFrame drops onto the
 * grid at the drop rate and advances it. DrawPicture or FinishFrame hands a texture to
 * PlaceAndDraw, which sets the view from the stage camera and draws the grid. Resize derives an
 * orthographic projection from the target's and the picture's proportions, and BeginOffscreen and
 * ResolveOffscreen switch the base's view mode around the off-screen pass. The Draw overrides
 * switch lighting off only for the slide's objects, so the device otherwise stays lit for the
 * surface.
 */
#include "layers/DS_WaterRingLight.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <cmath>

DS_REGISTER_LIGHT_READER(DS_WaterRingLight);

namespace {

// The surface is this many units high; its width follows the picture's proportions.
constexpr float kSurfaceHeight = 30.0f;

// Returns a fresh identity so that the matrix members can be initialised in the constructor's
// list.
D3DXMATRIX IdentityMatrix() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// Every matrix starts as identity. CreateDeviceObjects later sets the eye and view, and Resize
// sets the projection. m_Grid owns the grid until the destructor.
DS_WaterRingLight::DS_WaterRingLight()
    : renderMode(0), rippleSpeed(0u), rowStretch(0u), gridDensity(0u), dropStrength(50u), damping(50u),
      refractionDepth(20u), dropRate(30u, 1.0f / 60.0f, 0.0f), specularLevel(90u, 0.01f, 0.0f),
      specularPower(50u, 0.8f, 0.0f), m_Grid(new DS_WaterGrid()), m_World(IdentityMatrix()),
      m_View(IdentityMatrix()), m_Eye(IdentityMatrix()), m_Projection(IdentityMatrix()) {}

DS_WaterRingLight::~DS_WaterRingLight() { m_Grid.reset(); }

// Two linear pieces meet at 50. Below 50 each step adds 0.0018, above it each step adds 0.00018,
// so 25 gives 0.945 and 75 gives 0.9945.
float DS_WaterRingLight::DampingFromStored(unsigned v) {
  if (v < 50) return float(0.9 + double(v) * 0.09 * 0.02);
  return float(0.99 + double(v - 50) * 0.009 * 0.02);
}

// NaN, infinity, zero and negative values all fall back to 1, so callers may divide by the result.
float DS_WaterRingLight::PictureAspect() const {
  const float a = m_Picture.aspect;
  return (a > 0.0f && std::isfinite(a)) ? a : 1.0f;
}

// ---------------------------------------------------------------------------------------
// Record

bool DS_WaterRingLight::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // Version 1 records hold only the render mode, so the other parameters keep the constructor's
  // defaults. The order here must match WriteFields.
  if (version > 1) {
    for (MediaParamT<unsigned>* p : {&rippleSpeed, &rowStretch, &gridDensity, &dropStrength, &damping,
                                     &refractionDepth}) {
      ReadStoredInt(archive, *p);
    }
    // The derived floats follow their stored values.
    for (UINTSclaleTo<float>* p : {&dropRate, &specularLevel, &specularPower}) ReadStoredInt(archive, *p, true);
  }
  ReadStoredInt(archive, renderMode);
  // Success is decided by ReadPart alone; the reads above report nothing back.
  return ReadPart(archive);
}

// Writes the layout ReadFields reads for versions above 1: six plain values, three scaled values,
// the render mode, then the base part.
void DS_WaterRingLight::WriteFields(DS_IOF_Virtual& archive) {
  for (const MediaParamT<unsigned>* p : {&rippleSpeed, &rowStretch, &gridDensity, &dropStrength, &damping,
                                         &refractionDepth}) {
    WriteStoredInt(archive, p->Get());
  }
  for (const UINTSclaleTo<float>* p : {&dropRate, &specularLevel, &specularPower}) WriteStoredInt(archive, p->Get());
  WriteStoredInt(archive, renderMode.Get());
  WritePart(archive);
}

void DS_WaterRingLight::Write(DS_IOF_Virtual& archive) {
  // kVersion is 2, so a record written here takes ReadFields' full branch when read back.
  WriteRecordHead(archive, L"DS_WaterRingLight", kVersion);
  WriteFields(archive);
}

// ---------------------------------------------------------------------------------------
// Device objects

void DS_WaterRingLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  m_Grid->BuildRefractionTable();
  // The eye is turned a quarter turn about X and lifted to kEyeHeight, and m_View is its inverse.
  // Both must be set before ResizeGrid, which reads EyePosition.
  D3DXMatrixRotationX(&m_Eye, -D3DX_PI / 2.0f);
  m_Eye._41 = 0.0f;
  m_Eye._42 = kEyeHeight;
  m_Eye._43 = 0.0f;
  D3DXMatrixInverse(&m_View, nullptr, &m_Eye);
  // The grid parameters go in before ResizeGrid drops onto the grid. rippleSpeed 50 gives a
  // velocity factor of 2, dropStrength 50 gives 0.45, and refractionDepth 20 gives a depth of 0.2.
  m_Grid->m_VelocityFactor = float(double(rippleSpeed.Get()) * 0.02 + 1.0);
  m_Grid->m_DropStrength = float(double(dropStrength.Get()) * 0.01 * 0.7 + 0.1);
  m_Grid->m_Damping = DampingFromStored(damping.Get());
  m_Grid->m_Depth = float(double(refractionDepth.Get()) * 0.01);
  ResizeGrid();
  // ApplyMaterial reaches the device only when g_Device exists; OnDeviceReset applies it again.
  ApplyMaterial();
}

void DS_WaterRingLight::ResizeGrid() {
  // Height is fixed at kSurfaceHeight and width is 30 / aspect, so an 800×600 picture (aspect
  // 0.75) gives a 40 × 30 surface. The last two arguments are 1 + stored / 100, for example 1.5
  // for a stored 50.
  m_Grid->SetSize(kSurfaceHeight / PictureAspect(), kSurfaceHeight, float(1.0 + double(rowStretch.Get()) * 0.01),
                  float(1.0 + double(gridDensity.Get()) * 0.01));
  m_Grid->Drop();
  // A new vertex buffer holds no surface until the next update; a frame drawn before it
  // (a redraw right after a reset) would show whatever the memory held.
  m_Grid->WriteVertices(EyePosition());
}

void DS_WaterRingLight::ApplyMaterial() {
  // Only specular light colours the surface. The diffuse colour is black with alpha 1, and the
  // specular red, green and blue all take specularLevel's derived value with alpha 0. Power sets
  // how sharp the highlight is.
  if (!g_Device) return;
  const float s = specularLevel.Derived();
  D3DMATERIAL9 m{};
  m.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  m.Specular = D3DCOLORVALUE{s, s, s, 0.0f};
  m.Power = specularPower.Derived();
  g_Device->SetMaterial(&m);
}

void DS_WaterRingLight::OnDeviceReset() {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  // Sets the fixed-function state the surface draws with: one directional light with white
  // specular, the material, position-only vertices, the view and world matrices, and both texture
  // stages disabled. Where a setting is made twice below, the later one wins, so lighting and
  // specular end on and depth testing ends off.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{m_LightColour.r, m_LightColour.g, m_LightColour.b, m_LightColour.a};
  light.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = m_LightDirection;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  ApplyMaterial();

  d->SetFVF(D3DFVF_XYZ);
  d->SetTransform(D3DTS_VIEW, &m_View);
  d->SetTransform(D3DTS_WORLD, &m_World);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  for (DWORD stage = 0; stage < 2; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
  }
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);

  // OnDeviceLost released the grid's buffers. ResizeGrid lays the surface out again, and Resize
  // reapplies the projection for the last stored size.
  ResizeGrid();
  Resize(m_RenderWidth, m_RenderHeight);
  // This reset replaces the base's, which has the store restore the glow and mask target
  // pairs of the slide's objects; without it they would stay released.
  RestoreStoreObjects();
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  // The off-screen pair is rebuilt at the back buffer's size.
  m_RenderTargets.Create(desc.Width, desc.Height);
}

void DS_WaterRingLight::OnDeviceLost() {
  // The grid's buffers go with the device; OnDeviceReset calls ResizeGrid again.
  DS_2D_Light::OnDeviceLost();
  m_Grid->ReleaseBuffers();
}

// ---------------------------------------------------------------------------------------
// Frame

void DS_WaterRingLight::UpdateFrame(double time) {
  m_Camera.Update(time);
  // A restarted slide runs its time backwards: the next drop then counts from the new time.
  if (time < m_LastDropTime) m_LastDropTime = time;
  // A rate of 0 (an infinite interval) lets no drop fall.
  const float rate = dropRate.Derived();
  // The test is strictly greater. With a rate of 0.5 the interval is 2, so after a drop at time 10
  // the next one falls on the first update later than 12, not at 12 itself. At most one drop falls
  // per update, however long the gap.
  if (rate > 0.0f && float(time - m_LastDropTime) > 1.0f / rate) {
    m_Grid->Drop();
    m_LastDropTime = time;
  }
  // The grid advances on every update with the eye position, whether or not a drop fell.
  m_Grid->Update(EyePosition());
}

void DS_WaterRingLight::DrawPicture(bool perMonitor) {
  if (!g_Device) return;
  if (renderMode.Get() == 1) {
    // The slide is drawn off screen; the surface shows it in FinishFrame. The picture is
    // one of the slide's things, drawn unlit with the texture selected: after a reset
    // stage 0 is disabled and lighting is on, which would draw it black.
    IDirect3DDevice9* d = g_Device;
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // The base always draws with perMonitor false here, whatever the caller passed, and lighting
    // goes back on afterwards for the surface.
    DS_2D_Light::DrawPicture(false);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    return;
  }
  // In mode 0 the surface itself is drawn here with the picture as its texture; PlaceAndDraw binds
  // the texture again.
  g_Device->SetTexture(0, m_PictureQuad.texture);
  m_PictureQuad.SetStream();
  PlaceAndDraw(m_Picture.texture);
}

void DS_WaterRingLight::FinishFrame(bool perMonitor) {
  if (renderMode.Get() == 1 && g_Device) {
    // Without an off-screen pass this frame the slide went straight to the back buffer,
    // and the pair holds nothing of it: the frame stays as drawn.
    if (IDirect3DTexture9* scene = ResolveSceneForComposite()) {
      // Colour is cleared to opaque black and depth to 1, so only the surface, textured with the
      // resolved slide, shows.
      g_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      PlaceAndDraw(scene);
    }
  }
  // Borders are drawn once rather than per monitor, and after the surface, so they lie over it.
  if (!perMonitor && g_StageView && g_Device) g_StageView->RenderBorders();
}

void DS_WaterRingLight::PlaceAndDraw(IDirect3DTexture9* texture) {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  // Stage 0 passes the texture's colour and alpha through unchanged, overwriting any earlier stage
  // setup.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  d->SetTransform(D3DTS_WORLD, &m_World);

  D3DXMATRIX M = IdentityMatrix(), L = IdentityMatrix();
  if (g_StageView && g_StageView->camera) {
    const DS_StageCamera& camera = *g_StageView->camera;
    // Without a stage camera, M and L stay identity and the surface is neither panned nor
    // transformed.
    M = camera.panMatrix * camera.scaleMatrix * camera.zoomMatrix;
    L = camera.GetLinearTransform();
  }
  const float W = m_Grid->Width(), H = m_Grid->Height();
  const float pw = float(GetWidth()), ph = float(GetHeight());
  // The stage's pan in picture pixels becomes a shift in surface units; a picture with no
  // area has no pan to convert.
  const float panX = (pw > 0.0f && M._11 != 0.0f) ? W * (M._41 / M._11) / pw : 0.0f;
  const float panY = (ph > 0.0f && M._22 != 0.0f) ? H * (M._42 / M._22) / ph : 0.0f;
  D3DXMATRIX T1, T2;
  D3DXMatrixTranslation(&T1, panX + W / 2.0f, 0.0f, panY + H / 2.0f);
  D3DXMatrixTranslation(&T2, -W / 2.0f, H / 2.0f, 0.0f);
  // The matrices apply in row-vector order. A grid vertex is first shifted by T1 (half the surface
  // plus the pan, in x and z), then taken into eye space by m_View, then transformed by the
  // camera's linear part L, and finally shifted by T2.
  const D3DXMATRIX view = T1 * m_View * L * T2;
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &m_Projection);
  d->SetTexture(0, texture);
  m_Grid->Draw();
}

// ---------------------------------------------------------------------------------------
// Layout

void DS_WaterRingLight::Resize(unsigned width, unsigned height) {
  // The size is stored even when zero, so a later reset or view-mode change can redo the layout. A
  // zero side would divide by zero below, hence the early return.
  m_RenderWidth = width;
  m_RenderHeight = height;
  if (width == 0 || height == 0) return;
  DS_2D_Light::Resize(width, height);
  const float a = PictureAspect();
  const float r = float(width) / float(height);
  float f, e;
  // a·r > 1 means the picture is relatively taller than the target, so the surface's height of 30
  // fills the view. An 800×600 picture (a = 0.75) on 1920×1080 (r ≈ 1.78) gives 1.33, half-width
  // 26.7 and half-height 15. Otherwise the width fills it: the same picture on 1024×1024 gives
  // half-width 20 and half-height 20.
  if (a * r > 1.0f) {
    f = 15.0f * r;
    e = 15.0f;
  } else {
    f = kSurfaceHeight / a * 0.5f;
    e = f / r;
  }
  D3DXMatrixOrthoOffCenterLH(&m_Projection, -f, f, -e, e, kNearPlane, kFarPlane);
  if (g_Device) g_Device->SetTransform(D3DTS_PROJECTION, &m_Projection);
}

void DS_WaterRingLight::SetViewMode(int mode) {
  // After the base switches mode, Resize reapplies the projection for the stored size.
  DS_2D_Light::SetViewMode(mode);
  Resize(m_RenderWidth, m_RenderHeight);
}

void DS_WaterRingLight::BeginOffscreen() {
  DS_2D_Light::BeginOffscreen();
  // In mode 0 the off-screen pass runs in base view mode 0, and ResolveOffscreen switches back to
  // 1; in mode 1 the base's mode is left alone. The base's SetViewMode is called directly, so
  // Resize is called by hand.
  if (renderMode.Get() != 1) {
    DS_2D_Light::SetViewMode(0);
    Resize(m_RenderWidth, m_RenderHeight);
  }
}

DS_RenderTargetPair& DS_WaterRingLight::ResolveOffscreen(bool clear) {
  if (renderMode.Get() != 1) {
    DS_2D_Light::SetViewMode(1);
    Resize(m_RenderWidth, m_RenderHeight);
  }
  return DS_2D_Light::ResolveOffscreen(clear);
}

bool DS_WaterRingLight::CollectBounds(DS_BoundsList& bounds) {
  // One rectangle covering the whole layer, at the layer's size rather than the picture's.
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(GetWidth()), float(GetHeight())});
  return true;
}

// ---------------------------------------------------------------------------------------
// Drawing through the layer: the slide's objects are drawn unlit

void DS_WaterRingLight::DrawQuadRange(const DS_MeshView& mesh, Effect** effect, UINT first, UINT count) {
  // The base's draw runs unlit, and lighting is set on afterwards whatever it was before; the
  // three wrappers below do the same.
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DS_2D_Light::DrawQuadRange(mesh, effect, first, count);
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void DS_WaterRingLight::DrawMeshPart(const DS_3DPartView& part) {
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DS_2D_Light::DrawMeshPart(part);
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void DS_WaterRingLight::DrawSpriteArray(const DS_SpriteArrayView& object) {
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DS_2D_Light::DrawSpriteArray(object);
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void DS_WaterRingLight::DrawMeshArray(const DS_MeshArrayView& mesh) {
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DS_2D_Light::DrawMeshArray(mesh);
  if (g_Device) g_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void DS_WaterRingLight::DrawFadeQuad(DS_ScreenQuad* quad) {
  DS_2D_Light::DrawFadeQuad(quad);
  // After the fade quad, alpha blending is left off.
  if (g_Device) g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DS_WaterRingLight::DrawScreenQuad(DS_ScreenQuad* quad) {
  // Stage 0 selects its first argument for the base's quad. Afterwards depth testing and alpha
  // blending are left off.
  if (g_Device) g_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DS_2D_Light::DrawScreenQuad(quad);
  if (!g_Device) return;
  g_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
  g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
