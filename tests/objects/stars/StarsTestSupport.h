#pragma once
// What the falling-star and firework tests share: the running generator and a random
// direction worked out by hand.
#include "core/render/RenderMath.h"
#include "objects/particles/FallingStars.h"
#include "objects/particles/Fireworks.h"
#include "tests/support/RunningGenerator.h"

#include <cmath>

namespace tw_test {

// RandomDirection's vector worked out from its two uniform draws (degrees over 360):
// (L cos a cos b, L sin a, -L cos a sin b).
inline D3DXVECTOR3 ExpectedDirection(float length, float unitA, float unitB) {
  const double a = double(unitA) * 360.0 * 3.14159265358979 / 180.0;
  const double b = double(unitB) * 360.0 * 3.14159265358979 / 180.0;
  return D3DXVECTOR3(float(length * std::cos(a) * std::cos(b)), float(length * std::sin(a)),
                     float(-length * std::cos(a) * std::sin(b)));
}

}  // namespace tw_test
