// Smoke and radial rays without a device: records read from document-builder bytes, a
// puff's set-up, motion and life, the fan's quads with its seeded gaps, and the shared rand
// sequence around a rebuild. Expected values are worked out from the classes' rules with
// the C runtime's rand model.
#include "SmokeRaysTestSupport.h"

#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"

#include "smoke_rays_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using tw_test::CrtRand;
using tw_test::HoldAlpha;
using tw_test::RecordCase;
using tw_test::RecordReadResult;
using tw_test::RunningGenerator;

constexpr double kPi = 3.14159265358979;

void ExpectVector(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

D3DXVECTOR3 Position(const DX_V::PCT& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

// ---------------------------------------------------------------------------------------
// Records

void CheckSharedTexPart(const DS_TexParticleGenerator& d, size_t images) {
  ASSERT_EQ(d.m_Images.size(), images);
  EXPECT_EQ(d.m_Images[0].Path(), L"smoke\\puff.png");
  EXPECT_EQ(d.m_Images[0].Stamp(), 31);
  EXPECT_EQ(d.m_EffectLink.Path(), L"smoke\\smoke.fx");
  EXPECT_EQ(d.m_Color1.Get(), 0x3366CCul);
  EXPECT_EQ(d.m_Color1.transparency.Get(), 20u);
  EXPECT_EQ(d.m_Color2.Get(), 0x00FF00ul);
  EXPECT_EQ(d.m_BlendMode.Get(), 3);
  EXPECT_EQ(d.m_MirrorVertical.Get(), 1);
  EXPECT_EQ(d.m_Life.Get(), 11u);
  EXPECT_EQ(d.m_EmissionRate.Get(), 13u);
  EXPECT_EQ(d.m_PathEmission.Get(), 1);
  ASSERT_EQ(d.m_Stored.size(), 1u);
  ExpectVector(d.m_Stored.front().position, D3DXVECTOR3(1.0f, 2.0f, 3.0f), 0.0f);
  EXPECT_EQ(d.TimeLine().m_Mode.Get(), 2);
}

void CheckSmoke(const RecordReadResult& r) {
  auto* d = tw_test::As<DS_Smoke>(r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_Wind.Get(), 75u);
  EXPECT_FLOAT_EQ(d->m_Wind.Derived(), 50.0f);  // 2 x 75 - 100
  EXPECT_EQ(d->m_OriginLife.Get(), 125u);
  EXPECT_NEAR(d->m_OriginLife.Derived(), 5.0f, 1e-5f);  // 125 x 0.04 s
  EXPECT_EQ(d->m_Rate.Get(), 9u);
  EXPECT_EQ(d->m_SecondValue.Get(), 48u);
  EXPECT_EQ(d->m_Direction.Get(), 90u);
  EXPECT_NEAR(d->m_OriginClock.Derived(), 1.2f, 1e-6f);  // 60 x 0.02
  ExpectVector(d->m_Centre.Get(), D3DXVECTOR3(160.0f, 180.0f, 2.0f), 0.0f);
  CheckSharedTexPart(*d, 1);
}

void CheckRays(const RecordReadResult& r) {
  auto* d = tw_test::As<DS_RadialRays>(r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_RayLength.Get(), 150u);
  EXPECT_EQ(d->m_RayWidth.Get(), 24u);
  EXPECT_EQ(d->m_RayCount.Get(), 12u);
  EXPECT_EQ(d->m_ImageIndex.Get(), 1);
  EXPECT_EQ(d->m_RandomRays.Get(), 1);
  EXPECT_EQ(d->m_Seed.Get(), 4242u);
  EXPECT_NEAR(d->m_Irregularity.Derived(), 0.7f, 1e-6f);  // 1 - 30 / 100
  EXPECT_NEAR(d->m_TurnSpeed.Derived(), 0.5f, 1e-6f);     // 25 x 0.02
  EXPECT_EQ(d->m_TurnMode.Get(), 2);
  EXPECT_NEAR(d->m_FadeDepth.Derived(), 0.6f, 1e-6f);       // 1 - 40 / 100
  EXPECT_NEAR(d->m_SwingAmplitude.Derived(), 0.8f, 1e-6f);  // 80 / 100
  ExpectVector(d->m_Centre.Get(), D3DXVECTOR3(200.0f, 60.0f, 0.0f), 0.0f);
  CheckSharedTexPart(*d, 2);
  EXPECT_EQ(d->m_Images[1].Path(), L"smoke\\ray.png");
}

// Version 1 is the only layout; the readers do not look at the version, so a record
// stamped otherwise reads the same fields.
const RecordCase kRecordCases[] = {
    {TW_FIXTURE(Smoke), true, CheckSmoke},
    {TW_FIXTURE(SmokeStampedV7), false, CheckSmoke},
    {TW_FIXTURE(RadialRays), true, CheckRays},
    {TW_FIXTURE(RadialRaysStampedV0), false, CheckRays},
};

TEST(SmokeRaysRecords, EveryVersionReadsIntoItsFields) { tw_test::ExpectEveryRecordReads(kRecordCases); }

TEST(SmokeRaysRecords, CurrentRecordsAndTheirCopiesWriteBackByteForByte) {
  tw_test::ExpectCurrentRecordsWriteBack(kRecordCases, [](DS_ABObj_Constructor& object) -> DS_IOF_Item* {
    return dynamic_cast<DS_ParticleGenerator&>(object).Clone();
  });
}

// ---------------------------------------------------------------------------------------
// Smoke

// A smoke at (100, 150) rising straight up (direction 90, no spread), puffs of 2 s.
DS_Smoke RisingSmoke(unsigned wind = 50u) {
  DS_Smoke d;
  d.m_OriginLife.Set(50u);
  d.m_OriginClock.Set(50u);  // 1 s of emission per second
  d.m_Wind.Set(wind);
  d.m_Direction.Store(90u);
  d.m_Direction.halfWidth.Store(0u);
  d.m_Centre.Store(D3DXVECTOR3(100.0f, 150.0f, 0.0f));
  return d;
}

TEST(Smoke, APuffTakesTheWindFiveActionsAndItsDrawsInOrder) {
  DS_Smoke d = RisingSmoke(75u);
  std::srand(321);
  CrtRand model{321};
  std::unique_ptr<OriginParticle> puff(d.CreateParticle());
  model.Next();  // the base's direction
  const float spin = model.Unit() * 100.0f - 50.0f;
  const double angle = double(model.Unit()) * 360.0 * kPi / 180.0;

  EXPECT_NEAR(puff->life, 2.0f, 1e-6f);
  ExpectVector(puff->position, D3DXVECTOR3(100.0f, 150.0f, 0.0f), 0.0f);
  ExpectVector(puff->velocity, D3DXVECTOR3(0.0f, -100.0f, 0.0f), 1e-3f);  // 270 degrees on screen: up
  ExpectVector(puff->acceleration, D3DXVECTOR3(50.0f, 0.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(puff->size, 0.5f);
  EXPECT_FLOAT_EQ(puff->alpha, 0.0f);
  ExpectVector(puff->right, D3DXVECTOR3(float(std::cos(angle)), float(std::sin(angle)), 0.0f), 1e-5f);
  ExpectVector(puff->up, D3DXVECTOR3(float(-std::sin(angle)), float(std::cos(angle)), 0.0f), 1e-5f);

  ASSERT_EQ(puff->actionCount, 5);
  EXPECT_EQ(puff->actions[0].action, &MoveAction);
  EXPECT_EQ(puff->actions[1].action, &GrowAction);
  EXPECT_NEAR(puff->actions[1].params[0], 0.5f, 1e-6f);  // 1 / L
  EXPECT_EQ(puff->actions[2].action, &FadeInAction);
  EXPECT_NEAR(puff->actions[2].params[0], 5.0f, 1e-6f);  // 5 x alpha 1
  EXPECT_NEAR(puff->actions[2].params[1], 1.6f, 1e-6f);  // 0.8 x L
  EXPECT_EQ(puff->actions[3].action, &FadeOutAction);
  EXPECT_NEAR(puff->actions[3].params[0], 1.0f, 0.0f);
  EXPECT_NEAR(puff->actions[3].params[1], 2.0f, 1e-6f);
  EXPECT_EQ(puff->actions[4].action, &SpinAction);
  EXPECT_FLOAT_EQ(puff->actions[4].params[0], spin);
  // Three draws and no more.
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(Smoke, WindPullsNewPuffsSideways) {
  const struct {
    unsigned wind;
    float acceleration;
  } cases[] = {{50u, 0.0f}, {0u, -100.0f}, {100u, 100.0f}, {60u, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wind);
    DS_Smoke d = RisingSmoke(c.wind);
    std::unique_ptr<OriginParticle> puff(d.CreateParticle());
    EXPECT_FLOAT_EQ(puff->acceleration.x, c.acceleration);
    EXPECT_FLOAT_EQ(puff->acceleration.y, 0.0f);
  }
}

TEST(Smoke, APuffDriftsGrowsFadesInFastOutSlowlyAndDies) {
  // Life 2 s in steps of 0.25 s at time-line alpha 1. Fade-in (5 per second) while more
  // than 1.6 s is left: only the first step; fade-out (1 per second) from the first step
  // on. Size grows by 0.5 per second. Wind 75: 50 px/s^2 to the right, rising at 100 px/s.
  DS_Smoke d = RisingSmoke(75u);
  d.m_Particles.push_back(d.CreateParticle());
  const float alphas[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.75f};
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    d.UpdateParticles(0.25f);
    ASSERT_EQ(d.m_Particles.size(), 1u);
    const OriginParticle& puff = *d.m_Particles.front();
    EXPECT_NEAR(puff.alpha, alphas[step], 1e-5f);
    EXPECT_NEAR(puff.size, 0.5f + 0.125f * float(step + 1), 1e-5f);
    if (step == 1) {
      // After 0.5 s: x = 100 + 50 x 0.5^2 / 2, y = 150 - 100 x 0.5.
      ExpectVector(puff.position, D3DXVECTOR3(106.25f, 100.0f, 0.0f), 1e-3f);
    }
  }
  // Life 0 is still alive; the next step takes it below 0.
  d.UpdateParticles(0.25f);
  EXPECT_TRUE(d.m_Particles.empty());
}

TEST(Smoke, APuffWithoutLifeStaysFinite) {
  DS_Smoke d = RisingSmoke();
  d.m_OriginLife.Set(0u);
  d.m_Particles.push_back(d.CreateParticle());
  // A step of no time (a paused clock) keeps the puff of life 0 alive for one more step.
  d.UpdateParticles(0.0f);
  ASSERT_EQ(d.m_Particles.size(), 1u);
  const OriginParticle& puff = *d.m_Particles.front();
  EXPECT_TRUE(std::isfinite(puff.size));
  EXPECT_TRUE(std::isfinite(puff.alpha));
  EXPECT_TRUE(std::isfinite(puff.position.x) && std::isfinite(puff.position.y));
  d.UpdateParticles(0.1f);
  EXPECT_TRUE(d.m_Particles.empty());
}

TEST(Smoke, PuffsBornHiddenNeverShow) {
  DS_Smoke d = RisingSmoke();
  HoldAlpha(d.TimeLine(), 0.0f);
  std::unique_ptr<OriginParticle> puff(d.CreateParticle());
  EXPECT_FLOAT_EQ(puff->actions[2].params[0], 0.0f);
}

TEST(Smoke, LivePuffsStayWithinOneBatchWhateverTheRate) {
  DS_Smoke d = RisingSmoke();
  d.m_OriginLife.Set(1000u);  // 40 s: none dies during the test
  d.m_Rate.Store(0xFFFFFFFFu);
  RunningGenerator<DS_Smoke> smoke(d);  // the warm-up
  EXPECT_EQ(smoke->m_Particles.size(), kMaxParticlesPerList);
  for (int i = 1; i <= 5; ++i) smoke.Runtime().UpdateFrame(0.1f * float(i));
  EXPECT_EQ(smoke->m_Particles.size(), kMaxParticlesPerList);
}

TEST(Smoke, ASmokeHiddenThroughItsWarmUpSpendsTheBacklogDuringItsFadeIn) {
  // Hidden for the whole warm-up (100 steps of 0.05 s): no puff, 5 s of emission time kept.
  // Then four frames of 0.1 s through the fade-in, rate 8:
  //   alpha 0.25, interval 0.5:   5.1 s make 10 puffs, 0.1 s left;
  //   alpha 0.5,  interval 0.25:  0.2 s make none;
  //   alpha 0.75, interval 1/6:   0.3 s make one, 0.133 s left;
  //   alpha 1,    interval 0.125: 0.233 s make one, 0.108 s left.
  // By the end of the fade-in the backlog is out: less than one interval stays.
  DS_Smoke d = RisingSmoke();
  d.m_OriginLife.Set(1000u);
  d.m_Rate.Store(8u);
  HoldAlpha(d.TimeLine(), 0.0f);
  std::srand(55);
  CrtRand model{55};
  for (int i = 0; i < DS_Smoke::kWarmUpSteps; ++i) d.EmitParticles(DS_Smoke::kWarmUpStep);
  EXPECT_TRUE(d.m_Particles.empty());
  EXPECT_NEAR(d.m_EmissionTime, 5.0f, 1e-4f);

  const struct {
    float alpha;
    size_t puffs;
  } frames[] = {{0.25f, 10}, {0.5f, 10}, {0.75f, 11}, {1.0f, 12}};
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.alpha);
    HoldAlpha(d.TimeLine(), frame.alpha);
    d.EmitParticles(0.1f);
    ASSERT_EQ(d.m_Particles.size(), frame.puffs);
  }
  EXPECT_NEAR(d.m_EmissionTime, 0.108f, 1e-3f);
  EXPECT_LT(d.m_EmissionTime, 0.125f);
  // Each puff drew its direction, spin and start angle, in the order the puffs were made:
  // the first puff's spin is the 2nd draw, the twelfth puff's the 35th.
  model.Next();
  EXPECT_FLOAT_EQ(d.m_Particles.front()->actions[4].params[0], model.Unit() * 100.0f - 50.0f);
  model.Skip(32);  // draws 3 to 34
  EXPECT_FLOAT_EQ(d.m_Particles.back()->actions[4].params[0], model.Unit() * 100.0f - 50.0f);
  model.Next();
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(Smoke, TheWarmUpSimulatesFiveSecondsOfEmission) {
  // Rate 10 at alpha 1 for 100 steps of 0.05 s, puffs of 40 s: one puff per 0.1 s,
  // 49 or 50 of them depending on rounding at the last step.
  DS_Smoke d = RisingSmoke();
  d.m_OriginLife.Set(1000u);
  d.m_Rate.Store(10u);
  RunningGenerator<DS_Smoke> smoke(d);
  EXPECT_GE(smoke->m_Particles.size(), 49u);
  EXPECT_LE(smoke->m_Particles.size(), 50u);
  EXPECT_EQ(smoke.Runtime().BatchCount(), 1u);
}

TEST(Smoke, CopiesOwnTheirPuffs) {
  DS_Smoke d = RisingSmoke();
  d.m_OriginLife.Set(1000u);
  d.m_Rate.Store(10u);
  d.EmitParticles(0.35f);  // three puffs
  ASSERT_EQ(d.m_Particles.size(), 3u);
  std::unique_ptr<DS_ParticleGenerator> clone(d.Clone());
  auto* copy = dynamic_cast<DS_Smoke*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->m_Particles.size(), 3u);
  auto mine = d.m_Particles.begin();
  for (const OriginParticle* theirs : copy->m_Particles) {
    EXPECT_NE(theirs, *mine);
    EXPECT_EQ(theirs->position, (*mine)->position);
    ++mine;
  }
  // Ageing the original leaves the copy's puffs as they were.
  const float life = copy->m_Particles.front()->life;
  d.UpdateParticles(1.0f);
  EXPECT_FLOAT_EQ(copy->m_Particles.front()->life, life);
}

// ---------------------------------------------------------------------------------------
// Radial rays

// A fan of n rays 100 long and 10 wide at (200, 100), opaque red.
DS_RadialRays Fan(unsigned n) {
  DS_RadialRays d;
  d.m_RayLength.Store(100u);
  d.m_RayWidth.Store(10u);
  d.m_RayCount.Store(n);
  d.m_Centre.Store(D3DXVECTOR3(200.0f, 100.0f, 0.0f));
  d.m_Color1 = MediaColor(0x0000FFul, 0);
  return d;
}

// The tip of a quad: the middle of its far edge (p2, p3); its width: |p2 - p3|.
D3DXVECTOR3 Tip(const SpriteQuad& q) { return (Position(q.p[2]) + Position(q.p[3])) / 2.0f; }
float Width(const SpriteQuad& q) {
  const D3DXVECTOR3 across = Position(q.p[2]) - Position(q.p[3]);
  return D3DXVec3Length(&across);
}

TEST(RadialRays, ARegularFanHasEqualRaysEvenlySpaced) {
  DS_RadialRays d = Fan(4);
  std::srand(99);
  CrtRand model{99};
  std::vector<SpriteQuad> quads;
  d.BuildFan(quads);
  ASSERT_EQ(quads.size(), 4u);
  // Ray 0 along +x: corners (200, 105), (200, 95), (300, 105), (300, 95); ray 1 along +y
  // (a quarter turn): (195, 100), (205, 100), (195, 200), (205, 200).
  const D3DXVECTOR3 ray0[] = {{200, 105, 0}, {200, 95, 0}, {300, 105, 0}, {300, 95, 0}};
  const D3DXVECTOR3 ray1[] = {{195, 100, 0}, {205, 100, 0}, {195, 200, 0}, {205, 200, 0}};
  for (int i = 0; i < 4; ++i) {
    ExpectVector(Position(quads[0].p[i]), ray0[i], 1e-3f);
    ExpectVector(Position(quads[1].p[i]), ray1[i], 1e-3f);
  }
  ExpectVector(Tip(quads[2]), D3DXVECTOR3(100.0f, 100.0f, 0.0f), 1e-3f);
  ExpectVector(Tip(quads[3]), D3DXVECTOR3(200.0f, 0.0f, 0.0f), 1e-3f);
  for (const SpriteQuad& q : quads) {
    EXPECT_EQ(q.p[0].color, 0xFFFF0000u);  // red moved to bits 16-23, alpha 255
    EXPECT_FLOAT_EQ(q.p[0].u, 0.01f);
    EXPECT_FLOAT_EQ(q.p[0].v, 0.99f);
    EXPECT_FLOAT_EQ(q.p[3].u, 0.99f);
    EXPECT_FLOAT_EQ(q.p[3].v, 0.01f);
  }
  // One draw and no reseed.
  model.Next();
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(RadialRays, RandomRaysComeFromTheSeedAndTheSequenceGoesOnFromTheFirstDraw) {
  // Irregularity 50: m = 0.5, lengths 50..100 %, gaps 0.5 .. 1.5 steps of 2 pi / 3.
  DS_RadialRays d = Fan(3);
  d.m_RandomRays.Store(1);
  d.m_Seed.Store(77u);
  d.m_Irregularity.Set(50u);
  std::srand(1234);
  CrtRand outer{1234};
  std::vector<SpriteQuad> quads;
  d.BuildFan(quads);
  ASSERT_EQ(quads.size(), 3u);

  CrtRand seeded{77};
  const double step = 6.2831855 / 3.0;
  double angle = 0.0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const double e = 0.5 + double(seeded.Unit()) * 0.5;
    ExpectVector(Tip(quads[i]), D3DXVECTOR3(float(200.0 + 100.0 * e * std::cos(angle)),
                                            float(100.0 + 100.0 * e * std::sin(angle)), 0.0f), 1e-2f);
    EXPECT_NEAR(Width(quads[i]), 10.0 * e, 1e-3);
    ExpectVector(Position(quads[i].p[0]) / 2.0f + Position(quads[i].p[1]) / 2.0f,
                 D3DXVECTOR3(200.0f, 100.0f, 0.0f), 1e-3f);
    angle += 0.5 * step + double(seeded.Unit()) * step;
  }
  // srand(r0) with r0 the draw before the reseed.
  const int r0 = outer.Next();
  CrtRand after{std::uint32_t(r0)};
  EXPECT_EQ(std::rand(), after.Next());

  // The next rebuild draws the same fan.
  std::vector<SpriteQuad> again;
  d.BuildFan(again);
  ASSERT_EQ(again.size(), 3u);
  for (int i = 0; i < 3; ++i) ExpectVector(Tip(again[i]), Tip(quads[i]), 0.0f);
}

TEST(RadialRays, NoIrregularityGivesARegularFanButStillReseeds) {
  DS_RadialRays regular = Fan(6), random = Fan(6);
  random.m_RandomRays.Store(1);
  random.m_Seed.Store(5u);
  random.m_Irregularity.Set(0u);
  std::vector<SpriteQuad> want, got;
  regular.BuildFan(want);
  std::srand(8);
  CrtRand outer{8};
  random.BuildFan(got);
  ASSERT_EQ(got.size(), 6u);
  for (int i = 0; i < 6; ++i) ExpectVector(Tip(got[i]), Tip(want[i]), 1e-3f);
  CrtRand after{std::uint32_t(outer.Next())};
  EXPECT_EQ(std::rand(), after.Next());
}

TEST(RadialRays, CountsOfNothingAndBeyondOneBatch) {
  std::vector<SpriteQuad> quads;
  DS_RadialRays none = Fan(0);
  std::srand(3);
  CrtRand model{3};
  none.BuildFan(quads);
  EXPECT_TRUE(quads.empty());
  model.Next();
  EXPECT_EQ(std::rand(), model.Next());

  DS_RadialRays many = Fan(0xFFFFFFFFu);
  many.BuildFan(quads);
  EXPECT_EQ(quads.size(), DS_RadialRays::kMaxRays);
}

TEST(RadialRays, TheFanTurnsRunsBackOrSwings) {
  // Turn speed 50: 1 rad/s; the first update at 0.2 s advances the turn clock by 0.2.
  const struct {
    int mode;
    unsigned swing;
    double angle;
  } cases[] = {{0, 0u, 0.2}, {1, 0u, -0.2}, {2, 50u, 0.5 * std::sin(0.2)}, {2, 0u, 0.0}, {7, 0u, 0.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    DS_RadialRays d = Fan(2);
    d.m_TurnSpeed.Set(50u);
    d.m_TurnMode.Store(c.mode);
    d.m_SwingAmplitude.Set(c.swing);
    RunningGenerator<DS_RadialRays> rays(d);
    rays.Runtime().UpdateFrame(0.2f);
    EXPECT_NEAR(rays->TurnAngle(), c.angle, 1e-6);
    std::vector<SpriteQuad> quads;
    rays->BuildFan(quads);
    ASSERT_EQ(quads.size(), 2u);
    ExpectVector(Tip(quads[0]), D3DXVECTOR3(float(200.0 + 100.0 * std::cos(c.angle)),
                                            float(100.0 + 100.0 * std::sin(c.angle)), 0.0f), 1e-3f);
    // A copy carries the turn clock and matrix on.
    std::unique_ptr<DS_ParticleGenerator> clone(rays->Clone());
    auto* copy = static_cast<DS_RadialRays*>(clone.get());
    EXPECT_FLOAT_EQ(copy->m_TurnSpeed.Time(), rays->m_TurnSpeed.Time());
    EXPECT_EQ(copy->m_Turn, rays->m_Turn);
  }
}

TEST(RadialRays, TheTimeLineFadesByShrinkingOrByAlpha) {
  // Fade depth 50: k = 0.5; at alpha 0.5 the factor is 0.5 + 0.5 x 0.5 = 0.75.
  const struct {
    int target;
    float length, width;
    unsigned alpha;
  } cases[] = {{0, 75.0f, 7.5f, 255u}, {1, 100.0f, 10.0f, 191u}, {2, 100.0f, 10.0f, 255u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    DS_RadialRays d = Fan(1);
    d.m_FadeDepth.Set(50u);
    HoldAlpha(d.TimeLine(), 0.5f);
    d.TimeLine().m_FadeTarget.Store(c.target);
    std::vector<SpriteQuad> quads;
    d.BuildFan(quads);
    ASSERT_EQ(quads.size(), 1u);
    ExpectVector(Tip(quads[0]), D3DXVECTOR3(200.0f + c.length, 100.0f, 0.0f), 1e-3f);
    EXPECT_NEAR(Width(quads[0]), c.width, 1e-4f);
    EXPECT_EQ(quads[0].p[0].color >> 24, c.alpha);
  }
}

}  // namespace
