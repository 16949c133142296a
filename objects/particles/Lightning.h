#pragma once
// Lightning: a branching bolt between the string generator's two end points, built by
// midpoint displacement with up to three levels of forks. The bolt is built when the
// runtime object starts and again each time the object leaves its hidden state; while
// visible its brightness flickers with fractal noise. Every frame the bolt becomes quads
// (a core strip with its end caps, a wider glow strip) drawn through the two masks of the
// fireworks.
#include "objects/particles/GeneratorFamilies.h"

#include <list>
#include <vector>

// One point of a bolt, and the fork that grows from it (empty when there is none): a bolt
// is a tree of polylines.
struct BoltPoint {
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  float width = 1.0f;  // factor of the core and glow widths
  float phase = 0.0f;  // 1 at the main bolt's first point down to 0 at its last
  std::list<BoltPoint> children;
};

using BoltList = std::list<BoltPoint>;

// A fork still to be built: where it attaches (-1 until its parent bolt is built) and the
// forks that will grow from it.
struct ForkPlanEntry {
  int attachIndex = -1;
  std::vector<ForkPlanEntry> plan;
};

class DS_LightningGN : public DS_StringGenerator {
public:
  // Batch 0: core strips with their start and end caps; 1: glow strips; 2: the squares
  // at each bolt's ends, never drawn, whose rectangles count in the bounds.
  enum Batch : size_t { kCoreBatch = 0, kGlowBatch = 1, kEndBatch = 2, kBatchCount = 3 };

  // A damaged fork count must not cost unbounded rand draws and plan memory. Every fork is
  // a bolt of its own with at least a start cap, a segment and an end cap, so no bolt that
  // fits one batch shows more forks on a level than a third of the batch: counts up to that
  // are used as stored, with all their draws.
  static constexpr unsigned kMaxForksPerLevel = kMaxQuadsPerBuffer / 3;
  // The stored steps, or fewer when the core batch of the bolt's worst case would overflow
  // one buffer's 16-bit indices: the point count doubles with each step, and each level's
  // forks (the plan's counts) grow on distinct points of the bolts of the level above.
  static unsigned StepsThatFit(unsigned stored, unsigned first, unsigned second, unsigned third);

  DS_LightningGN();
  DS_LightningGN(const DS_LightningGN& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_LightningGN(*this); }
  // The textured InitRuntime, the first bolt, the mask target, three batches.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // Clock; a new bolt on each appearance; FillGeometry (also while hidden).
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  // Core mask (batch 0), glow mask (batch 1), then "Main"; nothing without the effect,
  // untextured masks without image 0.
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override;
  // The time line's random cycle and the clock; the shown flag stays.
  void Reset() override;

  // Reseeds when RandomEachTime is 0, plans the forks and builds the bolt.
  void Regenerate();
  // The bolt from a to b into `bolt`: subdivision, smoothing, attach indices, then widths,
  // phases and the planned forks, drawing from rand in that order.
  void BuildBolt(const D3DXVECTOR3& a, const D3DXVECTOR3& b, BoltList& bolt, unsigned steps, float width,
                 std::vector<ForkPlanEntry>& plan, float phase);
  // The brightness of a point of phase t in the time line's current state.
  float Brightness(float phase) const;
  // Reserves, locks, fills and unlocks the three batches.
  void FillGeometry(DS_ParticlesObj& runtime);
  static unsigned CountSegments(const BoltList& bolt);
  static unsigned CountCaps(const BoltList& bolt);

  // "DS_LightningGN", versions 1 and 2 (2 written): twelve integers and a long (version 1
  // has seven old time-line values after the tenth), then the string generator's part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 2;

  MediaParamT<unsigned> m_CoreWidth{0u};
  MediaParamT<unsigned> m_Subdivisions{0u};
  UINTSclaleTo<float> m_Displacement{0u, 0.004f, 0.0f};
  MediaParamT<unsigned> m_Seed{0u};
  UINTSclaleTo<float> m_ForkLength{0u, 0.01f, 0.0f};
  UINTSclaleTo<float> m_ForkAngle{0u, 0.015707964f, 0.0f};
  UINTSclaleTo<float> m_Taper{0u, -0.01f, 1.0f};
  MediaParamT<unsigned> m_FirstForks{0u};
  MediaParamT<unsigned> m_SecondForks{0u};
  MediaParamT<unsigned> m_ThirdForks{0u};
  UINTSclaleTo<float> m_Flicker{0u, 0.01f, 0.0f};
  MediaParamT<unsigned> m_GlowWidth{0u};
  MediaParamT<int> m_RandomEachTime{0};

  BoltList m_Bolt;
  double m_BoltClock = 0.0;  // object time of the last update, seconds (it grows for days)
  unsigned char m_Shown = 0;  // a bolt was built for the current appearance

private:
  struct FillSlots {
    size_t core = 0, glow = 0, end = 0;
  };
  void FillBolt(DS_ParticlesObj& runtime, const BoltList& bolt, float u0, FillSlots& slots) const;
  // Height over width of image 0's pictures: how far the texture runs along a strip.
  float TextureAspect() const;
};
