#pragma once
// A plant or sprite-animation description's runtime object and its generator, as a slide
// builds them, and an effect double lent to a generator for the length of a test.
#include "objects/particles/Plants.h"
#include "objects/particles/SpriteAnimations.h"
#include "tests/support/LoggingEffect.h"
#include "tests/support/RunningGenerator.h"

namespace tw_test {

// The effect double is given back before it dies.
class LentEffect {
public:
  LentEffect(DS_TexParticleGenerator& g, LoggingEffect& e) : m_G(g) { g.m_Effect.Assign(&e); }
  ~LentEffect() { m_G.m_Effect.Reset(); }
  LentEffect(const LentEffect&) = delete;
  LentEffect& operator=(const LentEffect&) = delete;

private:
  DS_TexParticleGenerator& m_G;
};

// A time line whose alpha is 1/2: an interval fading in over its first 2 s, looked at 1 s
// in.
inline bool HalfFaded(DS_ABObj_Constructor& d) {
  DS_TimeLineControl& tl = d.TimeLine();
  tl.m_Mode.Store(DS_TimeLineControl::kModeIntervals);
  if (!tl.AddInterval(DS_TimeInterval{0.0f, 10.0f, 2.0f, 8.0f})) return false;
  tl.SetLoopTime(1.0f);
  return tl.GetAlpha() == 0.5f;
}

}  // namespace tw_test
