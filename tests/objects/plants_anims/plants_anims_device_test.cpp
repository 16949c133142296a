// Plants, the static animation and the sprite generators on a real device under Wine: the
// quads they write, and pixels read back where they draw through the effects that
// documents carry (the plant's sway, the plain sprites) and the module's static-animation
// effect, worked out by hand from those effects' formulas.
#include "PlantsAnimsTestSupport.h"

#include "core/document/DocResManager.h"
#include "core/render/Device.h"
#include "tests/support/SceneDevice.h"

#include "plants_anims_fixtures.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 320, kH = 200;
const Rgb kPicture{64, 128, 192};
const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255};
constexpr int kTolerance = 3;

// The plant's quad: x 100..200, y 40..140.
const D3DXVECTOR3 kCorners[4] = {D3DXVECTOR3(100.0f, 40.0f, 0.0f), D3DXVECTOR3(100.0f, 140.0f, 0.0f),
                                 D3DXVECTOR3(200.0f, 40.0f, 0.0f), D3DXVECTOR3(200.0f, 140.0f, 0.0f)};

class PlantsAnimsDevice : public tw_test::SceneDeviceTest {
protected:
  PlantsAnimsDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF4080C0));
    // Red on the left half, blue on the right.
    StorePicture(L"halves.png", MakeTexture(64, 64, [](UINT x, UINT) { return x < 32 ? 0xFFFF0000 : 0xFF0000FF; }));
    StorePicture(L"white.png", Solid(8, 8, 0xFFFFFFFF));
    StoreEffectSource(DS_LinkKey(L"plant.fx", 1), kFixturePlantEffect, kFixturePlantEffectSize);
    StoreEffectSource(DS_LinkKey(L"sprites.fx", 1), kFixtureSpritesEffect, kFixtureSpritesEffectSize);
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 116), kFixtureStaticAnimationEffect,
                      kFixtureStaticAnimationEffectSize);
    MakeLayer(L"picture.png");
  }

  template <class G>
  G& AddGenerator(G& description) {
    return *static_cast<G*>(Add<DS_ParticlesObj>(description.CreateRuntimeObject())->Generator());
  }
  DS_ParticlesObj& Object(size_t i) { return *static_cast<DS_ParticlesObj*>(m_Objects[i].get()); }

  static void Place(DS_SingleRectGN& d) {
    for (int i = 0; i < 4; ++i) d.m_Rect.corners[i].Store(kCorners[i]);
  }
};

// Blended over the picture by alpha a: c a + picture (1 - a).
Rgb Over(Rgb c, double a) {
  auto mix = [a](int s, int d) { return int(std::lround(s * a + d * (1.0 - a))); };
  return Rgb{mix(c.r, kPicture.r), mix(c.g, kPicture.g), mix(c.b, kPicture.b)};
}

TEST_F(PlantsAnimsDevice, AStillPlantShowsItsPictureOnItsCorners) {
  DS_Plant d;
  Place(d);
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"halves.png", 1);
  d.m_EffectLink.StoreKey(L"plant.fx", 1);
  DS_Plant& g = AddGenerator(d);
  ASSERT_NE(g.m_Effect.Get(), nullptr) << "the sway effect did not load";
  Object(0).UpdateFrame(0.0f);
  DrawFrame();
  // u = (x + 0.5 - 100) / 100: the halves meet at x 150.
  ExpectPixel(110, 50, kRed, kTolerance);
  ExpectPixel(140, 130, kRed, kTolerance);
  ExpectPixel(160, 50, kBlue, kTolerance);
  ExpectPixel(195, 135, kBlue, kTolerance);
  for (auto [x, y] : {std::pair{95u, 90u}, {205u, 90u}, {150u, 35u}, {150u, 145u}}) ExpectPixel(x, y, kPicture, 0);
}

