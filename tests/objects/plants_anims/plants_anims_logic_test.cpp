// Plants, single rectangles, sprite animations and paths without a device: records of every
// stored version read from document-builder bytes, the path walk and its turns, the
// sprite's orientation, the plant's and the static animation's effect values, frame steps,
// and the wanderers' count, places and settings. Expected values are worked out by hand
// from the classes' rules (the C runtime's rand sequence through its model).
#include "PlantsAnimsTestSupport.h"

#include "core/render/StageView.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"
#include "tests/support/RecordingRender.h"

#include "plants_anims_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using tw_test::CrtRand;
using tw_test::Fixture;
using tw_test::LentEffect;
using tw_test::LoggingEffect;
using tw_test::RunningGenerator;

void ExpectVector(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// ---------------------------------------------------------------------------------------
// Records

// What every fixture's textured part and its bases hold (make_fixtures.py).
void ExpectTexturedPart(const DS_TexParticleGenerator& d) {
  ASSERT_EQ(d.m_Images.size(), 2u);
  EXPECT_EQ(d.m_Images[1].Path(), L"plants\\leaf.png");
  EXPECT_EQ(d.m_Images[1].Stamp(), 32);
  EXPECT_EQ(d.m_EffectLink.Path(), L"plants\\plant.fx");
  EXPECT_EQ(d.m_EffectLink.Stamp(), 33);
  EXPECT_EQ(d.m_Color1.Get(), 0x336699ul);
  EXPECT_EQ(d.m_Color1.transparency.Get(), 20u);
  EXPECT_EQ(d.m_Color2.Get(), 0x996633ul);
  EXPECT_EQ(d.DS_TexParticleGenerator::m_MirrorVertical.Get(), 1);
  EXPECT_FLOAT_EQ(d.m_Speed.Derived(), 8.0f);
  EXPECT_EQ(d.Name(), L"garden");
  EXPECT_EQ(d.m_Depth.Get(), 60u);
}

void ExpectRect(const DS_SingleRectGN& d) {
  ExpectVector(d.m_Rect.corners[0].Get(), D3DXVECTOR3(10.0f, 20.0f, 0.0f), 0.0f);
  ExpectVector(d.m_Rect.corners[1].Get(), D3DXVECTOR3(12.0f, 120.0f, 0.0f), 0.0f);
  ExpectVector(d.m_Rect.corners[2].Get(), D3DXVECTOR3(90.0f, 22.0f, 0.0f), 0.0f);
  ExpectVector(d.m_Rect.corners[3].Get(), D3DXVECTOR3(94.0f, 118.0f, 1.0f), 0.0f);
  ExpectVector(d.m_Centre.Get(), D3DXVECTOR3(50.0f, 70.0f, 0.0f), 0.0f);
  ExpectTexturedPart(d);
}

template <class T>
T* ReadWhole(const Fixture& f, tw_test::RecordReadResult& r) {
  r = tw_test::ReadRecord(f);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u) << "the reader left bytes of its own record";
  T* d = tw_test::As<T>(r);
  EXPECT_NE(d, nullptr) << "not the class the record names";
  return d;
}

// A rectangle record of version 1 carries two more floats after the quad; both versions
// read the same values and write the current version's bytes.
TEST(PlantsAnimsRecords, PlantAndStaticAnimationReadEveryRectangleVersion) {
  const Fixture plants[] = {TW_FIXTURE(PlantRectV1), TW_FIXTURE(PlantRectV2)};
  for (const Fixture& f : plants) {
    SCOPED_TRACE(f.name);
    tw_test::RecordReadResult r;
    DS_Plant* d = ReadWhole<DS_Plant>(f, r);
    if (!d) continue;
    EXPECT_EQ(d->m_SwaySpeed.Get(), 150u);
    EXPECT_FLOAT_EQ(d->m_SwaySpeed.Derived(), 3.0f);
    EXPECT_FLOAT_EQ(d->m_Frequency.Derived(), 3.0f);
    EXPECT_FLOAT_EQ(d->m_WMagnitude.Derived(), 0.08f);
    EXPECT_FLOAT_EQ(d->m_BMagnitude.Derived(), 0.05f);
    ExpectRect(*d);
    EXPECT_EQ(tw_test::Written(*d), tw_test::Bytes(TW_FIXTURE(PlantRectV2)));
  }
  const Fixture animations[] = {TW_FIXTURE(StaticAnimationRectV1), TW_FIXTURE(StaticAnimationRectV2)};
  for (const Fixture& f : animations) {
    SCOPED_TRACE(f.name);
    tw_test::RecordReadResult r;
    DS_StaticAnimation* d = ReadWhole<DS_StaticAnimation>(f, r);
    if (!d) continue;
    EXPECT_FLOAT_EQ(d->m_PlaySpeed.Derived(), 2.5f);
    EXPECT_EQ(d->m_PlayBackwards.Get(), 1);
    ExpectRect(*d);
    EXPECT_EQ(tw_test::Written(*d), tw_test::Bytes(TW_FIXTURE(StaticAnimationRectV2)));
  }
}

