// The one-pass frame of the swimmers and the flows (update and vertex fill together, a
// block of records at a time, with the systems' per-frame settings taken once) against
// their rule sprite by sprite: the clocks, UpdateSprite on every record, then the fill.
// The records, every vertex of every frame and the draws from rand must be the same.
#include "core/render/StageView.h"
#include "objects/sprites/Flow.h"
#include "objects/sprites/SpriteGeometry.h"
#include "objects/sprites/Swimmers.h"

#include "tests/support/PictureSizeFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using MotionFrame = tw_test::PictureSize640x480;

// A flow whose sprites reach the sides often, each side with its own action: wrap with
// fades (sprites of many phases, so many colours), bounce, and return after a delay (draws
// from rand), with a sideways part that changes four times a second (more draws).
std::unique_ptr<DS_ParticleSystemCtrl> BusyFlow(int orientation) {
  auto d = std::make_unique<DS_FlowConstructor>();
  d->m_BaseSpeed = 400.0f;
  d->m_Direction.Set(30u);
  d->m_LateralSpeed.Set(40u);
  d->m_LateralRate.Set(16u);
  d->m_Orientation.Set(orientation);
  d->m_NormLeft = 0.25f;
  d->m_NormRight = 0.75f;
  d->m_NormTop = 0.25f;
  d->m_NormBottom = 0.75f;
  for (int side = 0; side < 4; ++side) {
    DS_BoundControl& c = d->Control(side);
    c.m_Mode.Store(side == 1 ? 1 : side == 3 ? 2 : 0);
    c.m_FadeOutTime.Store(300u);
    c.m_FadeInTime.Store(200u);
    c.m_DelayMin.Store(100u);
    c.m_DelayMax.Store(400u);
  }
  d->m_Transparency.Set(20u);
  d->m_Color.Store(0x00336699u);
  return d;
}

// Fish that turn at the sides and change speed every second, drawn from a strip of frames
// with both flips: the strip's frame switches during a fill.
std::unique_ptr<DS_ParticleSystemCtrl> StripFish() {
  auto d = std::make_unique<DS_FishConstructor>();
  d->m_MaxSpeedX = 300.0f;
  d->m_MaxSpeedY = 200.0f;
  d->m_Strip = true;
  d->m_FrameCount = 4;
  d->m_FrameRate = 12.0f;
  d->m_FlipHorizontal.Store(1);
  d->m_FlipVertical.Store(1);
  return d;
}

// Birds and ghosts: a fish's motion and more, through UpdateSprite. The ghosts' time line
// fades them out and in without pauses (1.5 s fades): their phase follows it, and they are
// placed anew while it is hidden.
template <class T>
std::unique_ptr<DS_ParticleSystemCtrl> Swimmer() {
  auto d = std::make_unique<T>();
  d->m_MaxSpeedX = 300.0f;
  d->m_MaxSpeedY = 200.0f;
  if constexpr (std::is_same_v<T, DS_GhostConstructor>) d->ApplyLegacyTimeLine();
  return d;
}

// Rain through a busy flow's sides: drops that run their phase cycle and respawn.
std::unique_ptr<DS_ParticleSystemCtrl> BusyRain() {
  auto d = std::make_unique<DS_RainConstructor>();
  d->m_BaseSpeed = 400.0f;
  d->m_Direction.Set(250u);
  d->m_PhaseSpeed = 0.7f;
  d->m_PhaseMin = 0.2f;
  for (int side = 0; side < 4; ++side) {
    DS_BoundControl& c = d->Control(side);
    c.m_Mode.Store(side == 1 ? 1 : 0);
    c.m_FadeOutTime.Store(300u);
    c.m_FadeInTime.Store(200u);
  }
  return d;
}

struct FrameRun {
  std::vector<std::vector<unsigned char>> frames;  // the vertex bytes of every frame
  std::vector<DS_SpriteState> sprites;             // the records after the last frame
  int nextRand = 0;
};