TEST_F(PlantsAnimsDevice, TheWindLeansThePictureMoreTheHigherItIs) {
  // Sway clock 0.02 per second: one step of 0.2 s gives "Time" 0.004; frequency 392.7:
  // F T = pi / 2, sin 1. "WMagnitude" 0.2: a pixel at (u, v) reads u + 0.2 (1 - v).
  DS_Plant d;
  Place(d);
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"halves.png", 1);
  d.m_EffectLink.StoreKey(L"plant.fx", 1);
  d.m_SwaySpeed.Set(1u);
  d.m_Frequency.Set(3927u);
  d.m_WMagnitude.Set(100u);
  DS_Plant& g = AddGenerator(d);
  ASSERT_NE(g.m_Effect.Get(), nullptr);
  Object(0).UpdateFrame(0.0f);
  Object(0).UpdateFrame(0.2f);
  ASSERT_NEAR(g.m_SwaySpeed.Time(), 0.004f, 1e-6f);
  DrawFrame();
  // (140, 50): u 0.405, v 0.105 reads 0.584, the blue half; (140, 130): v 0.905 reads
  // 0.424, still red; (115, 45): 0.155 + 0.189, red.
  ExpectPixel(140, 50, kBlue, kTolerance);
  ExpectPixel(140, 130, kRed, kTolerance);
  ExpectPixel(115, 45, kRed, kTolerance);
  ExpectPixel(160, 130, kBlue, kTolerance);
  ExpectPixel(150, 150, kPicture, 0);
}

TEST_F(PlantsAnimsDevice, TheStaticAnimationShowsItsCurrentFrameInColourOne) {
  // Two frames, red then green, each for 0.1 s of play time.
  StorePicture(DS_LinkKey(L"frames.png", 1), Solid(8, 8, 0xFFFF0000));
  StorePicture(DS_LinkKey(L"frames.png", 1), Solid(8, 8, 0xFF00FF00));
  g_DocResManager->Tables().textureSets[DS_LinkKey(L"frames.png", 1)].delays = {0.1f, 0.1f};
  DS_StaticAnimation d;
  Place(d);
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"frames.png", 1);
  d.m_PlaySpeed.Set(100u);
  d.m_Color1 = MediaColor(0xFFFFFFul, 50);  // alpha byte 127
  DS_StaticAnimation& g = AddGenerator(d);
  ASSERT_NE(g.m_Effect.Get(), nullptr) << "the module's effect 116 did not load";
  ASSERT_EQ(g.m_Frames.size(), 1u);

  Object(0).UpdateFrame(0.0f);
  DrawFrame();
  const double a = 127.0 / 255.0;
  ExpectPixel(150, 90, Over(kRed, a), kTolerance);
  Object(0).UpdateFrame(0.2f);  // 0.2 s of play time: the second frame
  EXPECT_EQ(g.m_Frames[0].frame, 1);
  DrawFrame();
  ExpectPixel(150, 90, Over(kGreen, a), kTolerance);
  ExpectPixel(105, 45, Over(kGreen, a), kTolerance);
  ExpectPixel(90, 90, kPicture, 0);
}

TEST_F(PlantsAnimsDevice, APathSpriteWalksAndIsDrawnWhereItIs) {
  // 16 x 16 (scale 2 of the 8 x 8 picture), 150 px/s: one step of 0.2 s walks 30 px.
  DS_PathAnimtion d;
  d.m_PathPoints = {D3DXVECTOR3(40.0f, 100.0f, 0.0f), D3DXVECTOR3(280.0f, 100.0f, 0.0f)};
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"white.png", 1);
  d.m_EffectLink.StoreKey(L"sprites.fx", 1);
  d.m_WalkSpeed.Set(50u);
  d.m_SpriteScale.Set(200u);
  d.m_Color1 = MediaColor(0x0000FFul, 0);
  DS_PathAnimtion& g = AddGenerator(d);
  ASSERT_NE(g.m_Effect.Get(), nullptr);
  Object(0).UpdateFrame(0.0f);
  Object(0).UpdateFrame(0.2f);
  EXPECT_NEAR(g.m_Current.x, 70.0f, 1e-3f);
  ASSERT_EQ(Object(0).Count(0), 1u);
  const DS_BoundsRect b = Object(0).Bounds(0)[0];
  EXPECT_NEAR(b.x, 62.0f, 1e-3f);
  EXPECT_NEAR(b.width, 16.0f, 1e-3f);
  DrawFrame();
  ExpectPixel(70, 100, kRed, kTolerance);
  ExpectPixel(63, 93, kRed, kTolerance);
  ExpectPixel(40, 100, kPicture, 0);
  ExpectPixel(80, 100, kPicture, 0);
}

