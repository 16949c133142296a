// Smoke and radial rays on a real device under Wine, drawn through the layer with the
// effects documents carry, pixels read back from the back buffer.
#include "SmokeRaysTestSupport.h"

#include "core/document/DocResManager.h"
#include "tests/support/SceneDevice.h"

#include "smoke_rays_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 320, kH = 200;
constexpr int kRounding = 3;

// The picture under every test: (64, 128, 192).
const Rgb kPicture{64, 128, 192};
const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

// Without an effect the layer draws through the fixed pipeline: the picture times the
// vertex colour, alpha times alpha, blended by that alpha (SRCALPHA, INVSRCALPHA). A yellow
// picture under a magenta vertex colour is red, which at alpha a over the picture is
// (255 a + 64 (1 - a), 128 (1 - a), 192 (1 - a)): for a = 127/255 (colour 1 at
// transparency 50 over an opaque picture) 159.1, 64.3, 96.4; for a = 128/255 (an opaque
// colour over a picture of alpha 0x80) 159.9, 63.7, 95.6.
const Rgb kRedAlpha127OverPicture{159, 64, 96};
const Rgb kRedAlpha128OverPicture{160, 64, 96};

class SmokeRaysDevice : public tw_test::SceneDeviceTest {
protected:
  SmokeRaysDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF4080C0));
    StorePicture(L"white.png", Solid(8, 8, 0xFFFFFFFF));
    StorePicture(L"yellow.png", Solid(8, 8, 0xFFFFFF00));
    StorePicture(L"half-yellow.png", Solid(8, 8, 0x80FFFF00));
    StoreEffectSource(DS_LinkKey(L"particles.fx", 1), kFixtureParticleEffect, kFixtureParticleEffectSize);
    StoreEffectSource(DS_LinkKey(L"smoke.fx", 1), kFixtureSmokeEffect, kFixtureSmokeEffectSize);
    MakeLayer(L"picture.png");
  }

  // The picture as the only image, and the effect under `effect` (none when empty).
  static void UsePicture(DS_TexParticleGenerator& d, const wchar_t* effect, const wchar_t* picture = L"white.png") {
    d.m_Images.resize(1);
    d.m_Images[0].StoreKey(picture, 1);
    if (*effect) d.m_EffectLink.StoreKey(effect, 1);
  }

  template <class G>
  DS_ParticlesObj& AddGenerator(G& description) {
    return *Add<DS_ParticlesObj>(description.CreateRuntimeObject());
  }
};

// Four opaque red rays 80 long and 12 wide from (160, 100): right, down, left, up.
DS_RadialRays Cross() {
  DS_RadialRays d;
  d.m_RayLength.Store(80u);
  d.m_RayWidth.Store(12u);
  d.m_RayCount.Store(4u);
  d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
  d.m_Color1 = MediaColor(0x0000FFul, 0);
  return d;
}

struct Probe {
  UINT x, y;
};
// Along each ray of the cross, well inside its 12 px width.
const Probe kOnTheCross[] = {{200, 100}, {235, 103}, {160, 140}, {120, 97}, {163, 30}};
// Between the rays, beside them and beyond their tips.
const Probe kOffTheCross[] = {{200, 140}, {120, 60}, {200, 110}, {250, 100}, {160, 10}};

TEST_F(SmokeRaysDevice, AFanOfRaysIsDrawnOverThePicture) {
  DS_RadialRays d = Cross();
  UsePicture(d, L"particles.fx");
  AddGenerator(d);
  DrawFrame();
  for (const Probe& p : kOnTheCross) ExpectPixel(p.x, p.y, kRed, kRounding);
  for (const Probe& p : kOffTheCross) ExpectPixel(p.x, p.y, kPicture, kRounding);
}

TEST_F(SmokeRaysDevice, RaysWithoutAnEffectAreBlendedThroughTheFixedPipeline) {
  DS_RadialRays d = Cross();
  d.m_Color1 = MediaColor(0xFF00FFul, 50);
  UsePicture(d, L"", L"yellow.png");
  AddGenerator(d);
  DrawFrame();
  for (const Probe& p : kOnTheCross) ExpectPixel(p.x, p.y, kRedAlpha127OverPicture, kRounding);
  for (const Probe& p : kOffTheCross) ExpectPixel(p.x, p.y, kPicture, kRounding);
}

