#pragma once
// The explosion: one square sprite drawn entirely by its effect, which mixes two colours
// through a gradient and a noise picture over a one-second cycle of the frame clock. Each
// cycle takes a new offset into the noise from a seeded sequence (so a document shows the
// same series after every reset), the noise drifts in a chosen direction, and the sprite
// grows and brightens while the time line fades in. Drawn through DS_FXObj.
#include "objects/sprites/SpriteSystem.h"

#include <cstdint>

class DS_ExplosionConstructor : public DS_StatBaseFXCtrl {
public:
  // Sprite size 250, frame clock at twice the object time.
  DS_ExplosionConstructor();
  // Runtime state and both textures (one more reference each) come along.
  DS_ExplosionConstructor(const DS_ExplosionConstructor& other) = default;

  DS_ExplosionConstructor* Clone() override { return new DS_ExplosionConstructor(*this); }
  void Write(DS_IOF_Virtual& archive) override;
  // Versions 1 and 2 (2 written). Version 1 kept five timing values after the drift
  // speed; they become the time line after the base part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);

  // The effect and centre, both textures (the current frame of each image link), then the
  // first offset.
  void LoadResources() override;
  // Grows during fade-in; no size while hidden, when the offsets start again.
  void UpdateSprite(DS_SpriteState& sprite) override;
  // A new cycle at every whole unit of the frame clock, then "Main" and its values. False
  // (no draw) without an effect or without both pictures.
  bool PrepareEffect(DS_ABRender& render, ParticleGeomArray& geometry) override;
  // Only the offsets and the drift clock start again: the time line's cycle and the frame
  // clock run on, and the last cycle second stays in step with the frame clock.
  void Reset() override;

  // The next noise offset: from the running rand sequence, or the next pair of Seed's.
  void PickShift();
  // Offsets (0, 0), the seeded sequence from its first pair, the drift still.
  void RestartShifts();

  static constexpr unsigned kVersion = 2;

  UINTSclaleTo<float> m_NoiseParamA{21u, -0.01f, 1.0f};
  UINTSclaleTo<float> m_NoiseParamB{15u, 0.01f, 0.0f};
  UINTSclaleTo<float> m_NoiseParamC{42u, 0.01f, 0.0f};
  MediaDirection m_DriftDirection{0u};
  MediaSpeedParam m_DriftSpeed{50u, 0.005f};
  MediaParamT<unsigned> m_Seed{0u};
  MediaParamT<int> m_RandomEachTime{0};
  MediaParamT<unsigned long> m_SecondColor{0ul};

  D3DXVECTOR2 m_PrevShift{0.0f, 0.0f};
  D3DXVECTOR2 m_NextShift{0.0f, 0.0f};
  unsigned m_ShiftCount = 1;
  double m_LastSecond = 0.0;  // whole seconds of the object time, which grows for days
  // The generator state after the pairs of Seed's sequence drawn so far, so that the next
  // pair costs two steps instead of a replay of every earlier one.
  std::uint32_t m_SeedState = 0;
  ComRef<IDirect3DTexture9> m_GradientTex;
  ComRef<IDirect3DTexture9> m_NoiseTex;
};
