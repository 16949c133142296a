// The explosion without a device: the seeded noise offsets cycle by cycle (equal to a
// replay of the seed's sequence, and leaving the shared rand sequence where that replay
// would), the running sequence when every offset is random, one new cycle per whole unit of
// the frame clock however far it jumps, the restart at Reset and while hidden, and the
// sprite's growth while the time line fades in.
#include "objects/sprites/Explosion.h"

#include "ExplosionTextTestSupport.h"
#include "tests/support/CrtRand.h"
#include "tests/support/LoggingEffect.h"
#include "tests/support/RecordingRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

using explosion_text_test::kHiddenTime;
using explosion_text_test::UseIntervalTimeLine;
using tw_test::CrtRand;

struct Pair {
  float x, y;
};

// The offsets as the seeded sequence defines them: reseed with the seed, draw `k` pairs,
// keep the last; `after` is the shared sequence's next draw once that is done.
struct Replay {
  Pair pair;
  int after;
};
Replay ReplaySeeded(unsigned seed, unsigned k) {
  CrtRand m{seed};
  Pair p{0.0f, 0.0f};
  for (unsigned i = 0; i < k; ++i) {
    p.x = m.Unit();
    p.y = m.Unit();
  }
  return Replay{p, m.Next()};
}

class ExplosionLogic : public testing::Test {
protected:
  void SetUp() override {
    d.m_Seed.Store(kSeed);
    // No resource manager: no effect and no pictures, but the first offset is picked.
    d.LoadResources();
  }
  // The frame clock at `c`, then the effect's turn (which starts a cycle at a new whole
  // unit of the clock).
  void PrepareAt(float c) {
    d.m_AccumulatedTime = c;
    d.PrepareEffect(render, geometry);
  }
  static constexpr unsigned kSeed = 4242;
  DS_ExplosionConstructor d;
  tw_test::RecordingRender render;
  ParticleGeomArray geometry;
};

TEST_F(ExplosionLogic, SeededOffsetsEqualTheReplayedPairsAndLeaveRandWhereTheReplayWould) {
  // Pick 1 came with LoadResources.
  Replay first = ReplaySeeded(kSeed, 1);
  EXPECT_EQ(d.m_NextShift.x, first.pair.x);
  EXPECT_EQ(d.m_NextShift.y, first.pair.y);
  EXPECT_EQ(rand(), first.after);
  for (unsigned cycle = 1; cycle <= 12; ++cycle) {
    SCOPED_TRACE(cycle);
    // Other objects draw between cycles; the seeded series does not notice.
    srand(1000 + cycle);
    for (unsigned i = 0; i < cycle; ++i) rand();
    const Pair before{d.m_NextShift.x, d.m_NextShift.y};
    PrepareAt(float(cycle) + 0.25f);
    const Replay want = ReplaySeeded(kSeed, cycle + 1);
    EXPECT_EQ(d.m_PrevShift.x, before.x);
    EXPECT_EQ(d.m_PrevShift.y, before.y);
    EXPECT_EQ(d.m_NextShift.x, want.pair.x);
    EXPECT_EQ(d.m_NextShift.y, want.pair.y);
    EXPECT_EQ(d.m_ShiftCount, cycle + 2);
    EXPECT_EQ(d.m_LastSecond, float(cycle));
    EXPECT_EQ(rand(), want.after);
  }
}

TEST_F(ExplosionLogic, RandomOffsetsContinueTheRunningSequence) {
  d.m_RandomEachTime.Store(1);
  srand(77);
  CrtRand m{77};
  PrepareAt(1.5f);
  EXPECT_EQ(d.m_NextShift.x, m.Unit());
  EXPECT_EQ(d.m_NextShift.y, m.Unit());
  EXPECT_EQ(rand(), m.Next());
  EXPECT_EQ(d.m_ShiftCount, 2u);  // only the seeded pick counts
}

TEST_F(ExplosionLogic, AClockThatJumpsSeveralUnitsStartsOneCycle) {
  PrepareAt(0.5f);
  EXPECT_EQ(d.m_ShiftCount, 2u);  // no whole unit yet: no new cycle
  PrepareAt(4.75f);
  EXPECT_EQ(d.m_ShiftCount, 3u);
  EXPECT_EQ(d.m_LastSecond, 4.0f);
  EXPECT_EQ(d.m_NextShift.x, ReplaySeeded(kSeed, 2).pair.x);
  PrepareAt(4.9f);
  EXPECT_EQ(d.m_ShiftCount, 3u);
}