TEST(PlantsAnimsRecords, BrownAndPathAnimationsReadEveryVersion) {
  // A version-1 record keeps the constructor's animation speed: 100 x 0.01.
  struct Case {
    Fixture f;
    float animationSpeed;
  };
  const Case browns[] = {{TW_FIXTURE(BrownAnimationV1), 1.0f}, {TW_FIXTURE(BrownAnimationV2), 3.0f}};
  for (const Case& c : browns) {
    SCOPED_TRACE(c.f.name);
    tw_test::RecordReadResult r;
    DS_BrownAnimation* d = ReadWhole<DS_BrownAnimation>(c.f, r);
    if (!d) continue;
    EXPECT_EQ(d->m_WandererCount.Get(), 5u);
    EXPECT_FLOAT_EQ(d->m_SpriteScale.Derived(), 0.5f);
    EXPECT_FLOAT_EQ(d->m_WanderScale.Derived(), 3.0f);
    EXPECT_FLOAT_EQ(d->m_RetargetPeriod.Derived(), 0.25f + 8.0f);
    EXPECT_FLOAT_EQ(d->m_SteerTime.Derived(), 0.02f + 0.8f);
    EXPECT_FLOAT_EQ(d->m_AnimationSpeed.Derived(), c.animationSpeed);
    ExpectVector(d->m_Region.corners[0].Get(), D3DXVECTOR3(20.0f, 30.0f, 0.0f), 0.0f);
    ExpectVector(d->m_Region.corners[3].Get(), D3DXVECTOR3(220.0f, 130.0f, 0.0f), 0.0f);
    ExpectTexturedPart(*d);
  }
  const Case paths[] = {{TW_FIXTURE(PathAnimationV1), 1.0f}, {TW_FIXTURE(PathAnimationV2), 0.4f}};
  for (const Case& c : paths) {
    SCOPED_TRACE(c.f.name);
    tw_test::RecordReadResult r;
    DS_PathAnimtion* d = ReadWhole<DS_PathAnimtion>(c.f, r);
    if (!d) continue;
    EXPECT_FLOAT_EQ(d->m_WalkSpeed.Derived(), 60.0f);
    EXPECT_FLOAT_EQ(d->m_SpriteScale.Derived(), 0.8f);
    EXPECT_EQ(d->m_OrientMode.Get(), 2);
    EXPECT_EQ(d->m_FlipVertical.Get(), 1);
    EXPECT_EQ(d->m_MirrorHorizontal.Get(), 1);
    EXPECT_FLOAT_EQ(d->m_AnimationSpeed.Derived(), c.animationSpeed);
    ASSERT_EQ(d->m_PathPoints.size(), 3u);
    ExpectVector(d->m_PathPoints[2], D3DXVECTOR3(110.0f, 60.0f, 0.0f), 0.0f);
    ExpectTexturedPart(*d);
  }
  // The current versions write back what they read.
  tw_test::RecordReadResult r = tw_test::ReadRecord(TW_FIXTURE(BrownAnimationV2));
  ASSERT_NE(r.object, nullptr);
  EXPECT_EQ(tw_test::Written(*r.object), tw_test::Bytes(TW_FIXTURE(BrownAnimationV2)));
  r = tw_test::ReadRecord(TW_FIXTURE(PathAnimationV2));
  ASSERT_NE(r.object, nullptr);
  EXPECT_EQ(tw_test::Written(*r.object), tw_test::Bytes(TW_FIXTURE(PathAnimationV2)));
}

