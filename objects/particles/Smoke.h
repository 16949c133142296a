#pragma once
// Smoke: puffs born small and transparent at the centre that drift with a sideways wind,
// grow, fade in quickly and out slowly, and spin; drawn as one batch of turned, textured
// squares straight over the frame with whatever technique the effect holds (alpha blended
// through the fixed pipeline when the effect did not load).
#include "objects/particles/OriginGenerator.h"

class DS_Smoke : public DS_ParticleOriginGenerator {
public:
  // Emission seconds the runtime object simulates before the smoke first shows.
  static constexpr int kWarmUpSteps = 100;
  static constexpr float kWarmUpStep = 0.05f;

  DS_Smoke() = default;
  // The origin generator's copy: every puff is cloned, none shared.
  DS_Smoke(const DS_Smoke& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_Smoke(*this); }
  // The static generator's (images, effect, centre); one batch; the warm-up.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // The origin clock and emission; then every puff into batch 0, unless none lives (the
  // batch then keeps the last frame's quads).
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override { DrawSpriteBatch(context, runtime); }
  // The base's puff plus the wind, five actions, size 0.5, alpha 0 and a random start
  // angle (draws: the base's direction, the spin rate, the start angle).
  OriginParticle* CreateParticle() override;

  // Every puff as a square along its axes, side = second value x size, alpha = puff
  // alpha x colour 1's alpha.
  void FillPuffs(DS_ParticlesObj& runtime);

  // "DS_Smoke", version 1 (the version is not looked at): wind, then the origin block.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  // Horizontal acceleration of new puffs, 2 x value - 100 px/s^2 (50: no drift).
  UINTSclaleTo<float> m_Wind{50u, 2.0f, -100.0f};
};
