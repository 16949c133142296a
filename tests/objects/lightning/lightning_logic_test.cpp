// The lightning without a device: records read from document-builder bytes (both versions),
// the bolt's points, widths, phases and forks worked out by hand from the building rules
// and the C runtime's rand model, the draws it leaves to the objects after it, and the
// brightness in each state of the time line.
#include "objects/particles/Lightning.h"

#include "core/archive/DS_IOF_Writer.h"
#include "core/render/Noise.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"

#include "lightning_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using tw_test::CrtRand;

void ExpectPoint(const BoltPoint& p, float x, float y, float width, float phase) {
  EXPECT_NEAR(p.position.x, x, 1e-3f);
  EXPECT_NEAR(p.position.y, y, 1e-3f);
  EXPECT_NEAR(p.width, width, 1e-5f);
  EXPECT_NEAR(p.phase, phase, 1e-5f);
}

const BoltPoint& At(const BoltList& bolt, size_t i) { return *std::next(bolt.begin(), long(i)); }

// ---------------------------------------------------------------------------------------
// Records

TEST(LightningRecords, VersionTwoValuesLandInTheirFieldsWithTheirFactors) {
  tw_test::RecordReadResult r = tw_test::ReadRecord(kFixtureLightningV2, kFixtureLightningV2Size);
  ASSERT_NE(r.object, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u);
  auto* d = tw_test::As<DS_LightningGN>(r);
  ASSERT_NE(d, nullptr);

  EXPECT_EQ(d->m_CoreWidth.Get(), 6u);
  EXPECT_EQ(d->m_Subdivisions.Get(), 5u);
  EXPECT_FLOAT_EQ(d->m_Displacement.Derived(), 0.3f);
  EXPECT_EQ(d->m_Seed.Get(), 1234u);
  EXPECT_FLOAT_EQ(d->m_ForkLength.Derived(), 0.45f);
  EXPECT_NEAR(d->m_ForkAngle.Derived(), 3.1415927f / 4.0f, 1e-6f);
  EXPECT_FLOAT_EQ(d->m_Taper.Derived(), 0.7f);
  EXPECT_EQ(d->m_FirstForks.Get(), 3u);
  EXPECT_EQ(d->m_SecondForks.Get(), 2u);
  EXPECT_EQ(d->m_ThirdForks.Get(), 1u);
  EXPECT_FLOAT_EQ(d->m_Flicker.Derived(), 0.6f);
  EXPECT_EQ(d->m_GlowWidth.Get(), 24u);
  EXPECT_EQ(d->m_RandomEachTime.Get(), 7);

  // The string generator's end points, then the textured and generator parts.
  EXPECT_EQ(d->m_Start.Get(), D3DXVECTOR3(10.0f, 20.0f, 1.0f));
  EXPECT_EQ(d->m_End.Get(), D3DXVECTOR3(200.0f, 150.0f, 2.0f));
  ASSERT_EQ(d->m_Images.size(), 1u);
  EXPECT_EQ(d->m_Images[0].Path(), L"storm\\bolt.png");
  EXPECT_EQ(d->m_EffectLink.Path(), L"storm\\particles.fx");
  EXPECT_EQ(d->m_Color1.Get(), 0xFFEEDDul);
  EXPECT_EQ(d->m_Color2.transparency.Get(), 40u);
  EXPECT_EQ(d->m_BlendMode.Get(), 1);
  EXPECT_EQ(d->m_MirrorHorizontal.Get(), 1);
  EXPECT_EQ(d->m_PathEmission.Get(), 1);
  EXPECT_EQ(d->Name(), L"storm");
  // The record's own time line stays as it was stored.
  EXPECT_EQ(d->TimeLine().m_Mode.Get(), DS_TimeLineControl::kModeIntervals);
  EXPECT_FLOAT_EQ(d->TimeLine().m_FadeInTime.Seconds(), 0.3f);
  EXPECT_EQ(d->TimeLine().Intervals().size(), 1u);
}

