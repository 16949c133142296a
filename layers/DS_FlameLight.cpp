#include "layers/DS_FlameLight.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/document/ResourceModule.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "core/render/TextureSet.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <memory>

DS_REGISTER_LIGHT_READER(DS_FlameLight);

namespace {

// The bump map and the effect source of the hot-air pass in the resource module.
constexpr int kBumpMapResource = 62;
constexpr int kDistortEffectResource = 63;

// The quads are laid out on an 800 x 600 picture until the real picture's size is known.
constexpr float kStartWidth = 800.0f, kStartHeight = 600.0f;

// Writes the four vertices of an XYZ|TEX1 quad. False when the quad has no such buffer.
bool WriteQuad(DS_ScreenQuad& quad, const D3DXVECTOR3 (&corners)[4], const float (&uv)[4][2]) {
  if (!quad.SetCorners(corners)) return false;
  QuadVertices q{};
  for (int i = 0; i < 4; ++i) {
    q[i].u = uv[i][0];
    q[i].v = uv[i][1];
  }
  return quad.SetTextureCoordinates(q);
}

}  // namespace

// =======================================================================================
// DS_BumpDistortPass

DS_BumpDistortPass::DS_BumpDistortPass()
    : m_BumpMap(DS_FileLink3(kBumpMapResource, kResourceModuleName)),
      m_EffectLink(kDistortEffectResource, kResourceModuleName) {}

bool DS_BumpDistortPass::LoadResources() {
  m_Quad.CreateVertexBuffer();
  const D3DXVECTOR3 corners[4] = {{0, kStartHeight, 0}, {0, 0, 0}, {kStartWidth, kStartHeight, 0}, {kStartWidth, 0, 0}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  WriteQuad(m_Quad, corners, uv);
  m_Effect.Reset();
  m_BumpTexture.Assign(LinkedFrameTexture(m_BumpMap));
  // GetEffect hands out a reference of the caller's own.
  if (g_DocResManager) m_Effect.Attach(g_DocResManager->GetEffect(m_EffectLink.GetKey()));
  return HasEffect();
}

void DS_BumpDistortPass::SetSize(float width, float height) {
  const D3DXVECTOR3 corners[4] = {{0, height, 0}, {0, 0, 0}, {width, height, 0}, {width, 0, 0}};
  m_Quad.SetCorners(corners);
  // An empty picture would make the aspect infinite; the bump map then tiles square.
  m_Aspect = width != 0.0f ? height / width : 1.0f;
}

void DS_BumpDistortPass::Update(double time) {
  Effect* effect = m_Effect.Get();
  if (!effect) return;
  m_ScrollSpeed.Advance(time);
  // A shader constant: the clock as a float, as the effect always had it.
  const float t = float(m_ScrollSpeed.Time());
  effect->SetFloat("stenght", m_Strength.Derived() * 0.05f);
  const float offset[2] = {t, -t};
  effect->SetFloatArray("Offset", offset, 2);
  const float scale[2] = {m_BumpScale.Derived(), m_BumpScale.Derived() * m_Aspect};
  effect->SetFloatArray("bump_scale", scale, 2);
}

void DS_BumpDistortPass::Draw(IDirect3DTexture9* scene) {
  Effect* effect = m_Effect.Get();
  if (!effect || !g_Device || !m_Quad.vertexBuffer) return;
  effect->SetTexture("SceneTex", scene);
  effect->SetTexture("Bumpmap", m_BumpTexture.Get());
  effect->SetTechnique("BumpmapDistortLow2");
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  for (UINT i = 0; i < passes; ++i) {
    effect->BeginPass(i);
    m_Quad.SetStream();
    g_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    effect->EndPass();
  }
  effect->End();
}

// =======================================================================================
// DS_FlameLight

DS_FlameLight::DS_FlameLight() {
  m_Fire.m_PatternLink.StoreKey(kResourceModuleName, ModuleId::kFlamePictureA);
  m_Fire.m_NoiseLink.StoreKey(kResourceModuleName, ModuleId::kFlamePictureB);
}

void DS_FlameLight::FireQuadCorners(float width, float height, unsigned offset, D3DXVECTOR3 (&corners)[4]) {
  const float bottom = (1.0f + kOffsetStep * float(offset)) * height;
  const float top = bottom - kFireHeight * height;
  corners[0] = D3DXVECTOR3(0.0f, top, 0.0f);
  corners[1] = D3DXVECTOR3(width, top, 0.0f);
  corners[2] = D3DXVECTOR3(0.0f, bottom, 0.0f);
  corners[3] = D3DXVECTOR3(width, bottom, 0.0f);
}

// ---------------------------------------------------------------------------------------
// The record

bool DS_FlameLight::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredInt(archive, m_FireEnabled);
  ReadStoredInt(archive, m_DistortionEnabled);
  ReadStoredInt(archive, m_FireOffset);
  if (version < 2) ReadStoredInt(archive, m_Fire.m_Speed, true);
  ReadFileLink(archive, m_Distortion.m_BumpMap);
  ReadFileLink(archive, m_Distortion.m_EffectLink);
  ReadStoredInt(archive, m_Distortion.m_ScrollSpeed, true);
  ReadStoredInt(archive, m_Distortion.m_Strength, true);
  ReadStoredInt(archive, m_Distortion.m_BumpScale, true);
  if (version >= 2) {
    std::unique_ptr<DS_FireFX> fire(DS_FireFX::ReadRecord(archive));
    // A damaged fire record leaves the layer's fire as it was rather than half-read.
    if (archive.Failed() || !fire) return false;
    m_Fire = *fire;
  } else {
    // The first version named two pictures that the layer no longer uses.
    DS_FileLink3 dropped;
    ReadFileLink(archive, dropped);
    ReadFileLink(archive, dropped);
  }
  if (archive.Failed()) return false;
  return ReadPart(archive) && !archive.Failed();
}

