/*
 * Implements runtime setup, drawing and archive parts for the textured generator family.
 * InitRuntime remembers the runtime object and loads frames and the effect from the global
 * resource manager; the draw routines then read the runtime's batches. The mask routines bind the
 * render-target pair (made by AcquireRenderTarget) in BeginMask, draw quads into it, release it in
 * EndMask, and composite the result over the scene's background texture. Each ReadPart reads its
 * record head, then its own fields, then calls the base ReadPart; each WritePart writes in the
 * same order, so a reader and its writer must change together.
 */
#include "objects/particles/GeneratorFamilies.h"

#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/D3DUtil.h"
#include "core/render/Device.h"
#include "core/render/RenderMath.h"
#include "core/render/StageView.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>

namespace {

// The smallest stored link: an empty path and its 64-bit stamp.
constexpr size_t kMinLinkBytes = kMinStringBytes + 8;

}  // namespace

// =======================================================================================
// DS_TexParticleGenerator

DS_TexParticleGenerator::DS_TexParticleGenerator() {
  if (FAILED(CoCreateGuid(&m_Key))) m_Key = GUID{};
}

// m_Runtime is not copied and keeps its null initialiser, so every draw routine that checks it
// draws nothing on the copy until InitRuntime is called on it.
DS_TexParticleGenerator::DS_TexParticleGenerator(const DS_TexParticleGenerator& other)
    : DS_ParticleGenerator(other), m_Images(other.m_Images), m_EffectLink(other.m_EffectLink),
      m_Color1(other.m_Color1), m_Color2(other.m_Color2), m_BlendMode(other.m_BlendMode),
      m_MirrorVertical(other.m_MirrorVertical), m_MirrorHorizontal(other.m_MirrorHorizontal),
      m_FrameSequences(other.m_FrameSequences), m_Frames(other.m_Frames), m_Effect(other.m_Effect),
      m_RenderTarget(other.m_RenderTarget), m_Key(other.m_Key), m_KeyFlag(other.m_KeyFlag) {}

// The runtime object is not ours: its destructor clears m_Runtime before this runs.
DS_TexParticleGenerator::~DS_TexParticleGenerator() = default;

void DS_TexParticleGenerator::InitRuntime(DS_ParticlesObj& runtime) {
  // Set before the resource-manager check, so the draw routines find the runtime object even when
  // no resources could be loaded.
  m_Runtime = &runtime;
  if (!g_DocResManager) {
    // Without a resource manager the previous effect is released, so drawing takes the no-effect
    // paths. The frames loaded earlier are kept.
    m_Effect.Reset();
    return;
  }
  const std::vector<DS_FileLink3> links(m_Images.begin(), m_Images.end());
  // Any non-zero m_FrameSequences takes the module path, not just 1.
  m_Frames = m_FrameSequences == 0 ? g_DocResManager->GetTextureSets(links)
                                   : g_DocResManager->LoadModuleTextureSets(links);
  // GetEffect hands out a reference of the caller's own.
  m_Effect.Attach(g_DocResManager->GetEffect(m_EffectLink.GetKey()));
}

bool DS_TexParticleGenerator::IsPostPass() {
  // Screen (1) and colour dodge (2) are the composites in SelectComposite that read the background
  // texture, so only they need the scene drawn before them.
  const int mode = m_BlendMode.Get();
  return mode == 1 || mode == 2;
}

DS_PreviewImage DS_TexParticleGenerator::GetPreviewImage() {
  DS_PreviewImage preview;
  // The preview points into m_Images, so it is only valid while the vector is neither resized nor
  // destroyed.
  preview.imageLink = m_Images.empty() ? nullptr : &m_Images.front();
  preview.imageKind = m_FrameSequences;
  preview.reserved = 0;
  preview.frameFraction = 1.0f;
  return preview;
}

void DS_TexParticleGenerator::AcquireRenderTarget() {
  // Without a manager the pointer stays null, and BeginMask then refuses every mask pass.
  m_RenderTarget = g_DocResManager ? g_DocResManager->GetRenderTargetPair(DS_GuidKey(m_Key)) : nullptr;
  if (!m_RenderTarget) return;
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  // The description and its runtime copies share the pair; one already made at this size
  // keeps its textures.
  if (m_RenderTarget->IsValid() && m_RenderTarget->width == desc.Width && m_RenderTarget->height == desc.Height)
    return;
  // A pair that is invalid or has another size is rebuilt. For example, a 1280x720 pair with a
  // 1920x1080 back buffer is recreated at 1920x1080.
  m_RenderTarget->Create(desc.Width, desc.Height);
}