TEST(PlantsAnimsRecords, TheStaticAnimationNamesTheModulesEffect) {
  DS_StaticAnimation d;
  EXPECT_EQ(d.m_EffectLink.Path(), L"velmora.dll");
  EXPECT_EQ(d.m_EffectLink.Stamp(), 116);
  EXPECT_FLOAT_EQ(DS_BrownAnimation().m_AnimationSpeed.Derived(), 1.0f);
  EXPECT_FLOAT_EQ(DS_PathAnimtion().m_AnimationSpeed.Derived(), 1.0f);
}

// A point count no record can hold fails the read instead of reserving for it; a
// wanderer count beyond the cap keeps the list at the cap.
TEST(PlantsAnimsRecords, CountsNoDocumentCanHoldAreBounded) {
  tw_test::RecordReadResult path = tw_test::ReadRecord(TW_FIXTURE(PathHugePointCount));
  EXPECT_TRUE(path.object == nullptr || path.failed);

  tw_test::RecordReadResult r;
  DS_BrownAnimation* d = ReadWhole<DS_BrownAnimation>(TW_FIXTURE(BrownHugeWandererCount), r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_WandererCount.Get(), 0xFFFFFFF0u);
  RunningGenerator<DS_BrownAnimation> run(*d);
  run.Update(0.0f);
  EXPECT_EQ(run->m_Stored.size(), kMaxParticlesPerList);
  run.Update(0.1f);
  EXPECT_EQ(run->m_Stored.size(), kMaxParticlesPerList);
}

// ---------------------------------------------------------------------------------------
// The single rectangle's quad

