#pragma once
// Radial rays: a fan of textured rays from the centre (a sun's rays, a spotlight's spokes),
// evenly spaced, or with random lengths and gaps that stay the same from frame to frame
// because every rebuild reseeds rand from a stored seed. The fan turns, runs backwards or
// swings, and fades with its time line by shrinking or by losing alpha. Drawn through the
// textured generator's mask and composite.
#include "objects/particles/GeneratorFamilies.h"

#include <vector>

class DS_RadialRays : public DS_StaticGenerator {
public:
  // One batch draws every ray.
  static constexpr size_t kMaxRays = kMaxQuadsPerBuffer;
  enum TurnMode : int { kTurnForward = 0, kTurnBackward = 1, kTurnSwing = 2 };

  DS_RadialRays();
  // Turn clock and turn matrix included.
  DS_RadialRays(const DS_RadialRays& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_RadialRays(*this); }
  // The static generator's; the mask target at the back buffer's size; one batch; one
  // rebuild.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // Advances the turn clock and sets the turn matrix from the turn angle.
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  // Rebuild, then batch 0 through the mask with image ImageIndex (an index outside the
  // images draws without a texture); without an effect, through the fixed pipeline.
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override;

  // The turn angle in radians from the turn clock and the mode.
  float TurnAngle() const;
  // The fan's quads (at most kMaxRays) in ray order. Draws rand once, then, when the rays
  // are random, reseeds with Seed, draws twice per ray (length, following gap) and
  // reseeds with the first draw, so that the shared sequence does not repeat from Seed.
  void BuildFan(std::vector<SpriteQuad>& quads) const;
  // BuildFan into batch 0.
  void Rebuild(DS_ParticlesObj& runtime);

  // "DS_RadialRays", version 1 (the version is not looked at): eleven fields, then the
  // static generator's part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaParamT<unsigned> m_RayLength{0u};  // pixels
  MediaParamT<unsigned> m_RayWidth{0u};   // pixels
  MediaParamT<unsigned> m_RayCount{0u};
  MediaParamT<int> m_ImageIndex{0};
  MediaParamT<int> m_RandomRays{0};
  MediaParamT<unsigned> m_Seed{0u};
  // 1 - value / 100: the shortest length factor and the gaps' jitter.
  UINTSclaleTo<float> m_Irregularity{0u, -0.01f, 1.0f};
  // Radians per second of the turn clock.
  MediaSpeedParam m_TurnSpeed{0u, 0.02f, 0.0f};
  MediaParamT<int> m_TurnMode{0};
  // 1 - value / 100: what is left of the length, width or alpha at time-line alpha 0.
  UINTSclaleTo<float> m_FadeDepth{0u, -0.01f, 1.0f};
  // Radians of the swing.
  UINTSclaleTo<float> m_SwingAmplitude{0u, 0.01f, 0.0f};

  D3DXMATRIX m_Turn;
  std::vector<SpriteQuad> m_Fan;  // reused from frame to frame
};
