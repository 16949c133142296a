// 3D objects on a real device under Wine, with the module's meshes as a document carries
// them and solid pictures: the clock at injected local times, and a butterfly held still
// in one pose; pixels read back from the back buffer.
#include "objects/mesh3d/Butterfly.h"
#include "objects/mesh3d/Clock.h"

#include "core/document/DocResManager.h"
#include "tests/support/SceneDevice.h"

#include "mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tw_test::Rgb;

constexpr UINT kSide = 480;
constexpr int kRounding = 3;
constexpr double kPi = 3.14159265358979;

const Rgb kPicture{128, 128, 128}, kDial{0, 0, 255}, kHand{255, 0, 0}, kGreen{0, 255, 0};

std::tm g_Now{};
bool FixedTime(std::tm& out) {
  out = g_Now;
  return true;
}

class ClockDevice : public tw_test::SceneDeviceTest {
protected:
  ClockDevice() : SceneDeviceTest(kSide, kSide) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    m_PreviousTime = SetClockTimeSource(&FixedTime);
    StorePicture(L"picture.png", Solid(kSide, kSide, 0xFF808080));
    // The module's resources as a document carries them: stored under the module's links.
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 70), kFixtureClockMesh, kFixtureClockMeshSize);
    StorePicture(DS_LinkKey(L"velmora.dll", 71), Solid(16, 16, 0xFF0000FF));
    StorePicture(DS_LinkKey(L"velmora.dll", 72), Solid(16, 16, 0xFFFF0000));
    StorePicture(L"green.png", Solid(16, 16, 0xFF00FF00));
    MakeLayer(L"picture.png");
  }
  void TearDown() override {
    SetClockTimeSource(m_PreviousTime);
    SceneDeviceTest::TearDown();
  }

  // A clock of side 400 centred on the target: the dial covers 40..440 on both axes.
  DS_3DObjArray& AddClock() {
    DS_ClockConstructor d;
    d.m_ClockRect.extra1.Store(240);
    d.m_ClockRect.extra2.Store(240);
    d.m_Scale.Store(400u);
    return *Add<DS_3DObjArray>(d.CreateRuntimeObject());
  }

  // The pixel r pixels from the centre along a hand at `degrees` clockwise from twelve.
  void ExpectAlong(double degrees, double r, Rgb want) {
    const double a = degrees * kPi / 180.0;
    const UINT x = UINT(std::floor(240.0 + r * std::sin(a)));
    const UINT y = UINT(std::floor(240.0 - r * std::cos(a)));
    SCOPED_TRACE(testing::Message() << degrees << " degrees, " << r << " px");
    ExpectPixel(x, y, want, kRounding);
  }

  ClockTimeSource m_PreviousTime = nullptr;
};

// Hands 4 px wide (1 % of the side): the minute hand reaches 128 px from the centre, the
// hour hand 100 px; both tails reach back past the centre (24 and 20 px).
TEST_F(ClockDevice, TheHandsStandWhereTheTimeSays) {
  const struct {
    int h, m, s;
    double hour, minute;
  } cases[] = {{3, 30, 0, 105.0, 180.0}, {10, 10, 30, 305.0, 63.0}, {12, 0, 30, 0.0, 3.0}};
  DS_3DObjArray& clock = AddClock();
  float t = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    g_Now = std::tm{};
    g_Now.tm_hour = c.h;
    g_Now.tm_min = c.m;
    g_Now.tm_sec = c.s;
    clock.UpdateFrame(t += 0.1f);
    DrawFrame();
    ExpectAlong(c.minute, 40.0, kHand);
    ExpectAlong(c.minute, 120.0, kHand);
    ExpectAlong(c.minute, 140.0, kDial);  // beyond the tip
    ExpectAlong(c.hour, 80.0, kHand);
    if (std::fabs(c.hour - c.minute) > 20.0) {
      ExpectAlong(c.hour, 112.0, kDial);
      ExpectAlong(c.minute + 180.0, 40.0, kDial);  // the tails stop short of this
    }
    ExpectAlong(c.minute + 90.0, 60.0, kDial);
    ExpectPixel(45, 45, kDial, kRounding);    // the square dial's corner
    ExpectPixel(434, 434, kDial, kRounding);
    ExpectPixel(30, 240, kPicture, kRounding);  // outside the dial
    ExpectPixel(450, 450, kPicture, kRounding);
  }
}