IDirect3DTexture9* DS_TexParticleGenerator::FrameTexture(size_t i) const {
  // An index beyond the sets (a document with fewer images than the generator draws)
  // gives no texture instead of reading past the list.
  return i < m_Frames.size() ? m_Frames[i].CurrentTexture() : nullptr;
}

void DS_TexParticleGenerator::DrawSingleBatch(DS_ABRender& context, IDirect3DTexture9* texture) {
  // A runtime with no batches has no batch 0 to draw.
  if (!m_Runtime || m_Runtime->BatchCount() == 0) return;
  DS_ParticlesObj& runtime = *m_Runtime;
  const UINT quads = runtime.DrawableQuads(0);
  Effect* effect = m_Effect.Get();
  if (!effect) {
    // Fixed-function alpha blending with the texture bound on stage 0.
    if (g_Device) g_Device->SetTexture(0, texture);
    if (quads) context.DrawQuadRange(runtime.Batch(0), nullptr, 0, quads);
    return;
  }
  // The technique is chosen before BeginMask. If binding fails, neither the mask nor the composite
  // is drawn.
  effect->SetTechnique("BlendMask");
  // A mask that was not drawn is not composited either.
  if (!BeginMask(context, 0x00000000)) return;
  effect->SetTexture("Texture1", texture);
  if (quads) context.DrawQuadRange(runtime.Batch(0), &effect, 0, quads);
  EndMask(context);
  // The composite runs after EndMask, so the mask texture is no longer the bound target when it is
  // sampled.
  DrawComposite(context);
}

void DS_TexParticleGenerator::DrawSpriteBatch(DS_ABRender& context, DS_ParticlesObj& runtime) {
  IDirect3DTexture9* texture = FrameTexture(0);
  // A sprite without its picture would show whatever texture the stage last held.
  if (!texture) return;
  const UINT quads = runtime.DrawableQuads(0);
  if (!quads) return;
  if (g_Device) g_Device->SetTexture(0, texture);
  // An effect that did not load leaves the slot empty: the layer then blends the sprites
  // through the fixed pipeline with the texture bound here, so they still show.
  Effect* effect = m_Effect.Get();
  context.DrawQuadRange(runtime.Batch(0), &effect, 0, quads);
}

void DS_TexParticleGenerator::DrawJoinedBatches(DS_ABRender& context, size_t last) {
  Effect* effect = m_Effect.Get();
  // The joined mask is drawn only through the effect; a generator whose effect did not
  // load draws nothing.
  if (!effect || !m_Runtime) return;
  DS_ParticlesObj& runtime = *m_Runtime;
  effect->SetTechnique("JoinMask");
  // The mask starts as transparent white, not the transparent black that DrawSingleBatch uses.
  if (!BeginMask(context, 0x00FFFFFF)) return;
  const size_t batches = runtime.BatchCount();
  // Both bounds apply: last = 5 with two batches draws batches 0 and 1 only.
  for (size_t i = 0; i <= last && i < batches; ++i) {
    // A batch with no texture set of its own is drawn with a null texture.
    effect->SetTexture("Texture1", FrameTexture(i));
    const UINT quads = runtime.DrawableQuads(i);
    if (quads) context.DrawQuadRange(runtime.Batch(i), &effect, 0, quads);
  }
  // Unlike DrawSingleBatch, this leaves compositing to the caller.
  EndMask(context);
}

void DS_TexParticleGenerator::DrawComposite(DS_ABRender& context) {
  Effect* effect = m_Effect.Get();
  // Without an effect or a mask there is nothing to composite.
  if (!effect || !m_RenderTarget || !m_RenderTarget->IsValid()) return;
  // The pair's current texture is the mask just drawn.
  SelectComposite(*effect, m_RenderTarget->current.Get(), context.GetBackgroundTexture().Get());
  context.Draw(context.GetScreenQuad(), &effect);
}

