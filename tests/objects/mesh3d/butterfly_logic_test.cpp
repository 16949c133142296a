// Butterflies without a device: records read from document-builder bytes, the motion
// tracks, the random draws of a new butterfly, and its flight rules at the rectangle's
// edges, in turns and in its decisions. Expected values are worked out by hand from the
// classes' rules with the C runtime's rand model.
#include "objects/mesh3d/Butterfly.h"

#include "core/render/StageView.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"

#include "mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using tw_test::RecordReadResult;

// ---------------------------------------------------------------------------------------
// Records

TEST(ButterflyRecords, EveryVersionReadsEveryField) {
  const struct {
    tw_test::Fixture fixture;
    float wingScale;
  } cases[] = {{TW_FIXTURE(Butterfly), 1.5f}, {TW_FIXTURE(ButterflyV1), 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture.name);
    RecordReadResult r = tw_test::ReadRecord(c.fixture);
    auto* d = tw_test::As<DS_ButterflyConstructor>(r);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_EQ(d->m_BodyImage.GetKey(), DS_LinkKey(L"butterfly\\body.png", 48));
    EXPECT_EQ(d->m_BodyMesh.GetKey(), DS_LinkKey(L"butterfly\\body.x", 49));
    EXPECT_EQ(d->m_FirstValue.Get(), 30u);
    EXPECT_EQ(d->m_SecondValue.Get(), 70u);
    EXPECT_EQ(d->m_WingScale, c.wingScale);
    EXPECT_EQ(d->m_InstanceCount.Get(), 3u);
    EXPECT_EQ(d->m_Scale.Get(), 240u);
    EXPECT_EQ(d->m_TextureLink.GetKey(), DS_LinkKey(L"butterfly\\wings.png", 46));
    EXPECT_EQ(d->m_MeshLink.GetKey(), DS_LinkKey(L"butterfly\\wing.x", 47));
    EXPECT_EQ(d->m_Speed.Get(), 70u);
    EXPECT_EQ(d->Name(), L"clock");
  }
}

TEST(ButterflyRecords, WritingGivesTheBuilderBytesBack) {
  const tw_test::Fixture cases[] = {TW_FIXTURE(Butterfly), TW_FIXTURE(ButterflyDefaults)};
  for (const tw_test::Fixture& f : cases) {
    SCOPED_TRACE(f.name);
    RecordReadResult r = tw_test::ReadRecord(f);
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(tw_test::Written(*r.object), tw_test::Bytes(f));
  }
}

TEST(ButterflyRecords, ANewButterflyHasTheModuleDefaults) {
  DS_ButterflyConstructor d;
  EXPECT_EQ(d.m_BodyImage.GetKey(), DS_LinkKey(L"velmora.dll", 6));
  EXPECT_EQ(d.m_BodyMesh.GetKey(), DS_LinkKey(L"velmora.dll", 68));
  EXPECT_EQ(d.m_MeshLink.GetKey(), DS_LinkKey(L"velmora.dll", 69));
  EXPECT_EQ(d.m_TextureLink.Path(), L"");
  EXPECT_EQ(d.m_Scale.Get(), 100u);
  EXPECT_TRUE(d.m_ViewFlag);
  EXPECT_EQ(d.m_WingScale, 1.0f);
  EXPECT_EQ(d.QueryFlag(), 0);
}

// ---------------------------------------------------------------------------------------
// Swarms