TEST(LightningRecords, VersionOneTurnsItsSevenOldValuesIntoARandomCycle) {
  tw_test::RecordReadResult r = tw_test::ReadRecord(kFixtureLightningV1, kFixtureLightningV1Size);
  ASSERT_NE(r.object, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u);
  auto* d = tw_test::As<DS_LightningGN>(r);
  ASSERT_NE(d, nullptr);
  // The fields around the old values are still in step.
  EXPECT_EQ(d->m_ThirdForks.Get(), 1u);
  EXPECT_FLOAT_EQ(d->m_Flicker.Derived(), 0.6f);
  EXPECT_EQ(d->m_GlowWidth.Get(), 24u);
  EXPECT_EQ(d->m_RandomEachTime.Get(), 7);
  EXPECT_EQ(d->m_End.Get(), D3DXVECTOR3(200.0f, 150.0f, 2.0f));

  // Old values 250, 1234, 3005, 509, 2000 ms over 10 with integer division: hundredths
  // 25, 123, 300, 50, 200, in place of the stored time line (intervals, fades 30 and 40).
  const DS_TimeLineControl& line = d->TimeLine();
  EXPECT_EQ(line.m_Mode.Get(), DS_TimeLineControl::kModeRandomCycle);
  EXPECT_EQ(line.m_FadeInTime.Get(), 25u);
  EXPECT_FLOAT_EQ(line.m_FadeInTime.Seconds(), 0.25f);
  EXPECT_EQ(line.m_FadeOutTime.Get(), 123u);
  EXPECT_FLOAT_EQ(line.m_FadeOutTime.Seconds(), 1.23f);
  EXPECT_EQ(line.m_ShownTime.minimum.Get(), 300u);
  EXPECT_EQ(line.m_ShownTime.maximum.Get(), 300u);
  EXPECT_EQ(line.m_HiddenTime.minimum.Get(), 50u);
  EXPECT_EQ(line.m_HiddenTime.maximum.Get(), 200u);
}

TEST(LightningRecords, WritingWhatWasReadGivesVersionTwoBytes) {
  for (const tw_test::Fixture& f : {TW_FIXTURE(LightningV2), TW_FIXTURE(LightningV1)}) {
    SCOPED_TRACE(f.name);
    tw_test::RecordReadResult r = tw_test::ReadRecord(f);
    ASSERT_NE(r.object, nullptr);
    const std::vector<unsigned char> written = tw_test::Written(*r.object);
    // Read back, the fields of the old record come out the same.
    tw_test::RecordReadResult again = tw_test::ReadRecord(written.data(), written.size());
    ASSERT_NE(again.object, nullptr);
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.remaining, 0u);
    EXPECT_EQ(tw_test::Written(*again.object), written);
    if (std::string(f.name) == "LightningV2") {
      EXPECT_EQ(written, tw_test::Bytes(f));
    }
    auto* d = tw_test::As<DS_LightningGN>(again);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_Seed.Get(), 1234u);
    EXPECT_EQ(d->TimeLine().m_Mode.Get(),
              f.name == std::string("LightningV1") ? DS_TimeLineControl::kModeRandomCycle
                                                   : DS_TimeLineControl::kModeIntervals);
  }
}

// ---------------------------------------------------------------------------------------
// The bolt

// A bolt from (40, 100) to (240, 100): displacement 0.4, fork length 0.5, fork angle
// pi / 2, taper 0.6 (value 40).
DS_LightningGN Bolt(unsigned subdivisions, unsigned first, unsigned second = 0, unsigned third = 0) {
  DS_LightningGN d;
  d.m_Start.Store(D3DXVECTOR3(40.0f, 100.0f, 0.0f));
  d.m_End.Store(D3DXVECTOR3(240.0f, 100.0f, 0.0f));
  d.m_Subdivisions.Store(subdivisions);
  d.m_Displacement.Set(100u);
  d.m_ForkLength.Set(50u);
  d.m_ForkAngle.Set(100u);
  d.m_Taper.Set(40u);
  d.m_FirstForks.Store(first);
  d.m_SecondForks.Store(second);
  d.m_ThirdForks.Store(third);
  d.m_Seed.Store(1u);
  return d;
}