void DS_TexParticleGenerator::SelectComposite(Effect& effect, IDirect3DTexture9* mask,
                                              IDirect3DTexture9* background) {
  // The mode is read at draw time, so a change takes effect on the next frame's composite.
  switch (m_BlendMode.Get()) {
    case 0:
      effect.SetTechnique("CommonTex");
      effect.SetTexture("Texture1", mask);
      break;
    case 1:
      effect.SetTechnique("Blend_ScreenTex");
      effect.SetTexture("Texture1", background);
      effect.SetTexture("Texture2", mask);
      break;
    case 2:
      effect.SetTechnique("Blend_ColorDodgeTex");
      effect.SetTexture("Texture1", background);
      effect.SetTexture("Texture2", mask);
      break;
    case 3:
      effect.SetTechnique("Blend_SumTex");
      effect.SetTexture("Texture1", mask);
      break;
    default:
      // Other modes draw with whatever technique the effect last had.
      break;
  }
}

bool DS_TexParticleGenerator::BeginMask(DS_ABRender& context, D3DCOLOR clear) {
  // Nothing is pushed or cleared on failure, so the caller must not call EndMask then.
  if (!m_RenderTarget || !m_RenderTarget->BeginRender()) return false;
  context.PushRenderTarget(*m_RenderTarget, 3);
  // The clear comes after the push, so it wipes the mask and not the frame.
  if (g_Device) g_Device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
  return true;
}

void DS_TexParticleGenerator::EndMask(DS_ABRender& context) {
  // Releases in the reverse order of BeginMask. m_RenderTarget is dereferenced unchecked, so call
  // this only after BeginMask returned true.
  m_RenderTarget->EndRender();
  context.PopRenderTarget();
}

IDirect3DTexture9* DS_TexParticleGenerator::SwapToGlowMask() {
  // The returned particle mask stays owned by the pair.
  IDirect3DTexture9* particleMask = m_RenderTarget->SwapAndClear();
  // The swap clears to opaque black; the glow mask starts transparent.
  if (g_Device) g_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  return particleMask;
}

void DS_TexParticleGenerator::DrawMaskBatch(DS_ABRender& context, size_t batch, Effect*& effect) {
  // An index past the runtime's batches is ignored rather than read.
  if (!m_Runtime || batch >= m_Runtime->BatchCount()) return;
  const UINT count = m_Runtime->DrawableQuads(batch);
  if (count) context.DrawQuadRange(m_Runtime->Batch(batch), &effect, 0u, count);
}

void DS_TexParticleGenerator::DrawGlowComposite(DS_ABRender& context, Effect*& effect,
                                                IDirect3DTexture9* particleMask) {
  effect->SetTechnique("Main");
  effect->SetTexture("Texture1", context.GetBackgroundTexture().Get());
  // After the swap, the current texture is the glow mask drawn by the second batch.
  effect->SetTexture("Texture2", m_RenderTarget->current.Get());
  effect->SetTexture("Texture3", particleMask);
  context.Draw(context.GetScreenQuad(), &effect);
}

void DS_TexParticleGenerator::DrawMaxMasks(DS_ABRender& context, size_t particles, size_t glows) {
  Effect* effect = m_Effect.Get();
  if (!effect || !m_RenderTarget || !m_RenderTarget->IsValid()) return;
  // Technique and texture are set once, before binding, so both batches are drawn with image 0.
  effect->SetTechnique("BlendMask_Max");
  effect->SetTexture("Texture1", FrameTexture(0));
  if (!BeginMask(context, 0x00000000)) return;
  DrawMaskBatch(context, particles, effect);
  // The swap comes between the two batches so the particle mask survives while the glow batch
  // draws into a fresh target.
  IDirect3DTexture9* particleMask = SwapToGlowMask();
  DrawMaskBatch(context, glows, effect);
  EndMask(context);

  // The composite is drawn after EndMask, so neither mask is still bound when it is sampled.
  DrawGlowComposite(context, effect, particleMask);
}

bool DS_TexParticleGenerator::ReadPart(DS_IOF_Virtual& archive) {
  // The version from the record head selects which optional fields ReadFields expects.
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_TexParticleGenerator::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  unsigned count = 0;
  // ReadListCount receives the size of the smallest stored link. When it returns false, no link is
  // read and reading continues with the effect link.
  if (ReadListCount(archive, count, kMinLinkBytes)) {
    for (unsigned i = 0; i < count && !archive.Failed(); ++i) {
      DS_ImageFileLink link;
      ReadFileLink(archive, link);
      if (archive.Failed()) break;
      // Every link is read so the fields after the list stay in step.
      if (m_Images.size() < kMaxParticlesPerList) m_Images.push_back(link);
    }
  }
  ReadFileLink(archive, m_EffectLink);
  ReadStoredColour(archive, m_Color1);
  ReadStoredColour(archive, m_Color2);
  ReadStoredInt(archive, m_BlendMode);
  // Version 1 records stop after the blend mode, so the mirror flags are reset to 0 instead of
  // keeping earlier values.
  if (version > 1) {
    ReadStoredInt(archive, m_MirrorVertical);
    ReadStoredInt(archive, m_MirrorHorizontal);
  } else {
    m_MirrorVertical.Store(0);
    m_MirrorHorizontal.Store(0);
  }
  // The frame-sequence flag exists only from version 3; older records fall back to plain texture
  // sets.
  if (version > 2) {
    int frameSequences = m_FrameSequences;
    archive.ReadInt(frameSequences);
    m_FrameSequences = frameSequences;
  } else {
    m_FrameSequences = 0;
  }
  // The base part comes last, matching the order in WritePart.
  DS_ParticleGenerator::ReadPart(archive);
}