// Each butterfly draws its place and then its heading as it is made, oldest first, so a
// document shows the same swarm only when no butterfly is dropped. Counts beyond any swarm
// an author makes are damaged ones and get 4,096 butterflies.
TEST(Swarms, EveryButterflyIsMadeWithItsDrawsUpToTheBound) {
  g_ScreenLayout.pictureWidth = 320;
  g_ScreenLayout.pictureHeight = 200;
  const struct {
    unsigned stored;
    size_t kept;
  } cases[] = {{300u, 300}, {4096u, 4096}, {4097u, 4096}, {4000000000u, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    DS_ButterflyConstructor d;
    d.m_InstanceCount.Store(c.stored);
    std::srand(11);
    std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
    const auto& swarm = static_cast<DS_3DObjArray&>(*object);
    ASSERT_EQ(swarm.Instances().size(), c.kept);
    tw_test::CrtRand model{11};
    size_t i = 0;
    for (const DS_Frame* root : swarm.Instances()) {
      const auto* body = dynamic_cast<const AC_Butterfly*>(root->animator);
      ASSERT_NE(body, nullptr);
      const float x = model.Unit() * 320.0f, y = model.Unit() * 200.0f, h = model.Unit() * 360.0f;
      if (std::fabs(body->m_Position.x - x) > 1e-3f || std::fabs(body->m_Position.y - y) > 1e-3f ||
          std::fabs(body->m_Heading.value - h) > 1e-3f) {
        ADD_FAILURE() << "butterfly " << i << " at (" << body->m_Position.x << ", " << body->m_Position.y
                      << ") heading " << body->m_Heading.value << ", want (" << x << ", " << y << ") heading " << h;
        break;
      }
      ++i;
    }
    EXPECT_EQ(std::rand(), model.Next());  // no draw lost, none added
    EXPECT_EQ(swarm.Parts()[0].frames.size(), c.kept);
    EXPECT_EQ(swarm.Parts()[1].frames.size(), 2 * c.kept);
  }
  g_ScreenLayout.pictureWidth = g_ScreenLayout.pictureHeight = 0;
}

// A count raised while the swarm flies joins new butterflies at the end, up to the bound.
TEST(Swarms, ARaisedCountGrowsTheSwarmToTheBound) {
  DS_ButterflyConstructor d;
  d.m_InstanceCount.Store(300u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& swarm = static_cast<DS_3DObjArray&>(*object);
  const DS_Frame* oldest = swarm.Instances().front();
  swarm.Object().m_InstanceCount.Set(0xFFFFFFFFu);
  EXPECT_EQ(swarm.Instances().size(), 4096u);
  EXPECT_EQ(swarm.Instances().front(), oldest);
}

// ---------------------------------------------------------------------------------------
// Motion tracks

TEST(MotionTracks, StepStopsAtTheTargetAndSetTargetPointsTheRateAtIt) {
  const struct {
    MotionTrack start;
    float dt;
    float value;
  } steps[] = {
      {{0.0f, 10.0f, 50.0f}, 0.1f, 5.0f},
      {{8.0f, 10.0f, 50.0f}, 0.1f, 10.0f},   // would pass the target
      {{10.0f, 0.0f, -50.0f}, 0.1f, 5.0f},
      {{2.0f, 0.0f, -50.0f}, 0.1f, 0.0f},
      {{10.0f, 10.0f, 50.0f}, 0.1f, 10.0f},  // at the target it stays
      {{0.0f, 10.0f, -50.0f}, 0.1f, 10.0f},  // a rate pointing away lands on the target
  };
  for (const auto& s : steps) {
    MotionTrack t = s.start;
    t.Step(s.dt);
    EXPECT_FLOAT_EQ(t.value, s.value);
  }
  const struct {
    MotionTrack start;
    float target, rate;
    float wantRate;
  } targets[] = {
      {{50.0f, 50.0f, 250.0f}, 100.0f, 0.0f, 250.0f},  // 0 keeps the magnitude
      {{50.0f, 50.0f, 250.0f}, -190.0f, 0.0f, -250.0f},
      {{90.0f, 90.0f, 350.0f}, 0.0f, 350.0f, -350.0f},
      {{-90.0f, 0.0f, -20.0f}, 0.0f, 0.0f, 20.0f},
      {{5.0f, 5.0f, 30.0f}, 5.0f, 0.0f, -30.0f},  // not above the value: negative
  };
  for (const auto& c : targets) {
    MotionTrack t = c.start;
    t.SetTarget(c.target, c.rate);
    EXPECT_FLOAT_EQ(t.target, c.target);
    EXPECT_FLOAT_EQ(t.rate, c.wantRate);
    EXPECT_FLOAT_EQ(t.value, c.start.value);
  }
}

// ---------------------------------------------------------------------------------------
// Flight

class Flight : public testing::Test {
protected:
  void SetUp() override {
    g_ScreenLayout.pictureWidth = 320;
    g_ScreenLayout.pictureHeight = 200;
    std::srand(7);
    m_Root = m_Description.CreateInstance();
    m_Body = dynamic_cast<AC_Butterfly*>(m_Root->animator);
  }
  void TearDown() override {
    DeleteFrameTree(m_Root);
    g_ScreenLayout.pictureWidth = g_ScreenLayout.pictureHeight = 0;
  }
  // One frame at time-line time t (speed 50: the frame step is the time step).
  void Frame(float t) {
    m_Description.UpdateTiming(t);
    m_Root->UpdateTransform(nullptr);
  }

  DS_ButterflyConstructor m_Description;
  DS_Frame* m_Root = nullptr;
  AC_Butterfly* m_Body = nullptr;
};

TEST_F(Flight, ANewButterflyDrawsItsPlaceThenItsHeading) {
  ASSERT_NE(m_Body, nullptr);
  tw_test::CrtRand model{7};
  const float x = model.Unit() * 320.0f;
  const float y = model.Unit() * 200.0f;
  const float h = model.Unit() * 360.0f;
  EXPECT_FLOAT_EQ(m_Body->m_Position.x, x);
  EXPECT_FLOAT_EQ(m_Body->m_Position.y, y);
  EXPECT_FLOAT_EQ(m_Body->m_Heading.value, h);
  EXPECT_FLOAT_EQ(m_Body->m_Heading.target, h);
  EXPECT_EQ(std::rand(), model.Next());
  ASSERT_EQ(m_Root->children.size(), 2u);
  EXPECT_EQ(m_Root->children.front()->animator, m_Body->m_Wing1);
  EXPECT_EQ(m_Root->children.back()->animator, m_Body->m_Wing2);
}

TEST_F(Flight, LeftOfTheRectangleItTurnsBackAndSpeedsUp) {
  m_Description.m_NormLeft = 0.5f;  // 160 px
  m_Body->m_Position = D3DXVECTOR3(10.0f, 100.0f, 0.0f);
  m_Body->m_Heading = MotionTrack{90.0f, 90.0f, 350.0f};
  Frame(0.05f);
  EXPECT_FLOAT_EQ(m_Body->m_Heading.target, 0.0f);
  EXPECT_FLOAT_EQ(m_Body->m_Heading.rate, -350.0f);
  EXPECT_FLOAT_EQ(m_Body->m_Speed.target, 300.0f);
  EXPECT_FLOAT_EQ(m_Body->m_Speed.rate, 350.0f);
  // Heading 90: forward (50, 0, 0) turned about y points along -z, so only the vertical
  // speed moves it on the picture: 50 px/s x 0.05 s down.
  EXPECT_NEAR(m_Body->m_Position.x, 10.0f, 1e-4f);
  EXPECT_NEAR(m_Body->m_Position.y, 102.5f, 1e-4f);
}

TEST_F(Flight, ItBanksOnlyWhenTheHeadingIsMoreThanFiveDegreesOff) {
  const struct {
    float value, target;
    float bankTarget, bankValue;
  } cases[] = {
      {10.0f, 5.0f, 0.0f, 0.0f},     // exactly 5: no bank
      {0.0f, 5.0f, 0.0f, 0.0f},
      {10.5f, 5.0f, -25.0f, -2.5f},  // 50 degrees/s x 0.05 s
      {0.0f, 5.5f, 25.0f, 2.5f},
  };
  float t = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " toward " << c.target);
    m_Body->m_Position = D3DXVECTOR3(160.0f, 100.0f, 0.0f);
    m_Body->m_Heading = MotionTrack{c.value, c.target, 350.0f};
    m_Body->m_Bank = MotionTrack{0.0f, 0.0f, 50.0f};
    m_Body->m_LastDecision = t;
    Frame(t += 0.05f);
    EXPECT_FLOAT_EQ(m_Body->m_Bank.target, c.bankTarget);
    EXPECT_NEAR(m_Body->m_Bank.value, c.bankValue, 1e-5f);
  }
}