TEST_F(ExplosionLogic, ResetRestartsTheSeriesButNotTheClockOrTheCycleSecond) {
  PrepareAt(1.5f);
  PrepareAt(2.5f);
  d.m_DriftSpeed.Advance(0.1f);
  d.m_DriftSpeed.Advance(0.2f);
  ASSERT_GT(d.m_DriftSpeed.Time(), 0.0f);
  d.Reset();
  EXPECT_EQ(d.m_ShiftCount, 1u);
  EXPECT_EQ(d.m_NextShift.x, 0.0f);
  EXPECT_EQ(d.m_PrevShift.y, 0.0f);
  EXPECT_EQ(d.m_DriftSpeed.Time(), 0.0f);
  EXPECT_EQ(d.m_LastSecond, 2.0f);
  EXPECT_EQ(d.m_AccumulatedTime, 2.5f);
  // The next cycle draws the series' first pair again.
  PrepareAt(3.5f);
  EXPECT_EQ(d.m_NextShift.x, ReplaySeeded(kSeed, 1).pair.x);
  EXPECT_EQ(d.m_NextShift.y, ReplaySeeded(kSeed, 1).pair.y);
  EXPECT_EQ(rand(), ReplaySeeded(kSeed, 1).after);
}

// Sprite size 250 (the constructor's): a half size of 125 at full growth.
TEST_F(ExplosionLogic, TheSpriteGrowsFromAQuarterWhileFadingInAndVanishesWhileHidden) {
  UseIntervalTimeLine(d.TimeLine());
  d.m_Centre.Store(D3DXVECTOR3(300.0f, 200.0f, 0.0f));
  struct Case {
    float loopTime;
    float half;   // 125 x (0.25 + 0.75 alpha) while fading in
    float phase;  // min(5 alpha, 1) while fading in, else untouched (1)
  } cases[] = {
      {0.1f, 35.9375f, 0.25f},   // alpha 0.05
      {0.5f, 54.6875f, 1.0f},    // alpha 0.25
      {1.0f, 78.125f, 1.0f},     // alpha 0.5
      {5.0f, 125.0f, 1.0f},      // shown
      {9.0f, 125.0f, 1.0f},      // fading out: full size
      {kHiddenTime, 0.0f, 1.0f}, // hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopTime);
    d.TimeLine().SetLoopTime(c.loopTime);
    DS_SpriteState s;
    d.UpdateSprite(s);
    EXPECT_EQ(s.position.x, 300.0f);
    EXPECT_EQ(s.position.y, 200.0f);
    EXPECT_FLOAT_EQ(s.halfWidth, c.half);
    EXPECT_FLOAT_EQ(s.halfHeight, c.half);
    EXPECT_FLOAT_EQ(s.phase, c.phase);
  }
}

TEST_F(ExplosionLogic, WhileHiddenEveryFrameRestartsTheSeries) {
  UseIntervalTimeLine(d.TimeLine());
  PrepareAt(1.5f);
  PrepareAt(2.5f);
  ASSERT_EQ(d.m_ShiftCount, 4u);
  d.TimeLine().SetLoopTime(kHiddenTime);
  DS_SpriteState s;
  d.m_AccumulatedTime = 2.75f;
  d.UpdateSprite(s);
  EXPECT_EQ(d.m_ShiftCount, 1u);
  EXPECT_EQ(d.m_NextShift.x, 0.0f);
  EXPECT_EQ(d.m_DriftSpeed.Time(), 0.0f);
  // Shown again: the first cycle boundary draws the first pair.
  d.TimeLine().SetLoopTime(5.0f);
  PrepareAt(3.25f);
  EXPECT_EQ(d.m_NextShift.x, ReplaySeeded(kSeed, 1).pair.x);
}

// With no effect there is nothing to draw with; with no pictures neither: PrepareEffect
// asks for no draw, and the cycle still moves on so the series stays in step.
TEST_F(ExplosionLogic, WithoutEffectOrPicturesNothingIsDrawnButTheCycleRuns) {
  tw_test::LoggingEffect effect;
  d.m_Effect.Assign(&effect);
  d.m_AccumulatedTime = 1.5f;
  EXPECT_FALSE(d.PrepareEffect(render, geometry));
  EXPECT_EQ(effect.log, "");
  EXPECT_EQ(d.m_ShiftCount, 3u);
  d.m_Effect.Reset();
  d.m_AccumulatedTime = 2.5f;
  EXPECT_FALSE(d.PrepareEffect(render, geometry));
  EXPECT_EQ(d.m_ShiftCount, 4u);
  EXPECT_TRUE(render.calls.empty());
}

}  // namespace