// kFrames frames of a system made by make from seed 5, `drawn` sprites filled of `records`,
// into a vertex array that starts `offset` vertices into its storage (an offset of 1 is
// not 16-byte aligned).
FrameRun RunFrames(const std::function<std::unique_ptr<DS_ParticleSystemCtrl>()>& make, UINT records, UINT drawn,
              size_t offset, bool onePass) {
  const int kFrames = 90;
  std::srand(5);
  std::unique_ptr<DS_ParticleSystemCtrl> d = make();
  d->m_SpriteSize.Store(20u);
  d->m_PhaseSpeed = 0.7f;
  d->m_SpriteCount.Store(records);
  ParticleGeomArray g;
  g.m_Description = d.get();
  g.BindCount(d->m_SpriteCount);
  std::vector<DX_V::PCT> storage(size_t(drawn) * 4 + offset);
  DX_V::PCT* out = storage.data() + offset;
  FrameRun run;
  for (int frame = 1; frame <= kFrames; ++frame) {
    const double t = frame / 30.0;
    if (onePass) {
      g.UpdateAndWriteVertices(t, *d, out, drawn);
    } else {
      g.UpdateClocks(t);
      for (DS_SpriteState& s : g.m_Sprites) d->UpdateSprite(s);
      g.WriteVertices(*d, out, drawn);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(out);
    run.frames.emplace_back(bytes, bytes + size_t(drawn) * 4 * sizeof(DX_V::PCT));
  }
  run.sprites = g.m_Sprites;
  run.nextRand = std::rand();
  g.UnbindCount();
  return run;
}

TEST_F(MotionFrame, OnePassMatchesTheRuleSpriteBySprite) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DS_ParticleSystemCtrl>()> make;
    UINT records;  // more than a block, and mostly not a whole number of blocks
    UINT drawn;
    size_t offset;
  };
  const UINT block = UINT(DS_BaseSpriteProp::kSpriteBlock);
  const Case cases[] = {
      {"flow, upright", [] { return BusyFlow(DS_FlowConstructor::kUpright); }, 2 * block + 22, 2 * block + 22, 0},
      {"flow, turned, fewer drawn", [] { return BusyFlow(DS_FlowConstructor::kTurned); }, 2 * block + 22, block + 97,
       0},
      {"flow, mirrored, unaligned", [] { return BusyFlow(DS_FlowConstructor::kMirrorToMotionX); }, block + 130,
       block + 130, 1},
      {"fish, strip, flipped", StripFish, block + 150, block + 150, 0},
      {"fish, strip, unaligned, one block drawn", StripFish, 2 * block, block, 1},
      {"fish, strip, fewer drawn than a block", StripFish, 2 * block + 200, 65, 0},
      {"bird", Swimmer<DS_BirdConstructor>, block + 150, block + 150, 0},
      {"ghost", Swimmer<DS_GhostConstructor>, block + 150, block + 150, 0},
      {"rain, fewer drawn", BusyRain, 2 * block + 22, block + 97, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameRun rule = RunFrames(c.make, c.records, c.drawn, c.offset, false);
    const FrameRun onePass = RunFrames(c.make, c.records, c.drawn, c.offset, true);
    ASSERT_EQ(rule.frames.size(), onePass.frames.size());
    for (size_t f = 0; f < rule.frames.size(); ++f) {
      ASSERT_TRUE(rule.frames[f] == onePass.frames[f]) << "vertices differ in frame " << f + 1;
    }
    ASSERT_EQ(rule.sprites.size(), onePass.sprites.size());
    for (size_t i = 0; i < rule.sprites.size(); ++i) {
      SCOPED_TRACE(i);
      const DS_SpriteState& a = rule.sprites[i];
      const DS_SpriteState& b = onePass.sprites[i];
      EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0);
      EXPECT_EQ(std::memcmp(&a.velocity, &b.velocity, sizeof a.velocity), 0);
      EXPECT_EQ(std::memcmp(&a.direction, &b.direction, sizeof a.direction), 0);
      EXPECT_EQ(a.phase, b.phase);
      EXPECT_EQ(a.color, b.color);
      EXPECT_EQ(a.timer, b.timer);
      EXPECT_EQ(a.boundarySide, b.boundarySide);
      EXPECT_EQ(a.held, b.held);
      EXPECT_EQ(a.entering, b.entering);
      EXPECT_EQ(a.delayDeadline, b.delayDeadline);
      EXPECT_EQ(a.delayTimer, b.delayTimer);
      EXPECT_EQ(a.halfWidth, b.halfWidth);
    }
    EXPECT_EQ(rule.nextRand, onePass.nextRand) << "rand was drawn a different number of times";
  }
}

// The case above must not pass by leaving the sprites still: the flow's sprites fade at
// its sides, so a frame holds several colours, and the sprites move.
TEST_F(MotionFrame, BusyFlowFadesAndMoves) {
  const FrameRun run = RunFrames([] { return BusyFlow(DS_FlowConstructor::kUpright); }, 150, 150, 0, true);
  int fading = 0;
  for (const DS_SpriteState& s : run.sprites) fading += s.phase > 0.0f && s.phase < 1.0f;
  EXPECT_GT(fading, 0);
  EXPECT_NE(run.frames.front(), run.frames.back());
}

// Only a system known to change nothing but its records updates in blocks; any other,
// derived from one of them or not, keeps its order: the whole update, then the fill.
class DerivedFish : public DS_FishConstructor {
public:
  DS_ParticleSystemCtrl* Clone() override { return new DerivedFish(*this); }
};

TEST_F(MotionFrame, OnlyTheKnownSystemsUpdateInBlocks) {
  EXPECT_TRUE(DS_FishConstructor().UpdatesSpritesInBlocks());
  EXPECT_TRUE(DS_BirdConstructor().UpdatesSpritesInBlocks());
  EXPECT_TRUE(DS_GhostConstructor().UpdatesSpritesInBlocks());
  EXPECT_TRUE(DS_FlowConstructor().UpdatesSpritesInBlocks());
  EXPECT_TRUE(DS_RainConstructor().UpdatesSpritesInBlocks());
  EXPECT_FALSE(DerivedFish().UpdatesSpritesInBlocks());
}

}  // namespace
