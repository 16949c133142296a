#pragma once
// One textured quadrilateral on four given corners (DS_SingleRectGN, the base of the plant
// and of the static sprite animation), and the plant: that quad drawn through an effect
// that sways the picture. The quad never moves; all motion is the effect's.
#include "objects/particles/GeneratorFamilies.h"

class DS_SingleRectGN : public DS_StaticGenerator {
public:
  DS_SingleRectGN() = default;
  DS_SingleRectGN(const DS_SingleRectGN& other) = default;

  // The static generator's InitRuntime, one batch of one quad, and the quad written once:
  // corners c1, c0, c3, c2 with c0 (0, 0), c1 (0, 1), c2 (1, 0), c3 (1, 1), mirrored by
  // the mirror flags, in colour 1 with its alpha byte.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // The quad InitRuntime writes.
  SpriteQuad RectQuad() const;
  // Batch 0's quads through the effect, set up as the caller chose; without an effect
  // nothing is drawn.
  void DrawRect(DS_ABRender& context, DS_ParticlesObj& runtime);

  // The part "DS_SingleRectGN", versions 1 and 2 (2 written): the quad's twelve floats
  // (below version 2 two more floats, ignored), then the static part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 2;

  MediaQuad m_Rect;
};

class DS_Plant : public DS_SingleRectGN {
public:
  DS_Plant() = default;
  DS_Plant(const DS_Plant& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_Plant(*this); }
  // Advances the sway clock.
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  // The sway values on the effect, then batch 0; without an effect or a picture nothing.
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override;
  // "Main" with "Texture", "Time", "Frequency", "WMagnitude", "BMagnitude" and "color".
  void SetSwayValues(Effect& effect, IDirect3DTexture9* texture) const;
  // (1, 1, 1, a): a is the time line's alpha when it fades the colour's alpha, else 1.
  void EffectColour(float colour[4]) const;

  // "DS_Plant", version 1 (the version is not looked at): the four values, then the
  // single-rectangle part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaSpeedParam m_SwaySpeed{0u, 0.02f, 0.0f};
  UINTSclaleTo<float> m_Frequency{0u, 0.1f, 0.0f};
  UINTSclaleTo<float> m_WMagnitude{0u, 0.002f, 0.0f};
  UINTSclaleTo<float> m_BMagnitude{0u, 0.002f, 0.0f};
};