TEST_F(PlantsAnimsDevice, WanderersAreDrawnWhereTheyAre) {
  DS_BrownAnimation d;
  d.m_Region.SetFromCenter(D3DXVECTOR3(160.0f, 100.0f, 0.0f), 200.0f, 120.0f);
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"white.png", 1);
  d.m_EffectLink.StoreKey(L"sprites.fx", 1);
  d.m_WandererCount.Store(2u);
  d.m_SpriteScale.Set(100u);
  d.m_Color1 = MediaColor(0xFFFFFFul, 0);
  DS_BrownAnimation& g = AddGenerator(d);
  std::srand(5);
  Object(0).UpdateFrame(0.0f);
  ASSERT_EQ(g.m_Stored.size(), 2u);
  ASSERT_EQ(Object(0).Count(0), 2u);
  DrawFrame();
  size_t slot = 0;
  for (const Particle& p : g.m_Stored) {
    const DS_BoundsRect b = Object(0).Bounds(0)[slot++];
    EXPECT_NEAR(b.x + 4.0f, p.position.x, 1e-3f);
    EXPECT_NEAR(b.width, 8.0f, 1e-3f);
    ExpectPixel(UINT(p.position.x), UINT(p.position.y), kWhite, kTolerance);
  }
}

TEST_F(PlantsAnimsDevice, WithoutAnEffectAWandererIsBlendedThroughTheFixedPipeline) {
  // The fixed pipeline multiplies the picture by the vertex colour and blends by their
  // alpha: a yellow picture under a magenta colour 1 at transparency 50 (alpha byte 127)
  // is red at 127/255 over the picture.
  StorePicture(L"yellow.png", Solid(8, 8, 0xFFFFFF00));
  DS_BrownAnimation d;
  // Born within 2 px of (160, 100) and not wandering (scale 0): a 32 x 32 sprite (scale 4
  // of the 8 x 8 picture) that covers x and y 146 .. 174 and 86 .. 114 wherever it is born.
  d.m_Region.SetFromCenter(D3DXVECTOR3(160.0f, 100.0f, 0.0f), 4.0f, 4.0f);
  d.m_Images.resize(1);
  d.m_Images[0].StoreKey(L"yellow.png", 1);
  d.m_WandererCount.Store(1u);
  d.m_SpriteScale.Set(400u);
  d.m_WanderScale.Set(0u);
  d.m_Color1 = MediaColor(0xFF00FFul, 50);
  DS_BrownAnimation& g = AddGenerator(d);
  ASSERT_EQ(g.m_Effect.Get(), nullptr);
  Object(0).UpdateFrame(0.0f);
  Object(0).UpdateFrame(0.2f);
  ASSERT_EQ(Object(0).Count(0), 1u);
  DrawFrame();
  const Rgb blended = Over(kRed, 127.0 / 255.0);
  for (auto [x, y] : {std::pair{160u, 100u}, {147u, 87u}, {173u, 113u}}) ExpectPixel(x, y, blended, kTolerance);
  for (auto [x, y] : {std::pair{140u, 100u}, {180u, 100u}, {160u, 80u}, {160u, 120u}}) ExpectPixel(x, y, kPicture, 0);
}

TEST_F(PlantsAnimsDevice, APlantWithoutItsEffectOrASpriteWithoutItsPictureDrawsNothing) {
  DS_PathAnimtion path;
  path.m_PathPoints = {D3DXVECTOR3(40.0f, 100.0f, 0.0f), D3DXVECTOR3(280.0f, 100.0f, 0.0f)};
  path.m_SpriteScale.Set(200u);
  path.m_EffectLink.StoreKey(L"sprites.fx", 1);  // no images
  AddGenerator(path);
  DS_Plant plant;
  Place(plant);
  plant.m_Images.resize(1);
  plant.m_Images[0].StoreKey(L"halves.png", 1);  // no effect
  AddGenerator(plant);
  for (size_t i = 0; i < 2; ++i) Object(i).UpdateFrame(0.0f);
  DrawFrame();
  ExpectPixel(40, 100, kPicture, 0);
  ExpectPixel(150, 90, kPicture, 0);
}

}  // namespace
