// How long a lightning takes to build its bolt (the fork plan, midpoint displacement,
// smoothing, attach indices and the walk that grows the forks) for the largest plans a
// document can ask for: every fork count at its bound, and the bolts that fill most of one
// batch. A bolt is built on each appearance, inside a frame, so each build is printed in
// milliseconds and as a share of a 60 Hz frame, with the quads it makes.
#include "objects/particles/Lightning.h"

#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using bench::Now;

struct Plan {
  const char* what;
  unsigned steps, first, second, third;
};

}  // namespace

int main() {
  const Plan plans[] = {
      {"every count four billion", 4000000000u, 4000000000u, 4000000000u, 4000000000u},
      {"5,461 first forks, 6 steps", 6, 5461, 0, 0},
      {"5,461 forks a level, 5 steps", 5, 5461, 5461, 5461},
      {"16 forks a level, 9 steps", 9, 16, 16, 16},
      {"no forks, 12 steps", 12, 0, 0, 0},
  };
  const double frame = 1.0 / 60.0;
  std::printf("%-32s %8s %10s %12s\n", "plan", "quads", "build ms", "of a frame");
  for (const Plan& p : plans) {
    DS_LightningGN d;
    d.m_Start.Store(D3DXVECTOR3(40.0f, 100.0f, 0.0f));
    d.m_End.Store(D3DXVECTOR3(1800.0f, 900.0f, 0.0f));
    d.m_Subdivisions.Store(p.steps);
    d.m_Displacement.Set(100u);
    d.m_ForkLength.Set(50u);
    d.m_ForkAngle.Set(60u);
    d.m_Taper.Set(40u);
    d.m_FirstForks.Store(p.first);
    d.m_SecondForks.Store(p.second);
    d.m_ThirdForks.Store(p.third);
    d.m_Seed.Store(7u);
    // The best of several builds, so that a slow spell of the machine does not count.
    double best = 1e9;
    for (int round = 0; round < 9; ++round) {
      const double start = Now();
      d.Regenerate();
      best = std::min(best, Now() - start);
    }
    const unsigned quads = DS_LightningGN::CountSegments(d.m_Bolt) + DS_LightningGN::CountCaps(d.m_Bolt);
    std::printf("%-32s %8u %10.3f %11.1f%%\n", p.what, quads, best * 1000.0, 100.0 * best / frame);
  }
  return 0;
}