TEST_F(ClockDevice, ANewDialPictureIsLoadedAtOnce) {
  g_Now = std::tm{};
  g_Now.tm_hour = 3;
  DS_3DObjArray& clock = AddClock();
  clock.UpdateFrame(0.1f);
  clock.Object().m_TextureLink.SetKey(L"green.png", 1);
  DrawFrame();
  ExpectPixel(45, 45, kGreen, kRounding);
  ExpectAlong(90.0, 80.0, kHand);  // three o'clock
}

TEST_F(ClockDevice, NoInstancesDrawNothing) {
  DS_3DObjArray& clock = AddClock();
  clock.Object().m_InstanceCount.Set(0u);
  clock.UpdateFrame(0.1f);
  DrawFrame();
  ExpectPixel(45, 45, kPicture, kRounding);
  ExpectPixel(240, 300, kPicture, kRounding);
}

// ---------------------------------------------------------------------------------------
// A butterfly

class ButterflyDevice : public tw_test::SceneDeviceTest {
protected:
  ButterflyDevice() : SceneDeviceTest(320, 200) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(320, 200, 0xFF808080));
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 68), kFixtureButterflyBodyMesh, kFixtureButterflyBodyMeshSize);
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 69), kFixtureButterflyWingMesh, kFixtureButterflyWingMeshSize);
    StorePicture(DS_LinkKey(L"velmora.dll", 6), Solid(16, 16, 0xFF0000FF));
    StorePicture(L"wing.png", Solid(16, 16, 0xFFFF0000));
    MakeLayer(L"picture.png");
  }
};

// Held at (160, 100), heading 0, speed 50, no bank, wings raised 45 degrees, and no time
// passing. The body (56 long, 4.3 thick, along z) is bobbed 3 down, its nose raised by the
// tilt (10) and the slow flight (7.5), halved and turned along +x: a spindle about 28 px
// long through (159.55, 98.57) rising 0.31 px per px to the right, about 4 px thick. The
// wings draw over it from their root at that centre, so the body shows left of it, above
// the hind wings' edge: at x 155.5 the axis is at y 99.84 and the wings begin at 100.6.
// A wing point 35 units out at 40 degrees toward the head,
// (26.81, 0, 22.50), turned 45 degrees about the body's axis, bobbed 3 down, tilted 17.5
// degrees in two steps, halved and turned, lands at (173.1, 104.2); the mirrored wing lands
// on the same pixel (the mirror only changes its depth).
TEST_F(ButterflyDevice, TheBodyAndWingsAreDrawnInThePoseTheControllerGives) {
  DS_ButterflyConstructor d;
  d.m_TextureLink.StoreKey(L"wing.png", 1);
  DS_3DObjArray& flock = *Add<DS_3DObjArray>(d.CreateRuntimeObject());
  ASSERT_EQ(flock.Instances().size(), 1u);
  auto* body = dynamic_cast<AC_Butterfly*>(flock.Instances().front()->animator);
  ASSERT_NE(body, nullptr);
  body->m_Position = D3DXVECTOR3(160.0f, 100.0f, 0.0f);
  body->m_Heading = MotionTrack{0.0f, 0.0f, 350.0f};
  body->m_FlapAngle = 45.0f;
  flock.UpdateFrame(0.0f);
  DrawFrame();
  const Rgb kBody{0, 0, 255}, kWing{255, 0, 0}, kGrey{128, 128, 128};
  ExpectPixel(155, 99, kBody, kRounding);
  ExpectPixel(173, 104, kWing, kRounding);
  ExpectPixel(160, 130, kGrey, kRounding);
  ExpectPixel(160, 80, kGrey, kRounding);
  ExpectPixel(120, 100, kGrey, kRounding);
  ExpectPixel(200, 100, kGrey, kRounding);
}

}  // namespace
