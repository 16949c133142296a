// The falling 3D meshes without a device: records read from document-builder bytes, the
// directions, a leaf's start values and its motion worked out by hand from the rules and
// the C runtime's rand sequence after srand(1), the wrapping, the drift changes, and the
// instance frames that a count change and the deletion leave behind.
#include "objects/mesh3d/FallingMeshes.h"

#include "core/render/StageView.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"
#include "tests/support/RecordingRender.h"

#include "falling_meshes_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

using tw_test::CrtRand;

constexpr float kW = 320.0f, kH = 200.0f;

class FallingMeshes : public testing::Test {
protected:
  void SetUp() override {
    g_ScreenLayout.pictureWidth = UINT(kW);
    g_ScreenLayout.pictureHeight = UINT(kH);
    g_LeafClock = 0.0f;
  }

  static void SetMotion(DS_SreamAnimParams& p, unsigned size, unsigned speed, unsigned sway, unsigned rate,
                        unsigned spin, unsigned direction) {
    p.m_Size.Store(size);
    p.m_Speed.Store(speed);
    p.m_Sway.Store(sway);
    p.m_DriftChangeRate.Store(rate);
    p.m_Spin.Store(spin);
    p.SetDirection(direction);
  }
};

// ---------------------------------------------------------------------------------------
// Records

TEST_F(FallingMeshes, RecordFieldsLandInTheirPlacesAndWriteBackTheSameBytes) {
  tw_test::RecordReadResult r = tw_test::ReadRecord(kFixtureLeavesV1, kFixtureLeavesV1Size);
  ASSERT_NE(r.object, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u);
  auto* d = tw_test::As<DS_3D_in_2D_array_Constructor>(r);
  ASSERT_NE(d, nullptr);

  EXPECT_EQ(d->m_InstanceCount.Get(), 7u);
  ASSERT_EQ(d->m_Mesh.size, kFixtureSquareXSize);
  EXPECT_EQ(std::vector<unsigned char>(d->m_Mesh.data, d->m_Mesh.data + d->m_Mesh.size),
            std::vector<unsigned char>(kFixtureSquareX, kFixtureSquareX + kFixtureSquareXSize));
  EXPECT_EQ(d->m_Mesh.name, L"leaf.x");
  ASSERT_EQ(d->m_Texture.size, kFixtureRedPngSize);
  EXPECT_EQ(d->m_Texture.name, L"leaf.png");
  EXPECT_EQ(d->m_Motion.m_Size.Get(), 44u);
  EXPECT_EQ(d->m_Motion.m_Speed.Get(), 61u);
  EXPECT_EQ(d->m_Motion.m_Sway.Get(), 23u);
  EXPECT_EQ(d->m_Motion.m_DriftChangeRate.Get(), 9u);
  EXPECT_EQ(d->m_Motion.m_Spin.Get(), 130u);
  EXPECT_EQ(d->m_Motion.Direction(), 270u);
  // Reading the angle sets both directions: 270 degrees drifts down the picture.
  EXPECT_NEAR(d->m_Motion.m_Drift1.x, 0.0f, 1e-6f);
  EXPECT_NEAR(d->m_Motion.m_Drift1.y, 1.0f, 1e-6f);
  EXPECT_NEAR(d->m_Motion.m_Drift2.x, 1.0f, 1e-6f);
  EXPECT_NEAR(d->m_Motion.m_Drift2.y, 0.0f, 1e-6f);
  EXPECT_EQ(d->Name(), L"leaves");
  EXPECT_EQ(d->m_Depth.Get(), 64u);
  EXPECT_EQ(d->TimeLine().m_Mode.Get(), 2);

  EXPECT_EQ(tw_test::Written(*d), tw_test::Bytes(TW_FIXTURE(LeavesV1)));

  // The copy a runtime object gets carries all of it.
  DS_3D_in_2D_array_Constructor copy(*d);
  EXPECT_EQ(tw_test::Written(copy), tw_test::Bytes(TW_FIXTURE(LeavesV1)));
  EXPECT_NEAR(copy.m_Motion.m_Drift1.y, 1.0f, 1e-6f);
}

