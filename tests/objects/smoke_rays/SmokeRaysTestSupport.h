#pragma once
// What the smoke and ray tests share: a description's runtime object with its generator,
// and a time line held at a chosen alpha.
#include "core/scene/DS_TimeLineControl.h"
#include "objects/particles/RadialRays.h"
#include "objects/particles/Smoke.h"
#include "tests/support/RunningGenerator.h"

namespace tw_test {

// The time line shows one interval 0..10 s fading in over its first 4 s; the looped time
// 4 x alpha gives that alpha, and alpha 0 puts the time outside the interval.
inline void HoldAlpha(DS_TimeLineControl& timeLine, float alpha) {
  timeLine.m_Mode.Store(DS_TimeLineControl::kModeIntervals);
  if (timeLine.Intervals().empty()) timeLine.AddInterval(DS_TimeInterval{0.0f, 10.0f, 4.0f, 8.0f});
  timeLine.SetLoopTime(alpha > 0.0f ? 4.0f * alpha : 20.0f);
}

}  // namespace tw_test