TEST_F(Flight, DecisionsComeAtMostEveryQuarterSecond) {
  float last = m_Body->m_LastDecision;
  int decisions = 0;
  for (int i = 1; i <= 40; ++i) {
    Frame(0.1f * float(i));
    if (m_Body->m_LastDecision != last) {
      EXPECT_GT(m_Body->m_LastDecision - last, 0.25f);
      last = m_Body->m_LastDecision;
      ++decisions;
    }
  }
  EXPECT_GT(decisions, 0);
  EXPECT_LE(decisions, 14);  // 4 s of object time
}

TEST_F(Flight, FlatWingsWindNeitherWay) {
  Frame(0.0f);  // no time passes: the flap angle stays 0
  EXPECT_EQ(m_Body->m_FlapAngle, 0.0f);
  EXPECT_FALSE(m_Body->m_Wing1->m_Winding);
  EXPECT_FALSE(m_Body->m_Wing2->m_Winding);
  EXPECT_EQ(m_Root->children.front()->winding, 0);
  EXPECT_EQ(m_Root->children.back()->winding, 0);
  // 0.05 s x 7 x 100 degrees: the first wing up, the second (mirrored) down.
  Frame(0.05f);
  EXPECT_NEAR(m_Body->m_FlapAngle, 35.0f, 1e-4f);
  EXPECT_EQ(m_Root->children.front()->winding, 1);
  EXPECT_EQ(m_Root->children.back()->winding, 0);
}