void DS_TexParticleGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_TexParticleGenerator", kVersion);
  // The writer always produces the version 3 layout, mirror flags and frame-sequence flag
  // included, with the image count as an unsigned prefix.
  archive.WriteUInt(unsigned(m_Images.size()));
  for (const DS_ImageFileLink& link : m_Images) WriteFileLink(archive, link);
  WriteFileLink(archive, m_EffectLink);
  WriteStoredColour(archive, m_Color1);
  WriteStoredColour(archive, m_Color2);
  archive.WriteInt(m_BlendMode.Get());
  archive.WriteInt(m_MirrorVertical.Get());
  archive.WriteInt(m_MirrorHorizontal.Get());
  archive.WriteInt(m_FrameSequences);
  DS_ParticleGenerator::WritePart(archive);
}

// =======================================================================================
// DS_StaticGenerator

void DS_StaticGenerator::InitRuntime(DS_ParticlesObj& runtime) {
  DS_TexParticleGenerator::InitRuntime(runtime);
  // Descriptions read from a document are placed already; a new one centres itself.
  if (!m_Flag) {
    // The centre is half the picture size; a 1920x1080 picture gives (960, 540, 0).
    m_Centre.Set(D3DXVECTOR3(float(g_ScreenLayout.pictureWidth) / 2.0f, float(g_ScreenLayout.pictureHeight) / 2.0f,
                             0.0f));
    // Marked as placed, so later InitRuntime calls keep a centre the user moved.
    m_Flag = true;
  }
}

bool DS_StaticGenerator::ReadPart(DS_IOF_Virtual& archive) {
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_StaticGenerator::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // The version is ignored. The centre precedes the textured part, as in WritePart.
  ReadStoredVector(archive, m_Centre);
  DS_TexParticleGenerator::ReadPart(archive);
}

void DS_StaticGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_StaticGenerator", kVersion);
  WriteVector3(archive, m_Centre.Get());
  DS_TexParticleGenerator::WritePart(archive);
}

// =======================================================================================
// DS_ParticleRctRgnGenerator

void DS_ParticleRctRgnGenerator::InitRuntime(DS_ParticlesObj& runtime) {
  DS_TexParticleGenerator::InitRuntime(runtime);
  if (!m_Flag) {
    const float w = float(g_ScreenLayout.pictureWidth), h = float(g_ScreenLayout.pictureHeight);
    // The flag is not set here, so each InitRuntime call resets the region to the whole picture
    // for as long as the flag stays false.
    m_Region.SetFromCenter(D3DXVECTOR3(w / 2.0f, h / 2.0f, 0.0f), w, h);
  }
}

bool DS_ParticleRctRgnGenerator::ReadPart(DS_IOF_Virtual& archive) {
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_ParticleRctRgnGenerator::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // The region precedes the textured part, the order WritePart uses.
  m_Region.Read(archive);
  DS_TexParticleGenerator::ReadPart(archive);
}

void DS_ParticleRctRgnGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ParticleRctRgnGenerator", kVersion);
  m_Region.Write(archive);
  DS_TexParticleGenerator::WritePart(archive);
}

// =======================================================================================
// DS_StringGenerator

bool DS_StringGenerator::ReadPart(DS_IOF_Virtual& archive) {
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_StringGenerator::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // Start, then end, then the textured part: the order WritePart writes them.
  ReadStoredVector(archive, m_Start);
  ReadStoredVector(archive, m_End);
  DS_TexParticleGenerator::ReadPart(archive);
}

void DS_StringGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_StringGenerator", kVersion);
  WriteVector3(archive, m_Start.Get());
  WriteVector3(archive, m_End.Get());
  DS_TexParticleGenerator::WritePart(archive);
}
