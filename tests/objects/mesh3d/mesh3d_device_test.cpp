// The clock on a real device under Wine: the module's clock mesh as a document carries it,
// a solid dial and solid hands, drawn through the layer at injected local times, pixels
// read back from the back buffer.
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

}  // namespace
