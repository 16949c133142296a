#pragma once
// The underwater layer: the slide's whole scene seen through moving water. The scene is
// always drawn off screen; the embedded underwater effect then draws it, wobbling, to the
// back buffer, reading it through this layer's background slot. The class name keeps the
// spelling stored documents use.
#include "effects/WaveWater.h"
#include "layers/DS_2D_Light.h"

class FakeUndervater : public DS_2D_Light {
public:
  static constexpr unsigned kVersion = 2;

  FakeUndervater() = default;

  void Write(DS_IOF_Virtual& archive) override;
  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);

  void CreateDeviceObjects() override;
  void FinishFrame(bool perMonitor) override;
  void UpdateFrame(double time) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  bool NeedsSceneTexture() override;

  // The first version's speed, halved as that version's clock ran twice as fast: odd
  // values round down, 0 stays 0.
  static unsigned HalvedSpeed(unsigned stored) { return stored >> 1; }

  DS_UnderwaterFX m_Effect;
};
