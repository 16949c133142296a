#include "layers/GlassBallGeometry.h"

#include <cmath>

DS_GlassBallMetrics ComputeGlassBallMetrics(unsigned size, unsigned swingAmount, float sx, float sy) {
  // A scale of 0 (a picture or render size of 0 measured before the first real layout) or
  // one that is not finite would divide the depth by zero; the stage then counts as
  // unmeasured.
  const double product = double(sx) * double(sy);
  if (!(product > 0.0) || !std::isfinite(product)) sx = sy = 1.0f;
  const double s = double(size), a = double(swingAmount), scale = double(sx) * double(sy);
  DS_GlassBallMetrics m;
  m.depth = float((-600.0 / (0.75 * s / 100.0 + 0.25)) / scale);
  m.scale = float(((s * scale / 100.0) * 1.105 + 0.385) * 1.05 * (a * 0.5 / 100.0 + 1.0));
  m.lensOffset = float(a * 0.5 * 0.18 / 100.0);
  m.swingWidth = float(0.125 + a * 0.5 * 0.125 / 100.0);
  return m;
}

DS_GlassBallClock& DS_GlassBallClock::Shared() {
  static DS_GlassBallClock clock;
  return clock;
}

void DS_GlassBallClock::Step(int animation, double now, float speed) {
  if (animation == 0) return;
  if (!started) {
    lastTime = now;
    started = true;
  }
  phase += float(now - lastTime) * speed * 0.0625f;
  lastTime = now;
}

namespace {

double Fraction(double x) { return x - std::floor(x); }

}  // namespace

float GlassBallSwing(double phase) {
  const double f = Fraction(double(phase) / 2.0);
  return float(2.0 * std::fabs(2.0 * f - 1.0) - 1.0);
}

float GlassBallScrollFraction(int animation, double phase) {
  if (animation == 1) return float(Fraction(-double(phase) / 2.0));
  if (animation == 2) return float(Fraction(double(phase) / 2.0));
  return 0.0f;
}

namespace {

// The sphere's height over the texel grid: 128 texels of radius around (128, 128).
double SphereHeight(int x, int y) {
  const double r2 = double((x - 128) * (x - 128) + (y - 128) * (y - 128));
  return r2 > 16384.0 ? 0.0 : std::sqrt(16384.0 - r2);
}

// 16297.466 x pi / 2 = 25600: a vertical slope gives 25600.
short Slope(double difference) { return short(std::atan(difference) * 16297.466); }

}  // namespace

void SphereBumpTexel(UINT row, UINT column, short* u, short* v) {
  const int i = int(row), j = int(column), last = int(kBumpMapSize) - 1;
  const double h = SphereHeight(i, j);
  // At the last column and row the neighbour is the texel itself.
  const int right = j < last ? j + 1 : j, below = i < last ? i + 1 : i;
  *u = Slope(h - SphereHeight(i, right));
  *v = Slope(h - SphereHeight(below, j));
}

void BuildSphereBumpTexels(std::vector<DWORD>* texels) {
  texels->assign(size_t(kBumpMapSize) * kBumpMapSize, 0);
  for (UINT i = 0; i < kBumpMapSize; ++i) {
    for (UINT j = 0; j < kBumpMapSize; ++j) {
      short u = 0, v = 0;
      SphereBumpTexel(i, j, &u, &v);
      (*texels)[size_t(i) * kBumpMapSize + j] = (DWORD(WORD(v)) << 16) | DWORD(WORD(u));
    }
  }
}

BYTE CircleMaskAlpha(UINT row, UINT column) {
  const long long dy = (long long)row - 512, dx = (long long)column - 512;
  return dy * dy + dx * dx > 258064 ? 255 : 0;
}

void BuildCircleMaskTexels(std::vector<BYTE>* texels) {
  texels->assign(size_t(kCircleMaskSize) * kCircleMaskSize, 0);
  for (UINT i = 0; i < kCircleMaskSize; ++i)
    for (UINT j = 0; j < kCircleMaskSize; ++j) (*texels)[size_t(i) * kCircleMaskSize + j] = CircleMaskAlpha(i, j);
}