TEST_F(FallingMeshes, ACountFromTheDocumentIsCapped) {
  tw_test::RecordReadResult r = tw_test::ReadRecord(kFixtureLeavesHuge, kFixtureLeavesHugeSize);
  auto* d = tw_test::As<DS_3D_in_2D_array_Constructor>(r);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(d->m_InstanceCount.Get(), DS_3D_in_2D_array_Constructor::kMaxInstances);
  // Set otherwise than by reading, the count is still held to the cap.
  d->m_InstanceCount.Store(0xFFFFFFFFu);
  std::unique_ptr<DS_ABObj> runtime(d->CreateRuntimeObject());
  auto* leaves = static_cast<DS_3D_in_2D_array*>(runtime.get());
  EXPECT_EQ(leaves->Mesh().children.size(), size_t(DS_3D_in_2D_array_Constructor::kMaxInstances));
}

TEST_F(FallingMeshes, TheDirectionGivesTheDriftAndTheSidewaysDirection) {
  struct Case {
    unsigned degrees;
    float d1x, d1y, d2x, d2y;
  } cases[] = {
      {0, 1.0f, 0.0f, 0.0f, -1.0f},     // right, sideways up
      {90, 0.0f, -1.0f, -1.0f, 0.0f},   // up
      {180, -1.0f, 0.0f, 0.0f, 1.0f},   // left
      {270, 0.0f, 1.0f, 1.0f, 0.0f},    // down
      {45, 0.70710678f, -0.70710678f, -0.70710678f, -0.70710678f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    DS_SreamAnimParams p;
    p.SetDirection(c.degrees);
    EXPECT_NEAR(p.m_Drift1.x, c.d1x, 1e-6f);
    EXPECT_NEAR(p.m_Drift1.y, c.d1y, 1e-6f);
    EXPECT_NEAR(p.m_Drift2.x, c.d2x, 1e-6f);
    EXPECT_NEAR(p.m_Drift2.y, c.d2y, 1e-6f);
    EXPECT_EQ(p.m_Drift1.z, 0.0f);
    EXPECT_EQ(p.m_Drift1.w, 0.0f);
  }
  DS_SreamAnimParams defaults;
  EXPECT_EQ(defaults.m_Size.Get(), 0u);
  EXPECT_EQ(defaults.m_Speed.Get(), 50u);
  EXPECT_EQ(defaults.m_Spin.Get(), 100u);
  EXPECT_NEAR(defaults.m_Drift1.x, 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------------------
// A leaf's start and motion after srand(1). The sequence is 41, 18467, 6334, 26500, 19169,
// 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281, 16827, 9961, 491, ...

TEST_F(FallingMeshes, ALeafStartsFromSixteenDrawsInTheirOrder) {
  DS_SreamAnimParams p;
  std::srand(1);
  DS_LeafFallAnim leaf(&p);
  // x 41 / 32767 x 320, y 18467 / 32767 x 200.
  EXPECT_NEAR(leaf.X(), 0.400403f, 1e-4f);
  EXPECT_NEAR(leaf.Y(), 112.717063f, 1e-3f);
  EXPECT_EQ(leaf.m_Position._43, 0.0f);
  // 6334 / 32767 x 2 - 1; 0.07 + 26500 / 32767 x 0.06.
  EXPECT_NEAR(leaf.m_Drift, -0.613392f, 1e-5f);
  EXPECT_NEAR(leaf.m_SpeedFactor, 0.118524f, 1e-5f);
  // Tumble: 19169 odd, so - (15724 / 32767 x 3 + 7); 11478 even, + (29358 ...);
  // 26962 even, + (24464 ...).
  EXPECT_NEAR(leaf.m_Rate[0], -8.439619f, 1e-4f);
  EXPECT_NEAR(leaf.m_Rate[1], 9.687887f, 1e-4f);
  EXPECT_NEAR(leaf.m_Rate[2], 9.239814f, 1e-4f);
  // Rock: 5705 odd (on), 28145 odd (minus), 23281 / 32767 x 4 + 3; 16827 odd, 9961 odd,
  // 491 / 32767 x 4 + 3.
  EXPECT_NEAR(leaf.m_Rate[3], -5.842006f, 1e-4f);
  EXPECT_NEAR(leaf.m_Rate[4], -3.059938f, 1e-4f);
  for (int c = 0; c < DS_LeafFallAnim::kChannels; ++c) EXPECT_EQ(leaf.m_Angle[c], leaf.m_Rate[c]) << c;
  EXPECT_EQ(leaf.m_LastTime, 0.0f);
  EXPECT_EQ(leaf.m_LastChange, 0.0f);
  // Sixteen draws, no more: the next is the seventeenth of the sequence.
  EXPECT_EQ(std::rand(), 2995);
}

TEST_F(FallingMeshes, ARockChannelThatIsOffStaysStill) {
  // srand(3): 48, 7196, 9294, 9091, 7031, 23577, 17702, 23503, 27217, 12168, 5409, 28233,
  // 2023, 17152, 21578, 2399. Channel 3 draws 5409 (odd: on), 28233 (odd: minus), 2023;
  // channel 4 draws 17152 (even: off), 21578, 2399, so its rate is 0.
  CrtRand model{3};
  ASSERT_EQ(model.Next(), 48);
  model.Skip(9);
  ASSERT_EQ(model.Next(), 5409);
  DS_SreamAnimParams p;
  std::srand(3);
  DS_LeafFallAnim leaf(&p);
  EXPECT_NEAR(leaf.m_Rate[3], -(2023.0f / 32767.0f * 4.0f + 3.0f), 1e-4f);
  EXPECT_EQ(leaf.m_Rate[4], 0.0f);
}

TEST_F(FallingMeshes, OneFrameMovesTurnsAndPlacesTheLeaf) {
  DS_SreamAnimParams p;
  SetMotion(p, 40, 50, 25, 0, 100, 0);
  std::srand(1);
  DS_Frame frame;
  frame.boundingRadius = 2.0f;
  auto* leaf = new DS_LeafFallAnim(&p);
  frame.SetAnimator(leaf);

  g_LeafClock = 0.1f;
  frame.UpdateTransform(nullptr);
  EXPECT_NEAR(leaf->m_Step, 0.1f, 1e-6f);
  EXPECT_EQ(leaf->m_LastTime, 0.1f);
  // k = 25 x 0.02 x -0.613392 = -0.306696; v = (1, 0) + (0, -1) k = (1, 0.306696);
  // s = 50 x 0.118524 x 0.1 x 50 = 29.631108.
  EXPECT_NEAR(leaf->X(), 0.400403f + 29.631108f, 1e-3f);
  EXPECT_NEAR(leaf->Y(), 112.717063f + 0.306696f * 29.631108f, 1e-3f);
  // Tumble angles grow by rate x 0.1 x 100 x 0.4, rock angles by rate x 0.1 x 25 x 0.4.
  EXPECT_NEAR(leaf->m_Angle[0], -42.198096f, 1e-3f);
  EXPECT_NEAR(leaf->m_Angle[1], 48.439436f, 1e-3f);
  EXPECT_NEAR(leaf->m_Angle[2], 46.199072f, 1e-3f);
  EXPECT_NEAR(leaf->m_Angle[3], -11.684011f, 1e-3f);
  EXPECT_NEAR(leaf->m_Angle[4], -6.119877f, 1e-3f);
  // The centre sits at the rocking point's swing: (0, 0, 50) turned by a3 about y and a4
  // about x, then moved to the leaf's place.
  EXPECT_NEAR(frame.world._41, 19.905809f, 1e-3f);
  EXPECT_NEAR(frame.world._42, 127.024798f, 1e-3f);
  EXPECT_NEAR(frame.world._43, 48.684923f, 1e-3f);
  // Rotations keep lengths: each axis is 40 x 0.5 / 2 = 10 long.
  for (int row = 0; row < 3; ++row) {
    const float len = std::sqrt(frame.world.m[row][0] * frame.world.m[row][0] +
                                frame.world.m[row][1] * frame.world.m[row][1] +
                                frame.world.m[row][2] * frame.world.m[row][2]);
    EXPECT_NEAR(len, 10.0f, 1e-4f) << row;
  }
}

TEST_F(FallingMeshes, StepsAreCappedAndSwayZeroNeitherDriftsSidewaysNorRocks) {
  DS_SreamAnimParams p;
  SetMotion(p, 10, 50, 0, 0, 100, 270);
  std::srand(1);
  DS_LeafFallAnim slow(&p);
  std::srand(1);
  DS_LeafFallAnim stalled(&p);
  DS_Frame a, b;
  a.boundingRadius = b.boundingRadius = 1.0f;
  g_LeafClock = 0.2f;
  slow.Animate(&a);
  g_LeafClock = 1.0f;
  stalled.Animate(&b);
  EXPECT_FLOAT_EQ(stalled.m_Step, 0.2f);
  EXPECT_FLOAT_EQ(stalled.Y(), slow.Y());
  EXPECT_FLOAT_EQ(stalled.m_Angle[0], slow.m_Angle[0]);
  // Straight down: x unchanged, y by 50 x 0.118524 x 0.2 x 50 = 59.262215.
  EXPECT_NEAR(slow.X(), 0.400403f, 1e-4f);
  EXPECT_NEAR(slow.Y(), 112.717063f + 59.262215f, 1e-3f);
  EXPECT_EQ(slow.m_Angle[3], slow.m_Rate[3]);
  EXPECT_EQ(slow.m_Angle[4], slow.m_Rate[4]);
  // Time running backwards (a restarted slide) counts by its size.
  g_LeafClock = 0.9f;
  stalled.Animate(&b);
  EXPECT_NEAR(stalled.m_Step, 0.1f, 1e-6f);
}

TEST_F(FallingMeshes, AnglesStayWithinATurnHoweverLongTheyRun) {
  // Spin 100000: channel 0 turns by -8.439619 x 0.2 x 100000 x 0.4 = -67516.95 degrees a
  // frame. After ten frames the angle is -8.439619 - 675169.5 = -675177.9, which is
  // -675177.9 + 1875 x 360 = -177.9 degrees; a float that large would keep only a sixteenth
  // of a degree.
  DS_SreamAnimParams p;
  SetMotion(p, 10, 0, 0, 0, 100000, 270);
  std::srand(1);
  DS_LeafFallAnim leaf(&p);
  DS_Frame frame;
  frame.boundingRadius = 1.0f;
  for (int i = 1; i <= 10; ++i) {
    g_LeafClock = 0.2f * float(i);
    leaf.Animate(&frame);
    for (int c = 0; c < DS_LeafFallAnim::kChannels; ++c) EXPECT_LT(std::fabs(leaf.m_Angle[c]), 360.0f) << c;
  }
  EXPECT_NEAR(leaf.m_Angle[0], -177.9f, 0.5f);
}

TEST_F(FallingMeshes, InstancesWrapAtTheMarginToTheOppositeEdgeWithoutMoving) {
  // size 20: margin 10. The wrap draw after srand(1) is 41: 41 / 32767 of the width or
  // height.
  const float across = 41.0f / 32767.0f;
  struct Case {
    const char* name;
    unsigned size, direction;
    float x, y, wantX, wantY;
  } cases[] = {
      {"down, past the bottom", 20, 270, 50.0f, 210.5f, across * kW, -10.0f},
      {"up, past the top", 20, 90, 50.0f, -10.5f, across * kW, 210.0f},
      {"right, past the right", 20, 0, 330.5f, 50.0f, -10.0f, across * kH},
      {"left, past the left", 20, 180, -10.5f, 50.0f, 330.0f, across * kH},
      // Moving down, an instance above the picture just moves on.
      {"down, above the top", 20, 270, 50.0f, -30.0f, 50.0f, -30.0f + 30.0f},
      // Size 0: no margin, the edge itself.
      {"size 0, just past the bottom", 0, 270, 50.0f, 200.01f, across * kW, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DS_SreamAnimParams p;
    SetMotion(p, c.size, 50, 0, 0, 100, c.direction);
    DS_SreamAnim leaf(&p);
    leaf.m_SpeedFactor = 0.12f;  // s = 50 x 0.12 x 0.1 x 50 = 30
    leaf.m_Position._41 = c.x;
    leaf.m_Position._42 = c.y;
    leaf.m_LastTime = 0.0f;
    g_LeafClock = 0.1f;
    std::srand(1);
    leaf.Animate(nullptr);
    EXPECT_NEAR(leaf.X(), c.wantX, 1e-3f);
    EXPECT_NEAR(leaf.Y(), c.wantY, 1e-3f);
  }
}

TEST_F(FallingMeshes, TheDriftChangesOnlyWhenItsRateSaysSo) {
  // Rate 0: never, and no draw is taken.
  {
    DS_SreamAnimParams p;
    SetMotion(p, 10, 50, 10, 0, 100, 270);
    DS_SreamAnim leaf(&p);
    // Far above the picture, so that no frame wraps (a wrap draws too).
    leaf.m_Position._41 = 100.0f;
    leaf.m_Position._42 = -1000.0f;
    leaf.m_Drift = 0.25f;
    std::srand(1);
    for (float t : {0.1f, 0.3f, 0.5f, 10.0f, 1000.0f}) {
      g_LeafClock = t;
      leaf.Animate(nullptr);
    }
    EXPECT_EQ(leaf.m_Drift, 0.25f);
    EXPECT_EQ(leaf.m_LastChange, 0.0f);
    EXPECT_EQ(std::rand(), 41);
  }
  // Rate 200, speed 50: a change is due when (t - last) x 5 > 100 / 200 = 0.5, after
  // 0.1 s. A whole-number quotient (0) would make every frame a change.
  {
    DS_SreamAnimParams p;
    SetMotion(p, 10, 50, 10, 200, 100, 270);
    DS_SreamAnim leaf(&p);
    leaf.m_Position._41 = 100.0f;
    leaf.m_Position._42 = 100.0f;
    leaf.m_Drift = 0.25f;
    std::srand(1);
    g_LeafClock = 0.05f;
    leaf.Animate(nullptr);
    EXPECT_EQ(leaf.m_LastChange, 0.0f);
    EXPECT_EQ(leaf.m_Drift, 0.25f);
    // At 0.15 s: due. srand(1): 41 is odd, so the drift becomes 18467 / 32767 x 2 - 1.
    std::srand(1);
    g_LeafClock = 0.15f;
    leaf.Animate(nullptr);
    EXPECT_EQ(leaf.m_LastChange, 0.15f);
    EXPECT_NEAR(leaf.m_Drift, 18467.0f / 32767.0f * 2.0f - 1.0f, 1e-6f);
    // Not due again until another 0.1 s has passed.
    g_LeafClock = 0.2f;
    leaf.Animate(nullptr);
    EXPECT_EQ(leaf.m_LastChange, 0.15f);
    // srand(2) starts with 45 (odd) then 29216: due at 0.3 s, a new drift.
    std::srand(2);
    g_LeafClock = 0.3f;
    leaf.Animate(nullptr);
    EXPECT_EQ(leaf.m_LastChange, 0.3f);
    EXPECT_NEAR(leaf.m_Drift, 29216.0f / 32767.0f * 2.0f - 1.0f, 1e-6f);
  }
  // An even draw keeps the drift but still marks the decision: srand(5) starts with 54.
  {
    DS_SreamAnimParams p;
    SetMotion(p, 10, 50, 10, 200, 100, 270);
    DS_SreamAnim leaf(&p);
    leaf.m_Position._41 = 100.0f;
    leaf.m_Position._42 = 100.0f;
    leaf.m_Drift = 0.25f;
    std::srand(5);
    g_LeafClock = 0.15f;
    leaf.Animate(nullptr);
    EXPECT_EQ(leaf.m_LastChange, 0.15f);
    EXPECT_EQ(leaf.m_Drift, 0.25f);
  }
}

// ---------------------------------------------------------------------------------------
// The runtime object's instance frames

// Stands in for an instance's controller so that the test sees when its frame is deleted
// (a frame deletes its controller).
class ProbeAnim : public DS_AnimationBase {
public:
  ProbeAnim(int id, std::set<int>& live) : m_Id(id), m_Live(live) { m_Live.insert(id); }
  ~ProbeAnim() override { m_Live.erase(m_Id); }
  void Animate(DS_Frame* frame) override { frame->world = frame->local; }

private:
  int m_Id;
  std::set<int>& m_Live;
};

TEST_F(FallingMeshes, ACountChangeKeepsTheNewestInstancesAndDeletionFreesEveryFrame) {
  DS_3D_in_2D_array_Constructor d;
  d.m_InstanceCount.Store(5);
  std::set<int> live;
  auto* leaves = static_cast<DS_3D_in_2D_array*>(d.CreateRuntimeObject());
  EXPECT_EQ(&leaves->Leaves(), leaves->Description());
  EXPECT_EQ(leaves->Leaves().m_Runtime, leaves);
  ASSERT_EQ(leaves->Mesh().children.size(), 5u);
  int id = 0;
  for (DS_Frame* f : leaves->Mesh().children) f->SetAnimator(new ProbeAnim(id++, live));
  ASSERT_EQ(live.size(), 5u);

  leaves->Leaves().m_InstanceCount.Store(2);
  leaves->MatchInstanceCount();
  EXPECT_EQ(leaves->Mesh().children.size(), 2u);
  EXPECT_EQ(live, (std::set<int>{3, 4})) << "the three oldest frames are deleted, the newest kept";

  leaves->Leaves().m_InstanceCount.Store(4);
  leaves->MatchInstanceCount();
  ASSERT_EQ(leaves->Mesh().children.size(), 4u);
  // The new ones come at the end, after the kept ones.
  int tagged = 10;
  for (DS_Frame* f : leaves->Mesh().children) {
    if (dynamic_cast<ProbeAnim*>(f->animator)) continue;
    EXPECT_NE(dynamic_cast<DS_LeafFallAnim*>(f->animator), nullptr);
    f->SetAnimator(new ProbeAnim(tagged++, live));
  }
  EXPECT_EQ(live, (std::set<int>{3, 4, 10, 11}));

  delete leaves;
  EXPECT_TRUE(live.empty()) << live.size() << " instance frames outlived their object";
}

TEST_F(FallingMeshes, WithoutAMeshOrInstancesNothingIsDrawn) {
  // No device: the mesh does not load, yet the instances exist and move.
  DS_3D_in_2D_array_Constructor d;
  d.m_InstanceCount.Store(3);
  SetMotion(d.m_Motion, 20, 50, 0, 0, 100, 270);
  std::unique_ptr<DS_3D_in_2D_array> leaves(static_cast<DS_3D_in_2D_array*>(d.CreateRuntimeObject()));
  const float y0 = static_cast<DS_LeafFallAnim*>(leaves->Mesh().children.front()->animator)->Y();
  leaves->UpdateFrame(0.1f);
  EXPECT_EQ(g_LeafClock, 0.1f);
  auto* first = static_cast<DS_LeafFallAnim*>(leaves->Mesh().children.front()->animator);
  EXPECT_GT(first->Y(), y0);
  for (DS_Frame* f : leaves->Mesh().children) {
    // No radius: no scale, and nothing that is not a number.
    EXPECT_EQ(f->world._11, 0.0f);
    EXPECT_TRUE(std::isfinite(f->world._41) && std::isfinite(f->world._42));
  }
  tw_test::RecordingRender render;
  leaves->Render(render);
  EXPECT_TRUE(render.calls.empty());

  d.m_InstanceCount.Store(0);
  std::unique_ptr<DS_ABObj> none(d.CreateRuntimeObject());
  EXPECT_TRUE(static_cast<DS_3D_in_2D_array*>(none.get())->Mesh().children.empty());
  none->UpdateFrame(0.2f);
  none->Render(render);
  EXPECT_TRUE(render.calls.empty());
}

}  // namespace
