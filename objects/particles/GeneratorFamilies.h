#pragma once
// The generator families between the base and the concrete generators:
// - DS_TexParticleGenerator: pictures, an effect, two colours, a blend mode, mirror flags
//   and an off-screen mask target, with the drawing routines every textured generator
//   uses (one batch through a mask, several batches into one mask, the composite);
// - DS_StaticGenerator: a centre;
// - (DS_ParticleOriginGenerator, on DS_StaticGenerator, in OriginGenerator.h);
// - DS_ParticleRctRgnGenerator: a rectangular region;
// - DS_StringGenerator: two end points.
// None has a reader of its own: only concrete generators appear in documents.
#include "core/document/FileLink.h"
#include "core/render/RenderTargetPair.h"
#include "core/render/TextureSet.h"
#include "objects/particles/ParticleGenerator.h"
#include "platform/ComPtr.h"
#include <list>
#include <vector>

struct Effect;

class DS_TexParticleGenerator : public DS_ParticleGenerator {
public:
  // Draws the key's GUID.
  DS_TexParticleGenerator();
  // Same key (so a description and its runtime copy share one target), another reference
  // on the effect, copied frames; the runtime object is not copied.
  DS_TexParticleGenerator(const DS_TexParticleGenerator& other);
  ~DS_TexParticleGenerator() override;

  // Remembers the runtime object; frames from the resource manager (texture sets, or the
  // module's stored sets when frame sequences is 1); the effect, replacing a previous one.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // Modes 1 and 2 read the picture drawn so far.
  bool IsPostPass() override;
  // {first image link or none, frame sequences, 0, 1}.
  DS_PreviewImage GetPreviewImage() override;

  // The render-target pair under the generator's key from the resource manager, made at
  // the size of back buffer 0 (for the generators that draw through a mask).
  void AcquireRenderTarget();
  // The current frame's texture of texture set i; null beyond the sets or for an empty one.
  IDirect3DTexture9* FrameTexture(size_t i) const;
  // Batch 0 through the mask ("BlendMask"), then the composite; without an effect, batch 0
  // with the texture on stage 0 through the fixed pipeline.
  void DrawSingleBatch(DS_ABRender& context, IDirect3DTexture9* texture);
  // Batches 0 .. last into one mask ("JoinMask", cleared to 0x00FFFFFF), batch i with
  // FrameTexture(i). Without an effect or a valid target, nothing.
  void DrawJoinedBatches(DS_ABRender& context, size_t last);
  // The mask over the frame by the blend mode's technique; without an effect, nothing.
  void DrawComposite(DS_ABRender& context);
  // Selects the blend mode's technique and textures (mode 0 "CommonTex", 1
  // "Blend_ScreenTex", 2 "Blend_ColorDodgeTex", 3 "Blend_SumTex"; other modes keep the
  // effect's technique and set nothing).
  void SelectComposite(Effect& effect, IDirect3DTexture9* mask, IDirect3DTexture9* background);

  // The mask passes' steps, shared by the routines above and the two-mask generators.
  // BeginMask binds the render-target pair, lays the stage out for it and clears it to
  // `clear`; false, with nothing bound, without a pair or when it cannot be bound (the
  // mask pass would otherwise clear and draw over the frame itself).
  bool BeginMask(DS_ABRender& context, D3DCOLOR clear);
  void EndMask(DS_ABRender& context);
  // The particle mask moves to the pair's other texture and the new target is cleared to
  // transparent black; returns the particle mask (no reference added).
  IDirect3DTexture9* SwapToGlowMask();
  // The batch's counted quads through the effect; an empty batch draws nothing.
  void DrawMaskBatch(DS_ABRender& context, size_t batch, Effect*& effect);
  // "Main": "Texture1" the scene so far, "Texture2" the glow mask (the pair's current
  // texture), "Texture3" the particle mask, over the whole screen.
  void DrawGlowComposite(DS_ABRender& context, Effect*& effect, IDirect3DTexture9* particleMask);
  // The fireworks' and the lightning's drawing: batch `particles` into the particle mask
  // and batch `glows` into the glow mask, both through "BlendMask_Max" with image 0, then
  // "Main". Nothing without the effect or a valid target.
  void DrawMaxMasks(DS_ABRender& context, size_t particles, size_t glows);
  // Texture stage 0 = FrameTexture(0), then batch 0 straight over the frame through the
  // effect's current technique, or without an effect through the fixed pipeline (texture
  // times vertex colour, alpha blended). Nothing without the picture.
  void DrawSpriteBatch(DS_ABRender& context, DS_ParticlesObj& runtime);

  // The part "DS_TexParticleGenerator", versions 1 to 3 (3 written), then the base part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 3;

  std::vector<DS_ImageFileLink> m_Images;
  DS_HLSLEffectFile m_EffectLink;
  MediaColor m_Color1{0x00FFFFFFul};
  MediaColor m_Color2{0x00FFFFFFul};
  MediaParamT<int> m_BlendMode{0};
  MediaParamT<int> m_MirrorVertical{0};
  MediaParamT<int> m_MirrorHorizontal{0};
  int m_FrameSequences = 0;
  std::vector<DS_TextureSet> m_Frames;
  ComRef<Effect> m_Effect;
  DS_RenderTargetPair* m_RenderTarget = nullptr;  // owned by the resource manager
  GUID m_Key{};
  unsigned char m_KeyFlag = 1;
  DS_ParticlesObj* m_Runtime = nullptr;
};

class DS_StaticGenerator : public DS_TexParticleGenerator {
public:
  DS_StaticGenerator() = default;
  DS_StaticGenerator(const DS_StaticGenerator& other) = default;
  // The textured InitRuntime; an unplaced description is centred on the screen (and then
  // counts as placed).
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // The part "DS_StaticGenerator", version 1 (not tested): centre, then the textured part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaParamT<D3DXVECTOR3> m_Centre;
};

class DS_ParticleRctRgnGenerator : public DS_TexParticleGenerator {
public:
  DS_ParticleRctRgnGenerator() = default;
  DS_ParticleRctRgnGenerator(const DS_ParticleRctRgnGenerator& other) = default;
  // The textured InitRuntime; an unplaced description covers the screen (the flag is left
  // as it was).
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // The part "DS_ParticleRctRgnGenerator", version 1 (not tested): the region as twelve
  // floats, then the textured part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaQuad m_Region;
};

class DS_StringGenerator : public DS_TexParticleGenerator {
public:
  DS_StringGenerator() = default;
  DS_StringGenerator(const DS_StringGenerator& other) = default;
  // The part "DS_StringGenerator", version 1 (not tested): the two end points as six
  // floats, then the textured part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaParamT<D3DXVECTOR3> m_Start;
  MediaParamT<D3DXVECTOR3> m_End;
};
