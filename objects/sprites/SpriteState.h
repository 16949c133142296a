#pragma once
// One sprite's record: where it is, how it moves, its size, texture coordinates, phase and
// colour, with the edge tests every system runs on it each frame. The record knows the
// description it is set up from only by name: its set-up from the description's settings
// (Init, ResetBoundary) is defined with that description (SpriteProp.cpp), so that
// everything above can use the record without the systems.

#include "objects/DS_ViewObjCtrl.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cmath>

class DS_BaseSpriteProp;

// One sprite. Coordinates are picture pixels (x right, y down).
struct DS_SpriteState {
  D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};  // per-axis direction signs (flow, boundary control)
  D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};   // pixels per second; systems reuse y and z
  D3DXVECTOR3 position{100.0f, 100.0f, 0.0f};
  float sizeFactor = 1.0f;
  D3DXMATRIX rotation;                      // fog only
  float vRange[2] = {0.0f, 1.0f};           // v at the top, v at the bottom
  float uRange[2] = {0.0f, 1.0f};           // u at the left, u at the right
  float halfWidth = 0.0f;                   // negative: mirrored
  float halfHeight = 0.0f;
  float aspect = 1.0f;                      // height / width of one frame of the image
  D3DXVECTOR3 rightAxis{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 upAxis{0.0f, 1.0f, 0.0f};     // points down the picture
  float phase = 1.0f;
  double timer = 0.0;  // object times (they grow for days): doubles
  float waitTime = 0.0f;
  int boundarySide = -1;
  bool entering = false;
  double delayDeadline = 0.0;
  double delayTimer = 0.0;
  bool held = false;
  D3DCOLOR color = 0;
  float phaseVelocity = 0.0f;

  // Zeroes the motion, takes the aspect of d's sprite image, draws the size factor (one
  // rand) and sets the half size from d's sprite size.
  void Init(const DS_BaseSpriteProp& d);
  // Clears the boundary and timer state, phase 1, draws the phase velocity's sign (one
  // rand), then d's SpriteColor.
  void ResetBoundary(DS_BaseSpriteProp& d);
  // The longer side becomes size factor x size.
  void UpdateHalfSize(unsigned size);
  D3DXVECTOR3 GetCorner() const;
  void ClearTimers();

  bool IsOutsideLeft(const DS_ViewObjCtrl& d) const;
  bool IsOutsideRight(const DS_ViewObjCtrl& d) const;
  bool IsOutsideTop(const DS_ViewObjCtrl& d) const;
  bool IsOutsideBottom(const DS_ViewObjCtrl& d) const;
  bool CrossesLeftEdge(const DS_ViewObjCtrl& d) const;
  bool CrossesRightEdge(const DS_ViewObjCtrl& d) const;
  bool CrossesTopEdge(const DS_ViewObjCtrl& d) const;
  bool CrossesBottomEdge(const DS_ViewObjCtrl& d) const;
  // The same tests for side Side (0 top, 1 bottom, 2 left, 3 right) against that side's
  // edge in pixels, for callers that take the edges once for many sprites.
  template <int Side>
  bool IsOutside(float edge) const;
  template <int Side>
  bool Crosses(float edge) const;
};

// The edge tests run for every sprite of every frame; here they inline into the updates.
// The outside tests take the half extents as magnitudes (a mirrored sprite has a negative
// half width); the crossing tests take them as stored.
template <int Side>
inline bool DS_SpriteState::IsOutside(float edge) const {
  static_assert(Side >= 0 && Side <= 3, "sides are 0 top, 1 bottom, 2 left, 3 right");
  if constexpr (Side == 0) return edge > position.y + std::fabs(halfHeight);
  else if constexpr (Side == 1) return edge < position.y - std::fabs(halfHeight);
  else if constexpr (Side == 2) return edge > position.x + std::fabs(halfWidth);
  else return edge < position.x - std::fabs(halfWidth);
}
template <int Side>
inline bool DS_SpriteState::Crosses(float edge) const {
  static_assert(Side >= 0 && Side <= 3, "sides are 0 top, 1 bottom, 2 left, 3 right");
  if constexpr (Side == 0) return edge > position.y - halfHeight;
  else if constexpr (Side == 1) return edge < position.y + halfHeight;
  else if constexpr (Side == 2) return edge > position.x - halfWidth;
  else return edge < position.x + halfWidth;
}
inline bool DS_SpriteState::IsOutsideTop(const DS_ViewObjCtrl& d) const { return IsOutside<0>(d.TopPixels()); }
inline bool DS_SpriteState::IsOutsideBottom(const DS_ViewObjCtrl& d) const { return IsOutside<1>(d.BottomPixels()); }
inline bool DS_SpriteState::IsOutsideLeft(const DS_ViewObjCtrl& d) const { return IsOutside<2>(d.LeftPixels()); }
inline bool DS_SpriteState::IsOutsideRight(const DS_ViewObjCtrl& d) const { return IsOutside<3>(d.RightPixels()); }
inline bool DS_SpriteState::CrossesTopEdge(const DS_ViewObjCtrl& d) const { return Crosses<0>(d.TopPixels()); }
inline bool DS_SpriteState::CrossesBottomEdge(const DS_ViewObjCtrl& d) const { return Crosses<1>(d.BottomPixels()); }
inline bool DS_SpriteState::CrossesLeftEdge(const DS_ViewObjCtrl& d) const { return Crosses<2>(d.LeftPixels()); }
inline bool DS_SpriteState::CrossesRightEdge(const DS_ViewObjCtrl& d) const { return Crosses<3>(d.RightPixels()); }
