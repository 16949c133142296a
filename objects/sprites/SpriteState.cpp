/*
 * Sizes a sprite from its factor and aspect, finds its corner and zeroes its timers.
 */
#include "objects/sprites/SpriteState.h"

void DS_SpriteState::UpdateHalfSize(unsigned size) {
  const float c = sizeFactor * float(size) * 0.5f;
  // Size 20, factor 1, aspect 0.5: half width 10, half height 5.
  if (aspect < 1.0f) {
    halfWidth = c;
    halfHeight = aspect * c;
  } else {
    halfHeight = c;
    halfWidth = c / aspect;
  }
}

D3DXVECTOR3 DS_SpriteState::GetCorner() const {
  return position - halfWidth * rightAxis - halfHeight * upAxis;
}

void DS_SpriteState::ClearTimers() {
  delayDeadline = 0.0f;
  delayTimer = 0.0f;
  waitTime = 0.0f;
  timer = 0.0f;
}
