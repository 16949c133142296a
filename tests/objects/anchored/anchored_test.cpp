// Grass, stat-obj, flower and discharge: placement, bounds, sway and frame choice,
// worked out by hand from the rules and the C runtime's rand sequence.
#include "objects/sprites/Anchored.h"

#include "AnchoredTestSupport.h"
#include "objects/sprites/SpriteObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

using namespace anchored_test;

namespace {

// The grass's default sway of 3 degrees as a tangent: the tests compare the up axis's x, which
// holds the lean's tangent, with it.
const double kTan3 = std::tan(3.0 * kPi / 180.0);     // 0.0524078
// The flower's default sway of 1.5 degrees as a tangent; times the 50-unit height of a placed
// flower it gives the top's move, about 1.309.
const double kTan1_5 = std::tan(1.5 * kPi / 180.0);   // 0.0261859

// ---------------------------------------------------------------------------------------
// Grass

TEST(Grass, ConstructorSlowsTheClockWithTheTimeLine) {
  // A fresh grass description lets its time line fade the clock, not the colour, and leans by at
  // most 3 degrees.
  DS_GrassConstructor d;
  EXPECT_EQ(d.TimeLine().m_FadeTarget.Get(), DS_TimeLineControl::kFadeClock);
  EXPECT_EQ(d.m_Sway, 3.0f);
}

// Init takes three rand draws in this order: the x between the edges, the sway offset in 0 to pi /
// 2, then the low bit of the third for the mirror.
TEST(Grass, InitSpriteStandsTheBladeOnTheBottomEdge) {
  PictureSize picture(800, 600);
  // The third draw picks the mirror: 6334 after srand(1) is even, 12255 after srand(5) odd.
  for (unsigned seed : {1u, 5u}) {
    SCOPED_TRACE(seed);
    DS_GrassConstructor d;
    // The blade's centre stands half its height above the bottom edge: 300 - 40 = 260.
    SetEdges(d, 0.25f, 0.75f, 0.1f, 0.5f);  // x 200..600, bottom 300
    DS_SpriteState s = PlainSprite();
    s.halfWidth = 10.0f;
    s.halfHeight = 40.0f;
    // The model replays the draws the sprite should take, so the expected x, offset and mirror
    // come from the same sequence as the real call.
    tw_test::CrtRand model = Seed(seed);
    d.InitSprite(s);
    const float x = 200.0f + model.Unit() * 400.0f;
    const float offset = model.Unit() * 1.5707964f;
    const float mirror = (model.Next() & 1) ? -1.0f : 1.0f;
    ExpectInStep(model);
    EXPECT_EQ(mirror, seed == 1 ? 1.0f : -1.0f);
    EXPECT_FLOAT_EQ(s.position.x, x);
    EXPECT_FLOAT_EQ(s.position.y, 260.0f);
    EXPECT_FLOAT_EQ(DS_GrassConstructor::RootX(s), x);
    EXPECT_FLOAT_EQ(DS_GrassConstructor::SwayOffset(s), offset);
    EXPECT_EQ(s.rightAxis, D3DXVECTOR3(mirror, 0.0f, 0.0f));
    // The half size is the one Init set.
    EXPECT_EQ(s.halfWidth, 10.0f);
    EXPECT_EQ(s.halfHeight, 40.0f);
  }
}

// One sway check: the object time, the blade's sway offset and its x on the picture.
struct SwayCase {
  float time, offset, x;
};

// The lean is tan(sway x sin(time + offset + x / width x 2 pi)) and the blade swings about its
// root, so x = root - lean x half height. Each root sits 1 to the right of the old x to show that
// x is rebuilt from the root.
TEST(Grass, BladeLeansByTheSineOfTheWaveAboutItsRoot) {
  PictureSize picture(800, 600);
  const SwayCase cases[] = {
      {0.0f, 1.5707964f, 0.0f},  // sine 1: the full 3 degrees, x = -50 x tan 3 = -2.6204
      {0.0f, 0.0f, 0.0f},        // sine 0: upright
      {1.0f, 0.5f, 200.0f},      // sin(1.5 + pi / 2) = 0.0707
      {2.0f, 0.25f, 600.0f},     // sin(2.25 + 3 pi / 2) = -0.628
  };
  for (const SwayCase& c : cases) {
    SCOPED_TRACE(c.x);
    DS_GrassConstructor d;
    SetTiming(d, 0.1f, c.time);
    DS_SpriteState s = PlainSprite();
    s.halfHeight = 50.0f;
    s.position.x = c.x;
    DS_GrassConstructor::RootX(s) = c.x + 1.0f;
    DS_GrassConstructor::SwayOffset(s) = c.offset;
    tw_test::CrtRand model = Seed(1);
    // An update takes no rand draw: the sequence still matches a fresh model.
    d.UpdateSprite(s);
    ExpectInStep(model);
    const double sine = std::sin(double(c.time) + c.offset + c.x / 800.0 * 2.0 * kPi);
    const double lean = std::tan(sine * 3.0 * kPi / 180.0);
    EXPECT_NEAR(s.upAxis.x, lean, 2e-6);
    EXPECT_EQ(s.upAxis.y, 1.0f);
    EXPECT_NEAR(s.position.x, c.x + 1.0f - lean * 50.0, 1e-4);
  }
  // The first case by hand.
  DS_GrassConstructor d;
  SetTiming(d, 0.1f, 0.0f);
  DS_SpriteState s = PlainSprite();
  s.halfHeight = 50.0f;
  s.position.x = 0.0f;
  DS_GrassConstructor::RootX(s) = 0.0f;
  DS_GrassConstructor::SwayOffset(s) = 1.5707964f;
  d.UpdateSprite(s);
  EXPECT_NEAR(s.upAxis.x, 0.0524078f, 1e-6f);
  EXPECT_NEAR(s.position.x, -2.62039f, 1e-4f);
}

// 1000 frames of 0.01 s span 10 s, more than one period of 2 pi s, so the lean must come within
// 0.1 % of tan 3 and never pass it.
TEST(Grass, LeanStaysWithinTheSwayAndReachesIt) {
  PictureSize picture(800, 600);
  DS_GrassConstructor d;  // sway 3
  DS_SpriteState s = PlainSprite();
  s.halfHeight = 50.0f;
  s.position.x = 123.0f;
  DS_GrassConstructor::RootX(s) = 123.0f;
  double largest = 0.0;
  for (int i = 0; i < 1000; ++i) {
    SetTiming(d, 0.01f, i * 0.01f);
    d.UpdateSprite(s);
    largest = std::max(largest, std::fabs(double(s.upAxis.x)));
    ASSERT_LE(std::fabs(s.upAxis.x), kTan3 + 1e-6) << i;
  }
  EXPECT_GT(largest, kTan3 * 0.999);
}

// Blades 800 apart, one picture width, differ by 2 pi in the wave and lean alike; the one at 500
// is pi away, so its sine and lean take the opposite sign.
TEST(Grass, WaveRepeatsOnceAcrossThePicture) {
  PictureSize picture(800, 600);
  DS_GrassConstructor d;
  DS_SpriteState a = PlainSprite();
  DS_SpriteState b = PlainSprite();
  a.halfHeight = b.halfHeight = 50.0f;
  a.position.x = DS_GrassConstructor::RootX(a) = 100.0f;
  b.position.x = DS_GrassConstructor::RootX(b) = 900.0f;
  DS_GrassConstructor::SwayOffset(a) = DS_GrassConstructor::SwayOffset(b) = 0.3f;
  DS_SpriteState half = a;  // half a picture away sways against them
  half.position.x = DS_GrassConstructor::RootX(half) = 500.0f;
  for (int i = 0; i < 50; ++i) {
    SetTiming(d, 0.1f, i * 0.13f);
    d.UpdateSprite(a);
    d.UpdateSprite(b);
    d.UpdateSprite(half);
    EXPECT_NEAR(a.upAxis.x, b.upAxis.x, 1e-5f) << i;
    EXPECT_NEAR(a.upAxis.x, -half.upAxis.x, 5e-3f) << i;
  }
}

// Sways at or past 90 degrees, huge, infinite or NaN, with and without a picture width; the second
// update reads what the first left in the sprite.
TEST(Grass, SwayReachingNinetyDegreesStaysFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (UINT width : {800u, 0u}) {
    PictureSize picture(width, 600);
    for (float sway : {90.0f, -90.0f, 135.0f, 180.0f, 1e30f, inf, nan}) {
      for (float offset : {1.5707964f, -1.5707964f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "width " << width << " sway " << sway << " offset " << offset);
        DS_GrassConstructor d;
        d.m_Sway = sway;
        SetTiming(d, 0.1f, 0.0f);
        DS_SpriteState s = PlainSprite();
        s.halfHeight = 50.0f;
        DS_GrassConstructor::SwayOffset(s) = offset;
        d.UpdateSprite(s);
        d.UpdateSprite(s);
        EXPECT_TRUE(std::isfinite(s.upAxis.x));
        EXPECT_TRUE(std::isfinite(s.position.x));
        // Held within 89 degrees: tan 89 = 57.29.
        EXPECT_LE(std::fabs(s.upAxis.x), 57.3f);
      }
    }
  }
}

// A zero picture width drops the wave's term: offset pi / 2 gives sine 1, lean tan 3 and x = 30 -
// 2.6204.
TEST(Grass, WithoutAPictureWidthBladesSwayWithoutTheWave) {
  PictureSize picture(0, 600);
  DS_GrassConstructor d;
  SetTiming(d, 0.1f, 0.0f);
  DS_SpriteState s = PlainSprite();
  s.halfHeight = 50.0f;
  s.position.x = DS_GrassConstructor::RootX(s) = 30.0f;
  DS_GrassConstructor::SwayOffset(s) = 1.5707964f;  // sine 1 without the wave's term
  d.UpdateSprite(s);
  EXPECT_NEAR(s.upAxis.x, kTan3, 1e-6);
  EXPECT_NEAR(s.position.x, 30.0 - kTan3 * 50.0, 1e-4);
}

// SwayLean turns degrees into the tangent of the lean; 90 and -90 are held at 89 degrees, tan 89 =
// 57.29.
TEST(SwayLean, TangentOfTheLeanHeldShortOfNinety) {
  EXPECT_NEAR(SwayLean(0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(SwayLean(3.0f), 0.0524078f, 1e-6f);
  EXPECT_NEAR(SwayLean(-1.5f), -0.0261859f, 1e-6f);
  EXPECT_NEAR(SwayLean(90.0f), 57.29f, 0.01f);
  EXPECT_NEAR(SwayLean(-90.0f), -57.29f, 0.01f);
}

struct FadeCase {
  int fadeTarget;
  D3DCOLOR expected;
};

// With the time line's alpha halved, only the colour-and-alpha fade dims: alpha 0x80 becomes 0x40
// and red, green and blue stay. Grass and flower share the rule through DS_BaseSpriteProp.
TEST(Grass, TimeLineDimsOnlyWhenItFadesTheColour) {
  const FadeCase cases[] = {{DS_TimeLineControl::kFadeNone, 0x80336699u},
                            {DS_TimeLineControl::kFadeColorAlpha, 0x40336699u},
                            {DS_TimeLineControl::kFadeClock, 0x80336699u}};
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.fadeTarget);
    DS_GrassConstructor grass;
    DS_FlowerConstructor flower;
    for (DS_BaseSpriteProp* d : {static_cast<DS_BaseSpriteProp*>(&grass), static_cast<DS_BaseSpriteProp*>(&flower)}) {
      HalveTimeLineAlpha(*d);
      d->TimeLine().m_FadeTarget.Store(c.fadeTarget);
      EXPECT_EQ(d->ApplyTimeLineAlpha(0x80336699u), c.expected);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Stat-obj

struct BoundsCase {
  // Rotation in degrees; the width is the sprite size and the height is the size times the aspect;
  // the centre; then the expected edges.
  unsigned rotation;
  float aspect;
  unsigned size;
  int cx, cy;
  int left, right, top, bottom;
};

TEST(StatObj, BoundsHoldTheTurnedPicture) {
  const BoundsCase cases[] = {
      {0, 1.0f, 100, 400, 300, 350, 450, 250, 350},
      // 200 x 100 before turning, 100 wide and 200 high after.
      {90, 0.5f, 200, 400, 300, 350, 450, 200, 400},
      {270, 0.5f, 200, 400, 300, 350, 450, 200, 400},
      {180, 1.0f, 100, 400, 300, 350, 450, 250, 350},
      // 400 -/+ 2 x 35.355, truncated.
      {45, 1.0f, 100, 400, 300, 329, 470, 229, 370},
      // Truncation is towards zero.
      {0, 1.0f, 100, 10, 20, -40, 60, -30, 70},
      // 30 degrees, 200 x 100 (half 100 x 50): R = (cos 30, -sin 30) = (0.8660, -0.5),
      // U = (sin 30, cos 30) = (0.5, 0.8660). Half extents: x 86.603 + 25 = 111.603,
      // y 43.301 + 50 = 93.301; 400 -/+ 111.603 and 300 -/+ 93.301, truncated.
      {30, 0.5f, 200, 400, 300, 288, 511, 206, 393},
      // 100 x 200 (half 50 x 100): x 43.301 + 50 = 93.301, y 86.603 + 25 = 111.603.
      {30, 2.0f, 200, 400, 300, 306, 493, 188, 411},
      // 150 degrees: R = (-0.8660, -0.5), U = (0.5, -0.8660); the same box as 30.
      {150, 0.5f, 200, 400, 300, 288, 511, 206, 393},
      // 30 degrees near the corner: 50 - 111.603 = -61.603 and 20 - 93.301 = -73.301
      // truncate towards zero; 161.603 and 113.301 down.
      {30, 0.5f, 200, 50, 20, -61, 161, -73, 113},
  };
  // Each case places the sprite at the stored centre and rebuilds the edges from the turned
  // picture's half extents around it.
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " centre " << c.cx << "," << c.cy);
    DS_StatObjConstructor d;
    d.m_Rotation.Store(c.rotation);
    d.m_SpriteSize.Store(c.size);
    d.m_Bounds.extra1.Store(c.cx);
    d.m_Bounds.extra2.Store(c.cy);
    DS_SpriteState s = PlainSprite();
    s.aspect = c.aspect;
    tw_test::CrtRand model = Seed(1);
    d.InitSprite(s);
    // Init of a stat-obj takes no rand draw.
    ExpectInStep(model);
    EXPECT_EQ(s.position, D3DXVECTOR3(float(c.cx), float(c.cy), 0.0f));
    EXPECT_EQ(d.m_Bounds.left.Get(), c.left);
    EXPECT_EQ(d.m_Bounds.right.Get(), c.right);
    EXPECT_EQ(d.m_Bounds.top.Get(), c.top);
    EXPECT_EQ(d.m_Bounds.bottom.Get(), c.bottom);
    // The centre stays.
    EXPECT_EQ(d.m_Bounds.extra1.Get(), c.cx);
    EXPECT_EQ(d.m_Bounds.extra2.Get(), c.cy);
  }
}

// At 90 degrees the right axis is (0, -1) and the up axis (1, 0); the rotation matrix holds -1 in
// _12.
TEST(StatObj, TurnsCounterClockwiseOnTheScreen) {
  DS_StatObjConstructor d;
  d.m_Rotation.Store(90u);
  d.m_SpriteSize.Store(100u);
  DS_SpriteState s = PlainSprite();
  d.InitSprite(s);
  // y grows downwards: the x axis turned a quarter counter-clockwise points up the picture.
  EXPECT_NEAR(s.rightAxis.x, 0.0f, 1e-6f);
  EXPECT_NEAR(s.rightAxis.y, -1.0f, 1e-6f);
  EXPECT_NEAR(s.upAxis.x, 1.0f, 1e-6f);
  EXPECT_NEAR(s.upAxis.y, 0.0f, 1e-6f);
  EXPECT_NEAR(d.m_RotationMatrix._12, -1.0f, 1e-6f);
}

// The stored colour keeps blue in its high byte and red in its low one; the sprite's colour swaps
// them, so 0x996633 becomes 0x336699. Transparency 50 gives the alpha byte 127.
TEST(StatObj, PlacedSpriteTakesItsColourAtItsPhase) {
  DS_StatObjConstructor d;
  d.m_Color.Store(0x00996633u);  // red 0x33, green 0x66, blue 0x99
  d.m_Transparency.Set(50u);     // alpha byte 127
  DS_SpriteState s = PlainSprite();
  s.phase = 1.0f;
  d.InitSprite(s);
  EXPECT_EQ(s.color, 0x7F336699u);
}

// The quad returns its argument filled in strip order: left-bottom, left-top, right-bottom,
// right-top, each at z 1, with u from left to right and v from top to bottom.
TEST(StatObj, ScreenQuadIsTheBounds) {
  DS_StatObjConstructor d;
  d.m_SpriteSize.Store(100u);
  d.m_Bounds.extra1.Store(400);
  d.m_Bounds.extra2.Store(300);
  DS_SpriteState s = PlainSprite();
  d.InitSprite(s);
  QuadVertices q;
  QuadVertices& result = d.GetScreenQuad(q);
  EXPECT_EQ(&result, &q);
  const float expected[4][5] = {
      {350, 350, 1, 0, 1}, {350, 250, 1, 0, 0}, {450, 350, 1, 1, 1}, {450, 250, 1, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(q[i].x, expected[i][0]);
    EXPECT_EQ(q[i].y, expected[i][1]);
    EXPECT_EQ(q[i].z, expected[i][2]);
    EXPECT_EQ(q[i].u, expected[i][3]);
    EXPECT_EQ(q[i].v, expected[i][4]);
  }
}

// The edges belong to the object: 350 and 450 hit, half a pixel past them misses.
TEST(StatObj, HitTestIsTheBoundsWithItsEdges) {
  PictureSize picture(800, 600);
  DS_StatObjConstructor d;
  d.m_SpriteSize.Store(100u);
  d.m_Bounds.extra1.Store(400);
  d.m_Bounds.extra2.Store(300);
  DS_SpriteState s = PlainSprite();
  d.InitSprite(s);  // bounds 350..450 x 250..350
  struct {
    float x, y;
    bool hit;
  } const cases[] = {{400, 300, true},   {350, 250, true},  {450, 350, true}, {349.5f, 300, false},
                     {450.5f, 300, false}, {400, 249, false}, {400, 351, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(d.HitTest(c.x, c.y), c.hit);
  }
}

// An unplaced description is centred on the 801 x 601 picture and marked placed; a placed one
// keeps its centre. Either way the runtime object works on its own copy of the description.
TEST(StatObj, RuntimeObjectCentresOnlyAnUnplacedDescription) {
  PictureSize picture(801, 601);
  struct {
    bool placed;
    int cx, cy;
  } const cases[] = {{false, 400, 300}, {true, 10, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placed);
    DS_StatObjConstructor d;
    d.m_Flag = c.placed;
    d.m_SpriteSize.Store(100u);
    d.m_Bounds.extra1.Store(10);
    d.m_Bounds.extra2.Store(20);
    std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(d.m_Flag);
    EXPECT_EQ(d.m_Bounds.extra1.Get(), c.cx);  // 801 / 2 in whole pixels
    EXPECT_EQ(d.m_Bounds.extra2.Get(), c.cy);
    // The runtime object's own copy placed its sprite there.
    auto* sprites = dynamic_cast<DS_SpriteArrayObj*>(object.get());
    ASSERT_NE(sprites, nullptr);
    ASSERT_EQ(sprites->m_Sprites.size(), 1u);
    EXPECT_EQ(sprites->m_Sprites[0].position, D3DXVECTOR3(float(c.cx), float(c.cy), 0.0f));
    auto& copy = static_cast<DS_StatObjConstructor&>(sprites->Desc());
    EXPECT_NE(&copy, &d);
    // The copy's bounds are the 100-pixel square around the centre: left cx - 50, bottom cy + 50.
    EXPECT_EQ(copy.m_Bounds.left.Get(), c.cx - 50);
    EXPECT_EQ(copy.m_Bounds.bottom.Get(), c.cy + 50);
  }
}

// ---------------------------------------------------------------------------------------
// Flower

// A flower of sprite size 100 and the given rotation, placed at (400, 300).
std::unique_ptr<DS_FlowerConstructor> PlacedFlower(unsigned rotation, DS_SpriteState& s) {
  // The aspect of 0.5 makes the flower 100 wide and 50 high, so its half height is 25.
  auto d = std::make_unique<DS_FlowerConstructor>();
  d->m_Rotation.Store(rotation);
  d->m_SpriteSize.Store(100u);
  d->m_Bounds.extra1.Store(400);
  d->m_Bounds.extra2.Store(300);
  s = PlainSprite();
  s.aspect = 0.5f;  // 100 x 50
  d->InitSprite(s);
  return d;
}

// The up axis points down the picture, so adding half the height reaches the bottom edge's centre
// and subtracting it the top's.
D3DXVECTOR3 BottomCentre(const DS_SpriteState& s) { return s.position + s.halfHeight * s.upAxis; }
D3DXVECTOR3 TopCentre(const DS_SpriteState& s) { return s.position - s.halfHeight * s.upAxis; }

// A fresh flower fades the clock with its time line and leans by at most 1.5 degrees.
TEST(Flower, ConstructorSlowsTheClockWithTheTimeLine) {
  DS_FlowerConstructor d;
  EXPECT_EQ(d.TimeLine().m_FadeTarget.Get(), DS_TimeLineControl::kFadeClock);
  EXPECT_EQ(d.m_Sway, 1.5f);
}

// The flower's sine follows its animation-speed clock, not the object time: a clock of 0 with no
// offset gives sine 0, upright at (400, 300), and no rand draw.
TEST(Flower, UprightAtSineZeroWhateverTheObjectTime) {
  DS_SpriteState s;
  auto d = PlacedFlower(0, s);
  SetTiming(*d, 0.1f, 1.5707964f);  // the object clock plays no part
  d->m_AnimationSpeed.ResetClock(0.0f);
  tw_test::CrtRand model = Seed(1);
  d->UpdateSprite(s);
  ExpectInStep(model);
  EXPECT_NEAR(s.upAxis.x, 0.0f, 1e-6f);
  EXPECT_NEAR(s.upAxis.y, 1.0f, 1e-6f);
  EXPECT_NEAR(s.position.x, 400.0f, 1e-4f);
  EXPECT_NEAR(s.position.y, 300.0f, 1e-4f);
}

// At every rotation the flower pivots about its bottom: the bottom centre stays within 1e-3 while
// the top moves by tan 1.5 x 50.
TEST(Flower, SwaysAboutItsBottomByAtMostTheSway) {
  for (unsigned rotation : {0u, 45u, 90u, 200u}) {
    SCOPED_TRACE(rotation);
    DS_SpriteState s;
    auto d = PlacedFlower(rotation, s);
    d->m_AnimationSpeed.ResetClock(0.0f);
    d->UpdateSprite(s);
    const D3DXVECTOR3 bottom = BottomCentre(s);
    const D3DXVECTOR3 top = TopCentre(s);
    // sin(pi / 2) = 1: the full lean of 1.5 degrees.
    d->m_AnimationSpeed.ResetClock(1.5707964f);
    d->UpdateSprite(s);
    const D3DXVECTOR3 bottomNow = BottomCentre(s);
    const D3DXVECTOR3 topNow = TopCentre(s);
    EXPECT_NEAR(bottomNow.x, bottom.x, 1e-3f);
    EXPECT_NEAR(bottomNow.y, bottom.y, 1e-3f);
    // The top moves by tan 1.5 degrees x the height (50).
    const D3DXVECTOR3 moved = topNow - top;
    EXPECT_NEAR(D3DXVec3Length(&moved), kTan1_5 * 50.0, 1e-3);
    // At rotation 0 it leans to the left: the up axis points down, its x is tan 1.5.
    if (rotation == 0) {
      EXPECT_NEAR(s.upAxis.x, kTan1_5, 1e-6);
    }
  }
}

// The sprite's velocity.y holds its sway offset: clock 0.5 plus 1.0708 reaches pi / 2 and the full
// lean, tan 1.5. The extreme sways after it must still leave finite axes and positions.
TEST(Flower, SwayFollowsTheSpritesOffsetAndStaysFinite) {
  DS_SpriteState s;
  auto d = PlacedFlower(0, s);
  d->m_AnimationSpeed.ResetClock(0.5f);
  s.velocity.y = 1.0707964f;  // 0.5 + 1.0708 = pi / 2
  d->UpdateSprite(s);
  EXPECT_NEAR(s.upAxis.x, kTan1_5, 1e-6);

  for (float sway : {90.0f, -90.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(sway);
    d->m_Sway = sway;
    d->UpdateSprite(s);
    EXPECT_TRUE(std::isfinite(s.upAxis.x));
    EXPECT_TRUE(std::isfinite(s.position.x));
    EXPECT_TRUE(std::isfinite(s.position.y));
  }
}

// ---------------------------------------------------------------------------------------
// Discharge

TEST(Discharge, NextFrameDrawsUntilTheFrameDiffers) {
  // NextFrame draws rand() mod the frame count until the frame differs from the current one. From
  // 2: 41 and 18467 give 2, 6334 gives 1, three draws. From 0 the first draw, 2, already differs.
  DS_DischargeConstructor d;
  d.m_FrameCount = 3;
  // After srand(1): 41 mod 3 = 2, 18467 mod 3 = 2, 6334 mod 3 = 1.
  tw_test::CrtRand model = Seed(1);
  EXPECT_EQ(d.NextFrame(2), 1u);
  model.Skip(3);
  ExpectInStep(model);

  model = Seed(1);
  EXPECT_EQ(d.NextFrame(0), 2u);
  model.Skip(1);
  ExpectInStep(model);
}

// One frame or none leaves frame 0 and takes no draw, even with an index of 5 out of range.
TEST(Discharge, ASingleFrameStaysWithoutADraw) {
  for (unsigned frames : {1u, 0u}) {
    for (unsigned index : {0u, 5u}) {
      SCOPED_TRACE(testing::Message() << frames << " frames, index " << index);
      DS_DischargeConstructor d;
      d.m_FrameCount = frames;
      tw_test::CrtRand model = Seed(1);
      EXPECT_EQ(d.NextFrame(index), 0u);
      ExpectInStep(model);
    }
  }
}

// At 10 frames a second each fill, 0.2 s after the last, switches the frame; over 300 fills the
// strip must never repeat a frame back to back and must show all three.
TEST(Discharge, StripNeverShowsTheSameFrameTwiceInARow) {
  DS_DischargeConstructor d;
  d.m_Strip = true;
  d.m_FrameCount = 3;
  d.m_FrameRate = 10.0f;  // a switch whenever more than 0.1 s passed
  d.m_SpriteSize.Store(60u);
  ParticleGeomArray geometry;
  geometry.m_Description = &d;
  geometry.m_Sprites.push_back(PlainSprite());
  d.InitSprite(geometry.m_Sprites[0]);
  srand(11);
  std::set<int> seen;
  int previous = 0;  // the strip starts at frame 0
  for (int fill = 1; fill <= 300; ++fill) {
    SetTiming(d, 0.2f, fill * 0.2f);
    DX_V::PCT v[4];
    geometry.WriteVertices(d, v, 1);
    // Vertex 1's u is the slice's left edge, frame / 3, so times 3 it rounds back to the frame;
    // vertex 3's u lies one slice, 1 / 3, to the right.
    const int frame = int(std::lround(v[1].u * 3.0f));
    ASSERT_NEAR(v[3].u - v[1].u, 1.0f / 3.0f, 1e-6f);
    ASSERT_NE(frame, previous) << fill;
    ASSERT_GE(frame, 0);
    ASSERT_LT(frame, 3);
    seen.insert(frame);
    previous = frame;
  }
  EXPECT_EQ(seen.size(), 3u);
}

// With one frame the strip spans the whole texture, u 0 to 1, on every fill and takes no rand
// draw.
TEST(Discharge, SingleFrameStripKeepsItsFrame) {
  DS_DischargeConstructor d;
  d.m_Strip = true;
  d.m_FrameCount = 1;
  d.m_FrameRate = 10.0f;
  ParticleGeomArray geometry;
  geometry.m_Description = &d;
  geometry.m_Sprites.push_back(PlainSprite());
  tw_test::CrtRand model = Seed(1);
  for (int fill = 1; fill <= 5; ++fill) {
    SetTiming(d, 0.2f, fill * 0.2f);
    DX_V::PCT v[4];
    geometry.WriteVertices(d, v, 1);
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
  }
  ExpectInStep(model);
}

}  // namespace