TEST(SingleRect, CornersKeepTheirPlacesAndThePictureFollowsTheMirrorFlags) {
  // Corners of a trapezoid: the quad is drawn on exactly them, c0 and c2 on the picture's
  // top edge. Vertices in batch order c1, c0, c3, c2; (u, v) per vertex.
  struct Case {
    int mirrorH, mirrorV;
    float uv[4][2];
  };
  const Case cases[] = {
      {0, 0, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
      {1, 0, {{1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {0, 1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
  };
  const D3DXVECTOR3 corners[4] = {D3DXVECTOR3(10.0f, 20.0f, 0.0f), D3DXVECTOR3(12.0f, 120.0f, 0.0f),
                                  D3DXVECTOR3(90.0f, 22.0f, 0.0f), D3DXVECTOR3(94.0f, 118.0f, 1.0f)};
  const int order[4] = {1, 0, 3, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mirror h " << c.mirrorH << " v " << c.mirrorV);
    DS_Plant d;
    for (int i = 0; i < 4; ++i) d.m_Rect.corners[i].Store(corners[i]);
    d.DS_TexParticleGenerator::m_MirrorHorizontal.Store(c.mirrorH);
    d.DS_TexParticleGenerator::m_MirrorVertical.Store(c.mirrorV);
    d.m_Color1 = MediaColor(0x336699ul, 20);  // alpha byte 204
    const SpriteQuad q = d.RectQuad();
    for (int i = 0; i < 4; ++i) {
      const D3DXVECTOR3& at = corners[order[i]];
      EXPECT_FLOAT_EQ(q.p[i].x, at.x);
      EXPECT_FLOAT_EQ(q.p[i].y, at.y);
      EXPECT_FLOAT_EQ(q.p[i].z, at.z);
      EXPECT_FLOAT_EQ(q.p[i].u, c.uv[i][0]) << "vertex " << i;
      EXPECT_FLOAT_EQ(q.p[i].v, c.uv[i][1]) << "vertex " << i;
      EXPECT_EQ(q.p[i].color, 0xCC996633u);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The path walk

// An L of two segments: 30 to the right, then 40 down; a round trip is 140.
const std::vector<D3DXVECTOR3> kL = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(30.0f, 0.0f, 0.0f),
                                     D3DXVECTOR3(30.0f, 40.0f, 0.0f)};

TEST(PathWalk, WalksAndTurnsAtBothEnds) {
  struct Step {
    float step;
    D3DXVECTOR3 at;
    size_t index;
    bool backwards;
  };
  // Worked out along the L, walked in all: 10; 35 (5 into the second segment); 85 (turned
  // at the end, 15 back up); 125 (15 back along the first); 145 (turned at the start, 5
  // out again).
  const Step steps[] = {
      {10.0f, D3DXVECTOR3(10.0f, 0.0f, 0.0f), 0, false},
      {25.0f, D3DXVECTOR3(30.0f, 5.0f, 0.0f), 1, false},
      {50.0f, D3DXVECTOR3(30.0f, 25.0f, 0.0f), 2, true},
      {40.0f, D3DXVECTOR3(15.0f, 0.0f, 0.0f), 1, true},
      {20.0f, D3DXVECTOR3(5.0f, 0.0f, 0.0f), 0, false},
  };
  PathWalker walker;
  D3DXVECTOR3 previous, current = kL[0];
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << s.step);
    const D3DXVECTOR3 before = current;
    walker.Walk(kL, s.step, previous, current);
    ExpectVector(previous, before, 0.0f);
    ExpectVector(current, s.at);
    EXPECT_EQ(walker.index, s.index);
    EXPECT_EQ(walker.backwards != 0, s.backwards);
  }
}

TEST(PathWalk, AStepOfRoundTripsWalksOnlyWhatIsLeft) {
  // 2^27 = 958698 round trips of 140 and 8 more.
  PathWalker walker;
  D3DXVECTOR3 previous, current = kL[0];
  walker.Walk(kL, 134217728.0f, previous, current);
  ExpectVector(current, D3DXVECTOR3(8.0f, 0.0f, 0.0f));
  EXPECT_EQ(walker.index, 0u);
  EXPECT_FALSE(walker.backwards);
  // The greatest step a clock can make still ends at once.
  walker.Walk(kL, std::numeric_limits<float>::max(), previous, current);
  EXPECT_TRUE(std::isfinite(current.x) && std::isfinite(current.y));
  // Less than a round trip passes several segments in one step, turning at the end: from
  // the start, 125 is 30 + 40 out, 40 back up and 15 back along the first.
  walker.Restart();
  current = kL[0];
  walker.Walk(kL, 125.0f, previous, current);
  ExpectVector(current, D3DXVECTOR3(15.0f, 0.0f, 0.0f));
  EXPECT_EQ(walker.index, 1u);
  EXPECT_TRUE(walker.backwards);
}

TEST(PathWalk, PathsWithoutASegmentStayPutAndEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<D3DXVECTOR3> points;
    D3DXVECTOR3 at;
  };
  const D3DXVECTOR3 p(5.0f, 6.0f, 0.0f);
  const Case cases[] = {
      {"no point", {}, D3DXVECTOR3(-1.0f, -2.0f, 0.0f)},
      {"one point", {p}, p},
      {"two coincident points", {p, p}, p},
      {"all coincident", {p, p, p, p}, p},
      {"not a number", {p, D3DXVECTOR3(nan, 0.0f, 0.0f)}, p},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathWalker walker;
    D3DXVECTOR3 previous, current(-1.0f, -2.0f, 0.0f);
    for (float step : {0.0f, 10.0f, 1e30f}) {
      walker.Walk(c.points, step, previous, current);
      ExpectVector(current, c.at, 0.0f);
    }
  }
}

TEST(PathWalk, ACoincidentPairIsPassedWithoutDividingByZero) {
  // Points 0 and 1 coincide: the walker passes their segment of no length at once.
  const std::vector<D3DXVECTOR3> points = {D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                           D3DXVECTOR3(20.0f, 0.0f, 0.0f)};
  PathWalker walker;
  D3DXVECTOR3 previous, current = points[0];
  const float steps[] = {10.0f, 15.0f, 20.0f};
  const float xs[] = {10.0f, 15.0f, 5.0f};  // out 10, turned at the end 5 back, back to 0 and out 5
  for (int i = 0; i < 3; ++i) {
    walker.Walk(points, steps[i], previous, current);
    ExpectVector(current, D3DXVECTOR3(xs[i], 0.0f, 0.0f));
  }
}

// ---------------------------------------------------------------------------------------
// The path sprite

TEST(PathSprite, OrientationModesMirrorFlipAndTurnTheSprite) {
  // Texture coordinates of p0 (lower left) are (0, 1) unmirrored.
  struct Case {
    int orient, mirror, flip;
    D3DXVECTOR3 from, to;
    float u0, v0;
  };
  const D3DXVECTOR3 c(50.0f, 50.0f, 0.0f);
  const D3DXVECTOR3 left(60.0f, 50.0f, 0.0f), right(40.0f, 50.0f, 0.0f), up(50.0f, 60.0f, 0.0f),
      down(50.0f, 40.0f, 0.0f);
  const Case cases[] = {
      {0, 0, 0, left, c, 0.0f, 1.0f},   // no orientation
      {0, 1, 1, left, c, 1.0f, 0.0f},   // the flags alone
      {2, 0, 0, left, c, 1.0f, 1.0f},   // walking left: mirrored to face left
      {2, 0, 0, right, c, 0.0f, 1.0f},  // walking right: as drawn
      {2, 0, 0, up, c, 1.0f, 1.0f},     // not moving right counts as left
      {2, 1, 0, left, c, 0.0f, 1.0f},   // a mirrored picture turns back
      {3, 0, 0, down, c, 0.0f, 0.0f},   // towards larger y: flipped
      {3, 0, 0, up, c, 0.0f, 1.0f},
      {3, 0, 1, down, c, 0.0f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "orient " << k.orient << " mirror " << k.mirror << " flip " << k.flip
                                    << " from (" << k.from.x << ", " << k.from.y << ")");
    DS_PathAnimtion d;
    d.m_OrientMode.Store(k.orient);
    d.m_MirrorHorizontal.Store(k.mirror);
    d.m_FlipVertical.Store(k.flip);
    d.m_Previous = k.from;
    d.m_Current = k.to;
    const SpriteQuad q = d.PathSprite(20.0f, 10.0f);
    EXPECT_FLOAT_EQ(q.p[0].u, k.u0);
    EXPECT_FLOAT_EQ(q.p[0].v, k.v0);
    // Upright around the current position.
    EXPECT_FLOAT_EQ(q.p[0].x, 40.0f);
    EXPECT_FLOAT_EQ(q.p[0].y, 55.0f);
    EXPECT_FLOAT_EQ(q.p[3].x, 60.0f);
    EXPECT_FLOAT_EQ(q.p[3].y, 45.0f);
  }
}

TEST(PathSprite, TurnedAlongItsWayAndKeepsItsHeadingWhenStill) {
  DS_PathAnimtion d;
  d.m_OrientMode.Store(1);
  d.m_Color1 = MediaColor(0x0000FFul, 0);
  // Walking down (0, 1): d = (0, 1), n = (1, 0); corners c -+ d w/2 +- n h/2.
  d.m_Previous = D3DXVECTOR3(50.0f, 40.0f, 0.0f);
  d.m_Current = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
  const D3DXVECTOR3 want[4] = {D3DXVECTOR3(55.0f, 40.0f, 0.0f), D3DXVECTOR3(45.0f, 40.0f, 0.0f),
                               D3DXVECTOR3(55.0f, 60.0f, 0.0f), D3DXVECTOR3(45.0f, 60.0f, 0.0f)};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "moving" : "standing still");
    const SpriteQuad q = d.PathSprite(20.0f, 10.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(q.p[i].x, want[i].x, 1e-4f);
      EXPECT_NEAR(q.p[i].y, want[i].y, 1e-4f);
      EXPECT_EQ(q.p[i].color, 0xFFFF0000u);
    }
    d.m_Previous = d.m_Current;
  }
}

// ---------------------------------------------------------------------------------------
// The plant and the static animation

TEST(PlantLogic, EffectValuesFollowTheSwayClockAndTheFade) {
  DS_Plant d;
  d.m_SwaySpeed.Set(150u);   // 3 per second
  d.m_Frequency.Set(30u);    // 3.0
  d.m_WMagnitude.Set(40u);   // 0.08
  d.m_BMagnitude.Set(25u);   // 0.05
  RunningGenerator<DS_Plant> run(d);
  ASSERT_TRUE(tw_test::HalfFaded(*run));
  // Steps 0, 0.1 and 0.2 (0.4 clamped): 0.3 x 3 = 0.9.
  for (float t : {0.0f, 0.1f, 0.5f}) run.Update(t);

  LoggingEffect e;
  run->SetSwayValues(e, nullptr);
  EXPECT_EQ(e.technique, "Main");
  EXPECT_TRUE(e.Has("Texture"));
  EXPECT_NEAR(e.Values("Time")[0], 0.9f, 1e-6f);
  EXPECT_FLOAT_EQ(e.Values("Frequency")[0], 3.0f);
  EXPECT_FLOAT_EQ(e.Values("WMagnitude")[0], 0.08f);
  EXPECT_FLOAT_EQ(e.Values("BMagnitude")[0], 0.05f);
  // The time line fades only a plant whose fade target is the colour's alpha.
  EXPECT_EQ(e.Values("color"), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  run->TimeLine().m_FadeTarget.Store(DS_TimeLineControl::kFadeColorAlpha);
  run->SetSwayValues(e, nullptr);
  EXPECT_EQ(e.Values("color"), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.5f}));

  // Speed 0 freezes the sway where it is.
  run->m_SwaySpeed.Set(0u);
  run.Update(0.7f);
  run->SetSwayValues(e, nullptr);
  EXPECT_NEAR(e.Values("Time")[0], 0.9f, 1e-6f);
}

TEST(PlantLogic, WithoutAnEffectOrAPictureNothingIsSet) {
  DS_Plant d;
  RunningGenerator<DS_Plant> run(d);
  tw_test::RecordingRender render;
  LoggingEffect e;
  {
    LentEffect lent(*run, e);
    run->Render(render, run.Runtime());  // no picture
  }
  run->Render(render, run.Runtime());  // no effect either
  EXPECT_TRUE(e.log.empty());
  EXPECT_TRUE(render.calls.empty());
}

TEST(StaticAnimationLogic, EffectColourIsColourOneTimesTheTimeLinesAlpha) {
  DS_StaticAnimation d;
  d.m_Color1 = MediaColor(0x336699ul, 20);  // alpha byte 204
  ASSERT_TRUE(tw_test::HalfFaded(d));
  LoggingEffect e;
  d.SetFrameValues(e, nullptr);
  EXPECT_EQ(e.technique, "Blend_Normal");
  EXPECT_TRUE(e.Has("Texture"));
  const std::vector<float> colour = e.Values("Color");
  ASSERT_EQ(colour.size(), 4u);
  EXPECT_FLOAT_EQ(colour[0], 153.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[1], 102.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[2], 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(colour[3], 0.5f * 204.0f / 255.0f);
}

TEST(StaticAnimationLogic, FramesStepForwardsOrBackwardsOnThePlayClock) {
  // Three frames of 0.3 s; updates every 0.2 s. A frame changes once more than 0.3 s of
  // play time passed since the last change.
  struct Case {
    unsigned speed;
    int backwards;
    std::vector<int> frames;  // after each update
  };
  const Case cases[] = {
      // play time 0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2
      {100u, 0, {0, 0, 1, 1, 2, 2, 0}},
      {100u, 1, {0, 0, 2, 2, 1, 1, 0}},
      // half speed: play time 0, 0.1, ..., 0.6; one change at 0.4
      {50u, 0, {0, 0, 0, 0, 1, 1, 1}},
      {50u, 1, {0, 0, 0, 0, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " backwards " << c.backwards);
    DS_StaticAnimation d;
    d.m_PlaySpeed.Set(c.speed);
    d.m_PlayBackwards.Store(c.backwards);
    RunningGenerator<DS_StaticAnimation> run(d);
    run->m_Frames.resize(1);
    run->m_Frames[0].ResizeFrames(3);
    run->m_Frames[0].delays = {0.3f, 0.3f, 0.3f};
    for (size_t i = 0; i < c.frames.size(); ++i) {
      run.Update(0.2f * float(i));
      EXPECT_EQ(run->m_Frames[0].frame, c.frames[i]) << "after update " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The wanderers

DS_BrownAnimation Wanderers(unsigned count) {
  DS_BrownAnimation d;
  d.m_WandererCount.Store(count);
  d.m_WanderScale.Set(25u);  // speed factor 1
  d.m_Region.corners[0].Store(D3DXVECTOR3(20.0f, 30.0f, 0.0f));
  d.m_Region.corners[1].Store(D3DXVECTOR3(20.0f, 130.0f, 0.0f));
  d.m_Region.corners[2].Store(D3DXVECTOR3(220.0f, 30.0f, 0.0f));
  d.m_Region.corners[3].Store(D3DXVECTOR3(220.0f, 130.0f, 0.0f));
  return d;
}

const PBrownian* Wandering(const Particle& p) { return dynamic_cast<const PBrownian*>(p.ProcessAt(0)); }

TEST(BrownLogic, WanderersAppearAtRandomPointsAndWanderByTheSettings) {
  DS_BrownAnimation d = Wanderers(2);
  RunningGenerator<DS_BrownAnimation> run(d);
  std::srand(11);
  CrtRand model{11};
  run.Update(0.0f);
  // Each: the point's y, then x; then the wandering process's three draws (y velocity,
  // x velocity, first retarget).
  ASSERT_EQ(run->m_Stored.size(), 2u);
  std::vector<D3DXVECTOR3> born;
  std::vector<float> vx;
  for (const Particle& p : run->m_Stored) {
    const float y = model.Uniform(30.0f, 130.0f);
    const float x = model.Uniform(20.0f, 220.0f);
    model.Skip(1);
    vx.push_back(model.Unit() * 200.0f - 100.0f);
    model.Skip(1);
    ExpectVector(p.position, D3DXVECTOR3(x, y, 0.0f));
    born.push_back(p.position);
    ASSERT_NE(Wandering(p), nullptr);
    EXPECT_EQ(Wandering(p)->settings, &run->m_Settings);
  }
  EXPECT_FLOAT_EQ(run->m_Settings.x1, 220.0f);
  EXPECT_FLOAT_EQ(run->m_Settings.y1, 130.0f);

  // One step of 0.1 s on the generator's clock (speed 1): x moves by the speed factor
  // times the x velocity times 0.1. A later change of the wander scale reaches them.
  run.Update(0.1f);
  size_t i = 0;
  for (const Particle& p : run->m_Stored) {
    EXPECT_NEAR(p.position.x, born[i].x + vx[i] * 0.1f, 1e-3f);
    ++i;
  }
  run->m_WanderScale.Set(50u);  // factor 2
  const D3DXVECTOR3 before = run->m_Stored.front().position;
  run.Update(0.2f);
  EXPECT_NEAR(run->m_Stored.front().position.x, before.x + 2.0f * vx[0] * 0.1f, 1e-3f);

  // A lower count drops the newest: the first wanderer stays.
  run->m_WandererCount.Store(1u);
  run.Update(0.3f);
  ASSERT_EQ(run->m_Stored.size(), 1u);
  EXPECT_FLOAT_EQ(Wandering(run->m_Stored.front())->velocity.x, vx[0]);
}

TEST(BrownLogic, ACopysWanderersReadTheCopysSettings) {
  auto* d = new DS_BrownAnimation(Wanderers(3));
  RunningGenerator<DS_BrownAnimation> run(*d);
  run.Update(0.0f);
  ASSERT_EQ(run->m_Stored.size(), 3u);
  std::unique_ptr<DS_ParticleGenerator> copy(run->Clone());
  auto& c = static_cast<DS_BrownAnimation&>(*copy);
  ASSERT_EQ(c.m_Stored.size(), 3u);
  for (const Particle& p : c.m_Stored) {
    ASSERT_NE(Wandering(p), nullptr);
    EXPECT_EQ(Wandering(p)->settings, &c.m_Settings);
  }
  // The original's processes keep their own block.
  for (const Particle& p : run->m_Stored) EXPECT_EQ(Wandering(p)->settings, &run->m_Settings);
  // The copy lives on alone.
  run.object.reset();
  delete d;
  DS_ParticlesObj runtime(nullptr);
  c.UpdateFrame(0.1f, runtime);
  EXPECT_EQ(c.m_Stored.size(), 3u);
}

TEST(PathLogic, AnUnplacedPathCrossesTheMiddleThird) {
  g_ScreenLayout.pictureWidth = 300;
  g_ScreenLayout.pictureHeight = 200;
  DS_PathAnimtion d;
  d.m_Flag = false;
  d.m_PathPoints = {D3DXVECTOR3(1.0f, 2.0f, 0.0f)};
  RunningGenerator<DS_PathAnimtion> run(d);
  ASSERT_EQ(run->m_PathPoints.size(), 2u);
  ExpectVector(run->m_PathPoints[0], D3DXVECTOR3(100.0f, 100.0f, 0.0f));
  ExpectVector(run->m_PathPoints[1], D3DXVECTOR3(200.0f, 100.0f, 0.0f));
  ExpectVector(run->m_Current, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(run.Runtime().BatchCount(), 1u);
  // Without a device the batch cannot be locked: the sprite does not walk.
  run->m_WalkSpeed.Set(10u);
  run.Update(0.0f);
  run.Update(0.1f);
  ExpectVector(run->m_Current, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
}

}  // namespace