D3DCOLOR GradientRowColour(UINT row, DWORD top, DWORD bottom) {
  // Colours are stored red in the lowest byte, then green, then blue.
  DWORD channels[3];
  for (int c = 0; c < 3; ++c) {
    const double t = double((top >> (8 * c)) & 0xFF), b = double((bottom >> (8 * c)) & 0xFF);
    channels[c] = DWORD(int(t + (b - t) * double(row) / 255.0)) & 0xFF;
  }
  return (channels[0] << 16) | (channels[1] << 8) | channels[2];  // alpha 0
}

void BuildGradientTexels(std::vector<DWORD>* texels, DWORD top, DWORD bottom) {
  texels->assign(size_t(kGradientSize) * kGradientSize, 0);
  for (UINT i = 0; i < kGradientSize; ++i) {
    const D3DCOLOR c = GradientRowColour(i, top, bottom);
    for (UINT j = 0; j < kGradientSize; ++j) (*texels)[size_t(i) * kGradientSize + j] = c;
  }
}

DS_GlassBallPlacement PlaceGlassBall(const DS_GlassBallPlacementInput& in) {
  DS_GlassBallPlacement p;
  const float w = in.backWidth > 0.0f ? in.backWidth : 1.0f;
  const float h = in.backHeight > 0.0f ? in.backHeight : 1.0f;
  const float aspect = w / h;
  const float d = -in.metrics.depth;  // the eye's distance from the ball's plane
  const float t = std::tan(kGlassBallFov / 2.0f);
  // The plane z = 0 seen from distance d: x = n * d t aspect, y = n * d t for the
  // normalised device position n. Pixel i of the back buffer has its centre at viewport
  // position i, so the centre of the ball (given with pixel i spanning i..i+1) sits half
  // a pixel up and left.
  const float nx = 2.0f * (in.centre.x - 0.5f) / w - 1.0f;
  const float ny = 1.0f - 2.0f * (in.centre.y - 0.5f) / h;
  const float wx = nx * d * t * aspect, wy = ny * d * t;
  D3DXMatrixTranslation(&p.world, wx, wy, 0.0f);
  const D3DXVECTOR3 eye(0.0f, 0.0f, in.metrics.depth), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&p.view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&p.projection, kGlassBallFov, aspect, kGlassBallNear, kGlassBallFar);

  // Camera space is world space moved d along z: every ball vertex has z = d, so the
  // constant terms ride on the z row (the generated coordinate's w is then irrelevant).
  // Scene: u = centre u + lens + scale * (pixels right of the centre) * u per pixel, v
  // likewise downward.
  const float k = in.metrics.scale;
  const float uPer = in.sceneUPerPixel > 0.0f ? in.sceneUPerPixel : 1.0f / w;
  const float vPer = in.sceneVPerPixel > 0.0f ? in.sceneVPerPixel : 1.0f / h;
  const float a = k * uPer * w / (2.0f * d * t * aspect), c = -k * vPer * h / (2.0f * d * t);
  D3DXMatrixIdentity(&p.sceneTexture);
  p.sceneTexture._11 = a;
  p.sceneTexture._22 = c;
  p.sceneTexture._33 = 0.0f;
  p.sceneTexture._44 = 0.0f;
  p.sceneTexture._31 = (in.sceneCentre.x + in.lensShift - a * wx) / d;
  p.sceneTexture._32 = (in.sceneCentre.y - c * wy) / d;

  // Background: the pixel's centre (viewport position + 0.5) within the background's
  // rectangle.
  const float bw = in.backgroundRight - in.backgroundLeft, bh = in.backgroundBottom - in.backgroundTop;
  const float sw = bw != 0.0f ? bw : 1.0f, sh = bh != 0.0f ? bh : 1.0f;
  D3DXMatrixIdentity(&p.backgroundTexture);
  p.backgroundTexture._11 = w / (2.0f * d * t * aspect * sw);
  p.backgroundTexture._22 = -h / (2.0f * d * t * sh);
  p.backgroundTexture._33 = 0.0f;
  p.backgroundTexture._44 = 0.0f;
  p.backgroundTexture._31 = ((w / 2.0f + 0.5f - in.backgroundLeft) / sw) / d;
  p.backgroundTexture._32 = ((h / 2.0f + 0.5f - in.backgroundTop) / sh) / d;
  return p;
}