void DS_FlameLight::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_FlameLight", kVersion);
  WriteStoredInt(archive, m_FireEnabled.Get());
  WriteStoredInt(archive, m_DistortionEnabled.Get());
  WriteStoredInt(archive, m_FireOffset.Get());
  if (g_DocResManager) g_DocResManager->PrepareLinkForSave(m_Distortion.m_BumpMap);
  WriteFileLink(archive, m_Distortion.m_BumpMap);
  WriteFileLink(archive, m_Distortion.m_EffectLink);
  WriteStoredInt(archive, m_Distortion.m_ScrollSpeed.Get());
  WriteStoredInt(archive, m_Distortion.m_Strength.Get());
  WriteStoredInt(archive, m_Distortion.m_BumpScale.Get());
  m_Fire.Write(archive);
  WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// Device objects

void DS_FlameLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  m_FireQuad.CreateVertexBuffer();
  const D3DXVECTOR3 corners[4] = {{0, 0, 0}, {kStartWidth, 0, 0}, {0, kStartHeight, 0}, {kStartWidth, kStartHeight, 0}};
  // The flame texture runs from its top (v = 0) to just short of its bottom row.
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 0.95f}, {1, 0.95f}};
  WriteQuad(m_FireQuad, corners, uv);
  // Without its effect the hot air stays off for the layer's life.
  if (!m_Distortion.LoadResources()) m_DistortionEnabled.StoreWithSnapshot(0);
  OnImageChanged();
  ComRef<IDirect3DTexture9> noMask;
  m_Fire.LoadResources(noMask);
}

void DS_FlameLight::OnDeviceReset() {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  for (DWORD s = 0; s < 4; ++s) {
    d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  // This reset replaces the base's, which would have asked the store for its objects: the
  // fire's effect and the glow and mask targets of the slide's objects come back here.
  RestoreStoreObjects();
  Resize(m_RenderWidth, m_RenderHeight);
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  m_RenderTargets.Create(desc.Width, desc.Height);
}

void DS_FlameLight::OnImageChanged() {
  LoadPicture();
  Resize(m_RenderWidth, m_RenderHeight);
  const float w = float(m_Picture.width), h = float(m_Picture.height);
  m_Distortion.SetSize(w, h);
  D3DXVECTOR3 corners[4];
  FireQuadCorners(w, h, m_FireOffset.Get(), corners);
  m_FireQuad.SetCorners(corners);
}

// ---------------------------------------------------------------------------------------
// The frame

void DS_FlameLight::UpdateFrame(double time) {
  m_Fire.UpdateFrame(time);
  m_Camera.Update(time);
  m_Distortion.Update(time);
}

void DS_FlameLight::DrawPicture(bool) {
  DS_2D_Light::DrawPicture(false);
  if (m_FireEnabled.Get() == 0) return;
  // Without its effect object (the module's fire source missing) there is no fire to draw.
  Effect* effect = m_Fire.GetEffect();
  if (!effect) return;
  m_Fire.SetFireParameters(m_FireQuad, effect);
  effect->SetTechnique("AsEffect");
  Draw(DS_MeshView::Of(m_FireQuad), &effect);
}

bool DS_FlameLight::NeedsSceneTexture() {
  // Without the distortion's effect nothing could bring the scene back from off screen.
  return DistortionOn() && m_Distortion.HasEffect();
}

void DS_FlameLight::FinishFrame(bool perMonitor) {
  if (NeedsSceneTexture()) {
    // Null when no off-screen pass began (no targets after a failed reset): the scene is
    // then on the back buffer already, and compositing would cover it.
    if (IDirect3DTexture9* scene = ResolveSceneForComposite()) {
      if (g_Device && g_StageView) {
        g_Device->SetTransform(D3DTS_VIEW, &g_StageView->view);
        g_Device->SetTransform(D3DTS_PROJECTION, &g_StageView->projection);
        SetWorld(m_Distortion.m_Quad.local);
      }
      m_Distortion.Draw(scene);
    }
  }
  if (!g_Device) return;
  g_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (!perMonitor && g_StageView) g_StageView->RenderBorders();
  g_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

bool DS_FlameLight::CollectBounds(DS_BoundsList& bounds) {
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(m_Picture.width), float(m_Picture.height)});
  return true;
}