TEST_F(Flight, ItFlapsBetweenItsLimitsAndItsBodyBobsWithTheBeat) {
  // Flying straight and level at speed 150, with no decision due: only the beat changes.
  m_Body->m_Position = D3DXVECTOR3(100.0f, 100.0f, 0.0f);
  m_Body->m_Heading = MotionTrack{0.0f, 0.0f, 350.0f};
  m_Body->m_Speed = MotionTrack{150.0f, 150.0f, 350.0f};
  m_Body->m_Vertical = MotionTrack{0.0f, 0.0f, 250.0f};
  m_Body->m_LastDecision = 1.0e6f;
  // Each 0.05 s frame moves the wings by 0.35 x the rate: up at 100 until past 55, then
  // down at -160 until past -55, then up again.
  const float angles[] = {35.0f, 70.0f, 14.0f, -42.0f, -98.0f, -63.0f, -28.0f, 7.0f, 42.0f, 77.0f};
  const float pi = 3.1415927f;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k + 1);
    Frame(0.05f * float(k + 1));
    const float a = angles[k];
    EXPECT_NEAR(m_Body->m_FlapAngle, a, 1e-3f);
    // Wing 1 turned by the angle about z; wing 2 the same, mirrored in x.
    const float c = std::cos(a * pi / 180.0f), s = std::sin(a * pi / 180.0f);
    EXPECT_NEAR(m_Body->m_Wing1->m_Matrix._11, c, 1e-4f);
    EXPECT_NEAR(m_Body->m_Wing1->m_Matrix._12, s, 1e-4f);
    EXPECT_NEAR(m_Body->m_Wing2->m_Matrix._11, -c, 1e-4f);
    EXPECT_NEAR(m_Body->m_Wing2->m_Matrix._12, s, 1e-4f);
    EXPECT_EQ(m_Body->m_Wing1->m_Winding, a > 0.0f);
    EXPECT_EQ(m_Body->m_Wing2->m_Winding, a < 0.0f);
    // The bob (0, -3a/45, 0) goes through the 10 degree tilt, the half-size body and its
    // quarter turn about y before the body's place: 0.5 x (sin 10, cos 10) of it lands on
    // the picture's x and y.
    const float bob = a * -3.0f / 45.0f;
    EXPECT_NEAR(m_Root->world._41 - m_Body->m_Position.x, 0.5f * std::sin(10.0f * pi / 180.0f) * bob, 1e-3f);
    EXPECT_NEAR(m_Root->world._42 - m_Body->m_Position.y, 0.5f * std::cos(10.0f * pi / 180.0f) * bob, 1e-3f);
  }
  EXPECT_FLOAT_EQ(m_Body->m_FlapRate, -160.0f);
  EXPECT_NEAR(m_Body->m_Position.x, 100.0f + 10 * 150.0f * 0.05f, 1e-3f);
}

}  // namespace
