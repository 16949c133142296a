#pragma once
// The glass ball's numbers, kept apart from the device: the ball's metrics, the shared
// swing and scroll clock, the generated textures as plain texel arrays, and the matrices
// that place the ball on the back buffer and map the scene onto it. The glass-ball layer
// (DS_GlassBallLight) draws with them; tests check them without a device.
#include <d3dx9math.h>
#include <windows.h>

#include <vector>

// Ball metrics from the ball size S (percent), the swing amount A (percent) and the
// measured stage scale of the picture (sx, sy; 1 when unmeasured).
struct DS_GlassBallMetrics {
  float depth = -600.0f;      // z of the eye that looks at the ball (negative)
  float scale = 1.5645f;      // how much wider than the ball the scene region it shows is
  float lensOffset = 0.0f;    // scene shift (texture units) per unit of swing
  float swingWidth = 0.125f;  // swing reach, as a fraction of the back buffer's width
};
DS_GlassBallMetrics ComputeGlassBallMetrics(unsigned size, unsigned swingAmount, float sx, float sy);

// The swing and scroll clock, kept once for the whole process: every glass-ball layer
// reads and advances the same phase, so the ball keeps its swing across slides.
struct DS_GlassBallClock {
  // Double: the phase and the last time grow with the show, for days.
  double phase = 0.0;
  double lastTime = 0.0;
  bool started = false;

  static DS_GlassBallClock& Shared();
  // One frame's step for the animation (0 none, 1 and 2 scroll, 3 swing) at time now.
  // Animation 0 leaves the clock as it is.
  void Step(int animation, double now, float speed);
};

// 2 |2f - 1| - 1 with f the fraction of phase / 2: a triangle wave between -1 and 1.
float GlassBallSwing(double phase);
// The scroll of animations 1 (left) and 2 (right) as a fraction of the screen width in
// [0, 1): s = -phase / 2 or phase / 2, f = s - floor(s). Other animations: 0.
float GlassBallScrollFraction(int animation, double phase);

// Generated textures. The sphere bump map: 256 x 256 texels, each (v << 16) | (u & 0xFFFF)
// with u, v signed 16-bit slopes; the circle mask: 1024 x 1024 alpha bytes; the gradient:
// 256 x 256 A8R8G8B8 texels from two colours stored as 0x00BBGGRR.
constexpr UINT kBumpMapSize = 256;
constexpr UINT kCircleMaskSize = 1024;
constexpr UINT kGradientSize = 256;
void SphereBumpTexel(UINT row, UINT column, short* u, short* v);
void BuildSphereBumpTexels(std::vector<DWORD>* texels);
BYTE CircleMaskAlpha(UINT row, UINT column);
void BuildCircleMaskTexels(std::vector<BYTE>* texels);
D3DCOLOR GradientRowColour(UINT row, DWORD top, DWORD bottom);
void BuildGradientTexels(std::vector<DWORD>* texels, DWORD top, DWORD bottom);

// Where the ball goes on a back buffer of width x height pixels.
struct DS_GlassBallPlacementInput {
  DS_GlassBallMetrics metrics;
  float backWidth = 1.0f, backHeight = 1.0f;
  D3DXVECTOR2 centre{0.0f, 0.0f};      // the ball's centre, back-buffer pixels
  D3DXVECTOR2 sceneCentre{0.5f, 0.5f}; // the scene texture's point seen at the centre
  // Scene texture units per back-buffer pixel of the picture as the stage shows it
  // (0: one back buffer spans the texture).
  float sceneUPerPixel = 0.0f, sceneVPerPixel = 0.0f;
  float lensShift = 0.0f;              // added to the scene's u (the swing's lens offset)
  // The rectangle (back-buffer pixels) over which the background texture is drawn.
  float backgroundLeft = 0.0f, backgroundTop = 0.0f, backgroundRight = 1.0f, backgroundBottom = 1.0f;
};

struct DS_GlassBallPlacement {
  D3DXMATRIX world, view, projection;
  // From the camera-space position of a ball vertex to the scene texture's coordinates
  // (the ball shows the scene around its centre, metrics.scale times wider than itself).
  D3DXMATRIX sceneTexture;
  // From the camera-space position to the background's coordinates, so that the ball
  // square drawn with it matches the background drawn around the ball.
  D3DXMATRIX backgroundTexture;
};
DS_GlassBallPlacement PlaceGlassBall(const DS_GlassBallPlacementInput& in);

// The field of view of the ball's camera, and its near and far planes.
constexpr float kGlassBallFov = D3DX_PI / 4.0f;
constexpr float kGlassBallNear = 1.0f;
constexpr float kGlassBallFar = 3000.0f;
// The ball square's half side, in ball units.
constexpr float kGlassBallHalfSide = 256.0f;
