#pragma once
// The shared base of every sprite-system description, DS_BaseSpriteProp: the sprite
// settings and images, the phase colour rule and the time line's alpha as a vertex fill
// applies it. The sprite geometry, the systems and the runtime objects all build on it;
// it needs none of them.

#include "core/archive/DS_IOF.h"
#include "core/document/FileLink.h"
#include "core/params/CompositeParams.h"
#include "core/params/Numeric.h"
#include "core/params/ScaledParams.h"
#include "objects/DS_ViewObjCtrl.h"
#include "objects/sprites/SpriteState.h"

#include <d3d9.h>

#include <cstddef>
#include <vector>

// Frame counts from a document are at least 1 (0 would divide).
inline unsigned UsableFrameCount(unsigned frames) { return frames ? frames : 1u; }

// Told by an update, in order, of the records it has finished with: a vertex fill writes
// their quads while the update has just had them in the cache, instead of reading every
// record a second time, cold.
class UpdatedSpritesSink {
public:
  virtual void Updated(const DS_SpriteState* first, size_t count) = 0;

protected:
  ~UpdatedSpritesSink() = default;
};

class DS_BaseSpriteProp : public DS_ViewObjCtrl {
public:
  DS_BaseSpriteProp();
  DS_BaseSpriteProp(const DS_BaseSpriteProp& other);
  ~DS_BaseSpriteProp() override;

  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  // {sprite image, image kind, 0, 1 / frame count}.
  DS_PreviewImage GetPreviewImage() override;

  virtual void InitSprite(DS_SpriteState& sprite) {}
  virtual void UpdateSprite(DS_SpriteState& sprite) {}
  // UpdateSprite on each of the records, in order. A system may run its own rule here
  // without a virtual call per sprite, as long as every record ends the same.
  virtual void UpdateSprites(DS_SpriteState* sprites, size_t count);
  // Whether UpdateSpritesInBlocks may run in place of UpdateSprites: only for a rule that
  // changes nothing but the records, so that a fill may take its settings (time line,
  // flips, strip) before the update and write each block as soon as it is finished.
  virtual bool UpdatesSpritesInBlocks() const { return false; }
  // UpdateSprites, telling sink of every block of at most kSpriteBlock records once it is
  // finished. The records end the same and rand is drawn in the same order.
  virtual void UpdateSpritesInBlocks(DS_SpriteState* sprites, size_t count, UpdatedSpritesSink& sink);
  // A block of records (55 KB) stays in the second-level cache while its quads are
  // written; on the project's machines blocks of 64 to 1024 records ran alike, within the
  // noise, and 256 no slower than any.
  static constexpr size_t kSpriteBlock = 256;
  // (index + 1) mod frame count.
  virtual unsigned NextFrame(unsigned index);
  // How many sprites are drawn: the sprite count.
  virtual unsigned GetSpriteCount();
  // The colour with its alpha byte times the time line's alpha (truncated).
  virtual D3DCOLOR ApplyTimeLineAlpha(D3DCOLOR color);
  // The sprite colour at a phase: alpha = transparency alpha x phase, saturated to
  // 0..255; red, green and blue from the colour (0x00BBGGRR).
  D3DCOLOR SpriteColorFor(float phase) const;
  // A vertex fill asks the time line once for all its sprites: between these two calls
  // ApplyTimeLineAlpha uses the alpha taken at the start.
  void BeginVertexFill();
  void EndVertexFill() { m_FillAlphaHeld = false; }

  // The part "DS_BaseSpriteProp", versions 1 to 7 (7 written).
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  void WriteFields(DS_IOF_Virtual& archive);

  // Version-1 images (inline records) become image links; nothing when the sprite image
  // link already has a path.
  void ConvertLegacyImages();
  // The sprite image's frame aspect (height / width, the texture set's), times the frame
  // count for a strip; without a resource manager, or for a set whose aspect is not a
  // positive number, the image counts as square.
  float SpriteAspect() const;

  static constexpr unsigned kVersion = 7;
  // Legacy lists are read with the bounded list reads; sprite counts are capped where
  // buffers are made (kMaxQuadsPerBuffer).

  MediaParamT<unsigned> m_SpriteCount{1u};
  MediaParamT<unsigned> m_SpriteSize{0u};
  UINTSclaleTo<unsigned char> m_Transparency{0u, -2.55f, 255.0f};
  MediaParamT<int> m_BlendMode{0};
  MediaColor m_Color{0x00FFFFFFul};
  float m_PhaseSpeed = 0.0f;
  float m_PhaseMin = 0.0f;
  float m_PhaseMax = 1.0f;
  float m_SizeFactorMin = 1.0f;
  float m_SizeFactorMax = 1.0f;
  DS_ImageFileLink m_SpriteImage;
  DS_ImageFileLink m_SecondImage;
  unsigned m_ReservedCount = 1;
  float m_ReservedValue = 0.0f;
  unsigned m_FrameCount = 1;
  float m_FrameRate = 0.0f;
  bool m_Strip = false;
  int m_ImageKind = 0;
  MediaParamT<int> m_FlipVertical{0};
  MediaParamT<int> m_FlipHorizontal{0};
  MediaParamT<int> m_RefreshOnFrame{0};
  std::vector<float> m_LegacyFrameDelays;
  std::vector<DS_ResourceRecord> m_LegacyFrames;
  DS_ResourceRecord m_LegacySecondImage;
  MediaSpeedParam m_AnimationSpeed{100u, 0.01f, 0.0f};

private:
  bool m_FillAlphaHeld = false;
  float m_FillAlpha = 1.0f;
};

inline D3DCOLOR DS_BaseSpriteProp::SpriteColorFor(float phase) const {
  // A phase above 1 (or below 0) saturates instead of wrapping the alpha byte.
  const unsigned char a = SaturateToByte(float(m_Transparency.Derived()) * phase);
  return MediaColor::ColorToARGB(m_Color.Get(), a);
}