TEST(LightningBolt, WithoutStepsOrForksTheBoltStopsTwoThirdsOfTheWayAndDrawsNothing) {
  DS_LightningGN d = Bolt(0, 0, 5, 7);  // second and third forks mean nothing without first ones
  d.m_Seed.Store(77u);
  std::srand(5);
  d.Regenerate();
  // Two points: the start, and the end moved to 0.67 of the way: (40 + 134, 100). The
  // width runs from 1 x 0.6 at the last point, growing by (1 - 0.6) / 2 per point.
  ASSERT_EQ(d.m_Bolt.size(), 2u);
  ExpectPoint(At(d.m_Bolt, 0), 40.0f, 100.0f, 0.8f, 1.0f);
  ExpectPoint(At(d.m_Bolt, 1), 174.0f, 100.0f, 0.6f, 0.0f);
  EXPECT_TRUE(At(d.m_Bolt, 0).children.empty());
  EXPECT_TRUE(At(d.m_Bolt, 1).children.empty());
  EXPECT_EQ(DS_LightningGN::CountSegments(d.m_Bolt), 1u);
  EXPECT_EQ(DS_LightningGN::CountCaps(d.m_Bolt), 2u);
  // Reseeded with the seed and nothing drawn: the next object draws the seed's first value.
  CrtRand model{77};
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(LightningBolt, OneStepAndOneForkAfterSeedOne) {
  DS_LightningGN d = Bolt(1, 1);
  std::srand(99);  // Regenerate reseeds with 1
  d.Regenerate();
  CrtRand model{1};
  // The plan: one first-level entry, no draws. The step over (A, B): d = (200, 0), side
  // (0, -200); r = 41 / 32767 x 0.4; 18467 is odd: s = -1.
  const float r = model.Unit() * 0.4f;
  const float s = (model.Next() & 1) ? -1.0f : 1.0f;
  ASSERT_EQ(s, -1.0f);
  const float my = 100.0f + s * r * -200.0f;  // M = (140, 100.1001)
  // Smoothing: M' = A + 0.67 (M - A), X = B + 0.67 (M - B), B' = M + 0.67 (B - M).
  const float mx1 = 40.0f + 0.67f * 100.0f, my1 = 100.0f + 0.67f * (my - 100.0f);
  const float xx = 240.0f + 0.67f * -100.0f, xy = 100.0f + 0.67f * (my - 100.0f);
  const float bx = 140.0f + 0.67f * 100.0f, by = my + 0.67f * (100.0f - my);
  // The attach index: 6334 % 4 = 2, the inserted point X.
  const int attach = model.Next() % 4;
  ASSERT_EQ(attach, 2);

  ASSERT_EQ(d.m_Bolt.size(), 4u);
  // Widths from the last point: 0.6, 0.7, 0.8, 0.9; phases 0, 1/3, 2/3, 1.
  ExpectPoint(At(d.m_Bolt, 0), 40.0f, 100.0f, 0.9f, 1.0f);
  ExpectPoint(At(d.m_Bolt, 1), mx1, my1, 0.8f, 2.0f / 3.0f);
  ExpectPoint(At(d.m_Bolt, 2), xx, xy, 0.7f, 1.0f / 3.0f);
  ExpectPoint(At(d.m_Bolt, 3), bx, by, 0.6f, 0.0f);
  for (size_t i : {0u, 1u, 3u}) EXPECT_TRUE(At(d.m_Bolt, i).children.empty()) << i;

  // The fork at X: V = B - X, turned a quarter towards perp = (0, 1) (26500 is even:
  // s = +1), scaled by the fork length 0.5 and k = 0.5 + 0.5 x 19169 / 32767. Built with
  // no steps: X and 0.67 of the way to its end; widths 0.7 x 0.6 at its end and
  // 0.42 + 0.7 x 0.4 / 2 at X; phases 1/3 and 0.
  const float vx = 240.0f - xx, vy = 100.0f - xy;
  const float length = std::sqrt(vx * vx + vy * vy);
  ASSERT_EQ(model.Next() & 1, 0);
  const float k = 0.5f + 0.5f * model.Unit();
  const float angle = 100.0f * 0.015707964f;
  const float ex = xx + (vx * std::cos(angle)) * 0.5f * k;
  const float ey = xy + (vy * std::cos(angle) + length * std::sin(angle)) * 0.5f * k;
  const BoltList& fork = At(d.m_Bolt, 2).children;
  ASSERT_EQ(fork.size(), 2u);
  ExpectPoint(At(fork, 0), xx, xy, 0.56f, 1.0f / 3.0f);
  ExpectPoint(At(fork, 1), xx + 0.67f * (ex - xx), xy + 0.67f * (ey - xy), 0.42f, 0.0f);
  EXPECT_NEAR(At(fork, 1).position.y, 117.855f, 1e-2f);  // 100.067 + 0.67 x 67 x 0.3963
  EXPECT_EQ(DS_LightningGN::CountSegments(d.m_Bolt), 4u);
  EXPECT_EQ(DS_LightningGN::CountCaps(d.m_Bolt), 4u);
  // Five draws were taken; the objects after it go on from the sixth.
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(LightningBolt, ForkPlanDrawsSecondLevelSpreadThenAssignsItToFirstLevel) {
  // Three first forks, two second, three third: the three third entries go to second
  // entries rand() % 2, then second entries 0 and 1 to first entries rand() % 3. Without
  // subdivision every bolt has two points, so at most two forks grow on the main bolt;
  // the structure shows the plan through the forks that do.
  DS_LightningGN d = Bolt(0, 3, 2, 3);
  d.m_RandomEachTime.Store(1);
  std::srand(11);
  d.Regenerate();
  CrtRand model{11};
  int thirds[2] = {0, 0};
  for (int i = 0; i < 3; ++i) ++thirds[model.Next() % 2];
  int seconds[3][2] = {};
  int secondCount[3] = {0, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const int owner = model.Next() % 3;
    seconds[owner][secondCount[owner]++] = i;
  }
  // Attach indices of the three first entries (two points); the first entry at an index
  // wins. Walk from index 1 down to 0.
  const int attach[3] = {model.Next() % 2, model.Next() % 2, model.Next() % 2};
  for (int index = 1; index >= 0; --index) {
    SCOPED_TRACE(testing::Message() << "point " << index);
    int entry = -1;
    for (int e = 0; e < 3 && entry < 0; ++e)
      if (attach[e] == index) entry = e;
    const BoltPoint& point = At(d.m_Bolt, size_t(index));
    if (entry < 0) {
      EXPECT_TRUE(point.children.empty());
      continue;
    }
    ASSERT_EQ(point.children.size(), 2u);
    model.Skip(2);  // the fork's sign and length
    // The fork's own plan: its second-level entries take their attach draws, and each
    // that attaches grows a fork of its own with its third-level entries after it.
    int forks = 0;
    const int n = secondCount[entry];
    std::vector<int> subAttach;
    for (int e = 0; e < n; ++e) subAttach.push_back(model.Next() % 2);
    for (int sub = 1; sub >= 0; --sub) {
      int found = -1;
      for (int e = 0; e < n && found < 0; ++e)
        if (subAttach[e] == sub) found = e;
      const BoltPoint& forkPoint = At(point.children, size_t(sub));
      if (found < 0) {
        EXPECT_TRUE(forkPoint.children.empty());
        continue;
      }
      ++forks;
      ASSERT_EQ(forkPoint.children.size(), 2u);
      const int planned = thirds[seconds[entry][found]];
      model.Skip(2);
      std::vector<int> thirdAttach;
      for (int e = 0; e < planned; ++e) thirdAttach.push_back(model.Next() % 2);
      for (int t = 1; t >= 0; --t) {
        bool any = false;
        for (int a : thirdAttach) any = any || a == t;
        EXPECT_EQ(At(forkPoint.children, size_t(t)).children.empty(), !any);
        if (any) model.Skip(2);  // a third-level fork: no plan, no attach draws
      }
    }
    EXPECT_LE(forks, n);
  }
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(LightningBolt, BoltsWithoutStepsGiveForksWithoutSteps) {
  // Subdivisions 0 with a fork: the fork gets no steps (not 0 - 1 wrapped to four
  // billion), so it has two points.
  DS_LightningGN none = Bolt(0, 1);
  none.Regenerate();
  size_t forks = 0;
  for (const BoltPoint& p : none.m_Bolt)
    if (!p.children.empty()) {
      ++forks;
      EXPECT_EQ(p.children.size(), 2u);
    }
  EXPECT_EQ(forks, 1u);
}

// The bolt's shape by the building rules, worked out from the rand model alone: how many
// points each bolt has and at which of them its forks grow, from the last point to the
// first. Positions are left out; the draws that make them are skipped in their places.
struct PlanModel {
  std::vector<PlanModel> plan;
};

std::vector<PlanModel> ForkPlanModel(CrtRand& r, unsigned first, unsigned second, unsigned third) {
  std::vector<PlanModel> plan;
  if (first == 0) return plan;
  std::vector<PlanModel> seconds(second);
  if (second != 0)
    for (unsigned i = 0; i < third; ++i) seconds[unsigned(r.Next()) % second].plan.emplace_back();
  plan.resize(first);
  for (unsigned i = 0; i < second; ++i) plan[unsigned(r.Next()) % first].plan.push_back(seconds[i]);
  return plan;
}

// "points[index: fork, ...]" for a bolt of `steps` steps with this plan, drawing as it goes;
// forks[level] counts the forks that grow on each level.
std::string BoltModel(CrtRand& r, unsigned steps, const std::vector<PlanModel>& plan, size_t (&forks)[4],
                      size_t level = 0) {
  const size_t points = size_t(2) << steps;  // 2^steps + 1 before smoothing, 2^(steps + 1) after
  r.Skip(2 * ((1 << steps) - 1));            // every midpoint: its displacement, then its side
  std::vector<size_t> attach;
  for (size_t e = 0; e < plan.size(); ++e) attach.push_back(size_t(r.Next()) % points);
  std::string out = std::to_string(points) + "[";
  for (size_t i = points; i-- > 0;) {
    for (size_t e = 0; e < plan.size(); ++e) {
      if (attach[e] != i) continue;
      ++forks[level];
      r.Skip(2);  // the fork's side and length
      out += std::to_string(i) + ": " + BoltModel(r, steps > 0 ? steps - 1 : 0, plan[e].plan, forks, level + 1) +
             ", ";
      break;
    }
  }
  return out + "]";
}

std::string Describe(const BoltList& bolt) {
  std::string out = std::to_string(bolt.size()) + "[";
  size_t i = bolt.size();
  for (auto it = bolt.rbegin(); it != bolt.rend(); ++it) {
    --i;
    if (!it->children.empty()) out += std::to_string(i) + ": " + Describe(it->children) + ", ";
  }
  return out + "]";
}

TEST(LightningBolt, ForkCountsAreUsedAsStoredWithTheirDraws) {
  // Counts an author sets (above the 16 a level that was once the limit) and counts far
  // beyond any bolt (four billion on every level). No bolt that fits one batch of 16,384
  // quads shows more than a third of that many forks on a level (each fork has a start
  // cap, a segment and an end cap), so a level's count is used up to 5,461 and cut there.
  struct Case {
    unsigned stored, first, second, third;
    unsigned steps;  // those that fit a batch
    size_t forks[3];  // that grow on each level, from seed 1
  };
  const Case cases[] = {
      // 129 + 20 x 65 = 1,429 quads at most; two of the 20 entries draw a point taken
      // before them.
      {6, 20, 0, 0, 6, {18, 0, 0}},
      // 257 + 40 x 129 + 24 x 65 + 20 x 33 = 7,637 quads at most.
      {7, 40, 24, 20, 7, {37, 22, 14}},
      // 3 steps (see the next test): every one of the 16 points grows a fork.
      {4000000000u, 4000000000u, 4000000000u, 4000000000u, 3, {16, 15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " steps, forks " << c.first << "/" << c.second << "/" << c.third);
    DS_LightningGN d = Bolt(c.stored, c.first, c.second, c.third);
    std::srand(99);  // Regenerate reseeds with 1
    d.Regenerate();

    CrtRand model{1};
    const unsigned cap = 16384 / 3;
    const std::vector<PlanModel> plan =
        ForkPlanModel(model, std::min(c.first, cap), std::min(c.second, cap), std::min(c.third, cap));
    size_t forks[4] = {0, 0, 0, 0};
    const std::string expected = BoltModel(model, c.steps, plan, forks);
    EXPECT_EQ(Describe(d.m_Bolt), expected);
    for (size_t level = 0; level < 3; ++level) EXPECT_EQ(forks[level], c.forks[level]) << "level " << level + 1;
    const unsigned quads = DS_LightningGN::CountSegments(d.m_Bolt) + DS_LightningGN::CountCaps(d.m_Bolt);
    EXPECT_LE(quads, unsigned(kMaxQuadsPerBuffer));
    // Every draw came in the order of the rules: the objects after it go on from here.
    EXPECT_EQ(std::rand(), model.Next());
  }
}

TEST(LightningBolt, StepsAreCutOnlyWhereTheWorstCaseBoltWouldOverflowABatch) {
  // The core batch of s steps with F1, F2, F3 forks at most: (2^(s+1) + 1) for the main
  // bolt, (2^s + 1) per first-level fork, (2^(s-1) + 1) and (2^(s-2) + 1) below, against
  // 16,384 quads.
  struct Case {
    unsigned stored, first, second, third, steps;
  };
  const Case cases[] = {
      {9, 16, 16, 16, 9},    // 1025 + 16 x 513 + 16 x 257 + 16 x 129 = 15,409
      {10, 16, 16, 16, 9},   // 2049 + 16 x 1025 = 18,449 already overflows
      {12, 0, 0, 0, 12},     // 8193
      {13, 0, 0, 0, 12},     // 16,385
      {13, 0, 16, 16, 12},   // no first-level forks: the others cannot grow
      {12, 1, 0, 0, 12},     // 8193 + 4097 = 12,290
      {12, 2, 0, 0, 11},     // 8193 + 2 x 4097 = 16,387; 11: 4097 + 2 x 2049 = 8195
      {11, 4, 4, 4, 10},     // 4097 + 4 x 2049 + 4 x 1025 + 4 x 513 = 18,445
      {16, 16, 0, 0, 9},
      {3, 16, 16, 16, 3},
      {0xFFFFFFFFu, 0, 0, 0, 12},
      // A level's forks attach at distinct points of the bolts they grow on: 5,461 first
      // forks on a bolt of 5 steps are at most its 64 points, 65 + 64 x 33 = 2,177.
      {5, 5461, 0, 0, 5},
      {8, 5461, 0, 0, 6},  // 7: 257 + 256 x 129 = 33,281; 6: 129 + 128 x 65 = 8,449
      // Four billion on every level: 3 steps give at most 16, 16 x 8 and 128 x 4 forks,
      // 17 + 16 x 9 + 128 x 5 + 512 x 3 = 2,337; 4 steps 33 + 32 x 17 + 512 x 9 + 4096 x 5.
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 3},
      {7, 40, 24, 20, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " steps, forks " << c.first << "/" << c.second << "/" << c.third);
    EXPECT_EQ(DS_LightningGN::StepsThatFit(c.stored, c.first, c.second, c.third), c.steps);
  }

  // Twelve steps without forks pass unchanged: 2^13 points after smoothing, built from
  // two draws for each of the 2^12 - 1 midpoints and nothing else.
  DS_LightningGN bolt = Bolt(12, 0);
  bolt.Regenerate();
  EXPECT_EQ(bolt.m_Bolt.size(), 8192u);
  EXPECT_EQ(DS_LightningGN::CountSegments(bolt.m_Bolt) + DS_LightningGN::CountCaps(bolt.m_Bolt), 8193u);
  CrtRand model{1};
  model.Skip(2 * 4095);
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(LightningBolt, CoincidentEndPointsGiveFinitePoints) {
  DS_LightningGN d = Bolt(3, 2, 2, 2);
  d.m_End.Store(d.m_Start.Get());
  d.Regenerate();
  std::vector<const BoltList*> open{&d.m_Bolt};
  size_t points = 0;
  while (!open.empty()) {
    const BoltList* bolt = open.back();
    open.pop_back();
    for (const BoltPoint& p : *bolt) {
      ++points;
      EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y)) << points;
      EXPECT_TRUE(std::isfinite(p.width) && std::isfinite(p.phase)) << points;
      if (!p.children.empty()) open.push_back(&p.children);
    }
  }
  EXPECT_GE(points, 16u);
}

// ---------------------------------------------------------------------------------------
// Appearances and brightness

TEST(LightningRuntime, ABoltIsBuiltOncePerAppearanceAndTheSameEachTimeWithoutRandomEachTime) {
  DS_LightningGN d = Bolt(2, 1);
  d.m_Seed.Store(42u);
  d.TimeLine().m_Mode.Set(DS_TimeLineControl::kModeIntervals);
  d.TimeLine().AddInterval(DS_TimeInterval{0.0f, 2.0f, 0.5f, 1.5f});
  std::unique_ptr<DS_ParticlesObj> object(static_cast<DS_ParticlesObj*>(d.CreateRuntimeObject()));
  auto& g = *static_cast<DS_LightningGN*>(object->Generator());
  EXPECT_EQ(object->BatchCount(), 3u);
  const size_t first = g.m_Bolt.size();
  ASSERT_EQ(first, 8u);
  const D3DXVECTOR3 shape = At(g.m_Bolt, 3).position;

  struct Step {
    float loop;
    bool rebuilt;
  };
  // Fade-in (first appearance: rebuilt), visible, hidden, fade-in again (rebuilt).
  for (const Step& step : {Step{0.2f, true}, Step{1.0f, false}, Step{3.0f, false}, Step{0.3f, true}}) {
    SCOPED_TRACE(testing::Message() << "loop time " << step.loop);
    g.TimeLine().SetLoopTime(step.loop);
    std::srand(500);
    object->UpdateFrame(step.loop);
    EXPECT_FLOAT_EQ(g.m_BoltClock, step.loop);
    // A rebuild reseeds with 42; otherwise the sequence is untouched.
    CrtRand model{step.rebuilt ? 42u : 500u};
    // Three pairs split (two draws each), the attach index, the fork's two draws and its
    // one step over one pair.
    if (step.rebuilt) model.Skip(3 * 2 + 1 + 2 + 2);
    EXPECT_EQ(std::rand(), model.Next());
    EXPECT_EQ(g.m_Shown, step.loop < 2.0f ? 1 : 0);
    EXPECT_EQ(g.m_Bolt.size(), first);
    EXPECT_EQ(At(g.m_Bolt, 3).position, shape);
  }
  // A clone carries the bolt, the clock and the flag; Reset clears the clock only.
  std::unique_ptr<DS_ParticleGenerator> copy(g.Clone());
  auto& c = static_cast<DS_LightningGN&>(*copy);
  EXPECT_EQ(c.m_Bolt.size(), first);
  EXPECT_FLOAT_EQ(c.m_BoltClock, 0.3f);
  c.Reset();
  EXPECT_FLOAT_EQ(c.m_BoltClock, 0.0f);
  EXPECT_EQ(c.m_Shown, 1);
}

TEST(LightningRuntime, BrightnessFollowsEachStateOfTheTimeLine) {
  DS_LightningGN d;
  d.m_Flicker.Set(60u);
  d.TimeLine().m_Mode.Set(DS_TimeLineControl::kModeIntervals);
  // Fade in over 0..2, visible to 8, fade out over 8..10.
  d.TimeLine().AddInterval(DS_TimeInterval{0.0f, 10.0f, 2.0f, 8.0f});
  d.m_BoltClock = 0.75f;
  const float noise = float(FractalNoise1D(750.0, 75.0, 0.5, 4));
  const struct {
    float loop, phase, want;
  } cases[] = {
      // Fade-in at alpha 0.5: lit where alpha > 1 - phase, else 3 (alpha + phase - 0.666).
      {1.0f, 0.8f, 1.0f},
      {1.0f, 0.2f, 3.0f * (0.5f + 0.2f - 0.666f)},
      {1.0f, 0.5f, 3.0f * (0.5f + 0.5f - 0.666f)},
      // Visible: 1 - (N + 1) x 0.6 x 0.5 whatever the phase.
      {5.0f, 0.0f, 1.0f - (noise + 1.0f) * 0.3f},
      {5.0f, 1.0f, 1.0f - (noise + 1.0f) * 0.3f},
      // Fade-out at alpha 0.5: alpha squared.
      {9.0f, 0.9f, 0.25f},
      // Hidden: alpha, 0.
      {11.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " phase " << c.phase);
    d.TimeLine().SetLoopTime(c.loop);
    EXPECT_NEAR(d.Brightness(c.phase), c.want, 1e-5f);
  }
  // No flicker: fully lit while visible.
  d.m_Flicker.Set(0u);
  d.TimeLine().SetLoopTime(5.0f);
  EXPECT_FLOAT_EQ(d.Brightness(0.5f), 1.0f);
}

}  // namespace