TEST_F(SmokeRaysDevice, RaysThatCannotBeDrawnLeaveThePicture) {
  const struct {
    const char* name;
    unsigned count;
    int image;
    bool raysShow;  // whether a ray may change the picture at all
  } cases[] = {
      {"no rays", 0u, 0, false},
      {"image beyond the list", 4u, 3, true},
      {"negative image", 4u, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_Objects.clear();
    DS_RadialRays d = Cross();
    d.m_RayCount.Store(c.count);
    d.m_ImageIndex.Store(c.image);
    UsePicture(d, L"particles.fx");
    AddGenerator(d);
    DrawFrame();
    if (!c.raysShow) ExpectPixel(200, 100, kPicture, kRounding);
    // A ray without a picture is never the white picture times red.
    EXPECT_FALSE(tw_test::Near(Pixel(200, 100), kRed, kRounding)) << Pixel(200, 100);
    ExpectPixel(200, 140, kPicture, kRounding);
    ExpectPixel(250, 100, kPicture, kRounding);
  }
}

// A smoke at (160, 190) rising straight up at 100 px/s, 20 opaque blue puffs a second of
// 2 s each, 30 px at birth. A puff's alpha rises by 5 - 1 per second for 0.4 s and then
// falls by 1 per second: 1 or more (drawn as 1) from 0.25 s to 1 s old, 25 to 100 px up,
// where the column is several puffs thick.
DS_Smoke Chimney() {
  DS_Smoke d;
  d.m_OriginLife.Set(50u);
  d.m_OriginClock.Set(50u);
  d.m_Rate.Store(20u);
  d.m_SecondValue.Store(30u);
  d.m_Direction.Store(90u);
  d.m_Direction.halfWidth.Store(0u);
  d.m_Wind.Set(50u);
  d.m_Centre.Store(D3DXVECTOR3(160.0f, 190.0f, 0.0f));
  d.m_Color1 = MediaColor(0xFF0000ul, 0);
  return d;
}

TEST_F(SmokeRaysDevice, SmokeRisesFromItsCentreAfterTheWarmUp) {
  DS_Smoke d = Chimney();
  UsePicture(d, L"smoke.fx");
  AddGenerator(d).UpdateFrame(0.05f);
  DrawFrame();
  ExpectPixel(160, 130, kBlue, kRounding);
  ExpectPixel(163, 150, kBlue, kRounding);
  // Far beside the column, and above where the oldest puffs reach (200 px up).
  ExpectPixel(40, 130, kPicture, kRounding);
  ExpectPixel(280, 60, kPicture, kRounding);
}

TEST_F(SmokeRaysDevice, SmokeWithoutAPictureDrawsNothing) {
  DS_Smoke d = Chimney();
  d.m_EffectLink.StoreKey(L"smoke.fx", 1);
  AddGenerator(d).UpdateFrame(0.05f);
  DrawFrame();
  ExpectPixel(160, 130, kPicture, kRounding);
}

// One puff a second rising from (160, 190) at 100 px/s, each living 3.2 s: its alpha
// rises by 5 - 1 per second while more than 0.8 of its life is left (about 0.6 s) and
// then falls by 1 per second, so it is 1 or more from 0.25 s to about 2 s old. After the
// 5 s warm-up and one step of 0.05 s, the puff born a second before is 1 or 1.05 s old:
// centred 85 or 90 px down, a square of 60 (0.5 + age / 3.2) >= 48 px whatever its turn.
// The puffs before and after it are 100 px above and below, and smaller than that gap.
// The puff's alpha multiplies colour 1's, and the product is clamped to 1: an opaque
// colour 1 is drawn opaque, so the half transparency is the picture's.
TEST_F(SmokeRaysDevice, SmokeWithoutAnEffectIsBlendedThroughTheFixedPipeline) {
  DS_Smoke d = Chimney();
  d.m_OriginLife.Set(80u);
  d.m_Rate.Store(1u);
  d.m_SecondValue.Store(60u);
  d.m_Color1 = MediaColor(0xFF00FFul, 0);
  UsePicture(d, L"", L"half-yellow.png");
  AddGenerator(d).UpdateFrame(0.05f);
  DrawFrame();
  for (const Probe& p : {Probe{160, 88}, {150, 80}, {170, 96}}) ExpectPixel(p.x, p.y, kRedAlpha128OverPicture, kRounding);
  for (const Probe& p : {Probe{40, 88}, {280, 88}, {160, 140}}) ExpectPixel(p.x, p.y, kPicture, kRounding);
}

}  // namespace
