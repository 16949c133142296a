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

class SmokeRaysDevice : public tw_test::SceneDeviceTest {
protected:
  SmokeRaysDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF4080C0));
    StorePicture(L"white.png", Solid(8, 8, 0xFFFFFFFF));
    StoreEffectSource(DS_LinkKey(L"particles.fx", 1), kFixtureParticleEffect, kFixtureParticleEffectSize);
    StoreEffectSource(DS_LinkKey(L"smoke.fx", 1), kFixtureSmokeEffect, kFixtureSmokeEffectSize);
    MakeLayer(L"picture.png");
  }

  // The white picture as the only image, and the effect under `effect` (none when empty).
  static void UseWhite(DS_TexParticleGenerator& d, const wchar_t* effect) {
    d.m_Images.resize(1);
    d.m_Images[0].StoreKey(L"white.png", 1);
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

TEST_F(SmokeRaysDevice, AFanOfRaysIsDrawnOverThePicture) {
  DS_RadialRays d = Cross();
  UseWhite(d, L"particles.fx");
  AddGenerator(d);
  DrawFrame();
  // Along each ray, well inside its 12 px width.
  ExpectPixel(200, 100, kRed, kRounding);
  ExpectPixel(235, 103, kRed, kRounding);
  ExpectPixel(160, 140, kRed, kRounding);
  ExpectPixel(120, 97, kRed, kRounding);
  ExpectPixel(163, 30, kRed, kRounding);
  // Between the rays, beside them and beyond their tips.
  ExpectPixel(200, 140, kPicture, kRounding);
  ExpectPixel(120, 60, kPicture, kRounding);
  ExpectPixel(200, 110, kPicture, kRounding);
  ExpectPixel(250, 100, kPicture, kRounding);
  ExpectPixel(160, 10, kPicture, kRounding);
}

TEST_F(SmokeRaysDevice, RaysThatCannotBeDrawnLeaveThePicture) {
  const struct {
    const char* name;
    unsigned count;
    int image;
    const wchar_t* effect;
    bool raysShow;  // whether a ray may change the picture at all
  } cases[] = {
      {"no rays", 0u, 0, L"particles.fx", false},
      {"no effect", 4u, 0, L"", false},
      {"image beyond the list", 4u, 3, L"particles.fx", true},
      {"negative image", 4u, -1, L"particles.fx", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_Objects.clear();
    DS_RadialRays d = Cross();
    d.m_RayCount.Store(c.count);
    d.m_ImageIndex.Store(c.image);
    UseWhite(d, c.effect);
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
  UseWhite(d, L"smoke.fx");
  AddGenerator(d).UpdateFrame(0.05f);
  DrawFrame();
  ExpectPixel(160, 130, kBlue, kRounding);
  ExpectPixel(163, 150, kBlue, kRounding);
  // Far beside the column, and above where the oldest puffs reach (200 px up).
  ExpectPixel(40, 130, kPicture, kRounding);
  ExpectPixel(280, 60, kPicture, kRounding);
}

TEST_F(SmokeRaysDevice, SmokeWithoutEffectOrPictureDrawsNothing) {
  for (const bool withEffect : {false, true}) {
    SCOPED_TRACE(withEffect ? "no picture" : "no effect");
    m_Objects.clear();
    DS_Smoke d = Chimney();
    UseWhite(d, withEffect ? L"smoke.fx" : L"");
    if (withEffect) d.m_Images.clear();
    AddGenerator(d).UpdateFrame(0.05f);
    DrawFrame();
    ExpectPixel(160, 130, kPicture, kRounding);
  }
}

}  // namespace
