// 3D objects without a device: clock records read from document-builder bytes, the hands'
// angles and the frames' world matrices at injected local times, the clock's square, and
// the runtime object's instances and frame trees. Expected values are worked out by hand
// from the classes' rules.
#include "objects/mesh3d/Clock.h"

#include "core/render/StageView.h"
#include "tests/support/RecordRead.h"
#include "tests/support/RecordingRender.h"

#include "mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using tw_test::RecordReadResult;

constexpr double kPi = 3.14159265358979;

// The injected local time of the hands.
std::tm g_Now{};
bool g_TimeAvailable = true;
bool FixedTime(std::tm& out) {
  out = g_Now;
  return g_TimeAvailable;
}

class InjectedTime {
public:
  InjectedTime(int h, int m, int s) : m_Previous(SetClockTimeSource(&FixedTime)) { Set(h, m, s); }
  ~InjectedTime() {
    SetClockTimeSource(m_Previous);
    g_TimeAvailable = true;
  }
  static void Set(int h, int m, int s) {
    g_Now = std::tm{};
    g_Now.tm_hour = h;
    g_Now.tm_min = m;
    g_Now.tm_sec = s;
  }

private:
  ClockTimeSource m_Previous;
};

D3DXVECTOR3 Transformed(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

void ExpectPoint(const D3DXVECTOR3& got, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

// ---------------------------------------------------------------------------------------
// Records

TEST(ClockRecords, EveryVersionReadsEveryField) {
  const tw_test::Fixture cases[] = {TW_FIXTURE(Clock), TW_FIXTURE(ClockV7), TW_FIXTURE(ClockBaseV4)};
  for (const tw_test::Fixture& f : cases) {
    SCOPED_TRACE(f.name);
    RecordReadResult r = tw_test::ReadRecord(f);
    auto* d = tw_test::As<DS_ClockConstructor>(r);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    const MediaRectangle& rect = d->m_ClockRect;
    EXPECT_EQ(rect.left.Get(), 380);
    EXPECT_EQ(rect.right.Get(), 620);
    EXPECT_EQ(rect.top.Get(), 180);
    EXPECT_EQ(rect.bottom.Get(), 420);
    EXPECT_EQ(rect.extra1.Get(), 500);
    EXPECT_EQ(rect.extra2.Get(), 300);
    EXPECT_EQ(d->m_HandsLink.Path(), L"clock\\hands.png");
    EXPECT_EQ(d->m_HandsLink.Stamp(), 44);
    EXPECT_EQ(d->m_InstanceCount.Get(), 3u);
    EXPECT_EQ(d->m_Scale.Get(), 240u);
    EXPECT_EQ(d->m_TextureLink.Path(), L"clock\\dial.png");
    EXPECT_EQ(d->m_TextureLink.Stamp(), 43);
    EXPECT_EQ(d->m_MeshLink.Path(), L"clock\\clock.x");
    EXPECT_EQ(d->m_MeshLink.Stamp(), 45);
    EXPECT_EQ(d->m_Rect.left.Get(), 11);
    EXPECT_FLOAT_EQ(d->m_NormRight, 0.875f);
    EXPECT_TRUE(d->m_ViewFlag);
    EXPECT_EQ(d->m_Speed.Get(), 70u);
    EXPECT_EQ(d->Name(), L"clock");
    EXPECT_EQ(d->m_Depth.Get(), 80u);
    EXPECT_EQ(d->TimeLine().m_Mode.Get(), 2);
  }
}

TEST(ClockRecords, WritingGivesTheBuilderBytesBack) {
  const tw_test::Fixture cases[] = {TW_FIXTURE(Clock), TW_FIXTURE(ClockDefaults)};
  for (const tw_test::Fixture& f : cases) {
    SCOPED_TRACE(f.name);
    RecordReadResult r = tw_test::ReadRecord(f);
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(tw_test::Written(*r.object), tw_test::Bytes(f));
  }
}

TEST(ClockRecords, ANewClockHasTheModuleDefaults) {
  g_ScreenLayout.pictureWidth = 641;
  g_ScreenLayout.pictureHeight = 481;
  DS_ClockConstructor d;
  g_ScreenLayout.pictureWidth = g_ScreenLayout.pictureHeight = 0;
  EXPECT_EQ(d.m_ClockRect.extra1.Get(), 320);  // 641 / 2, whole pixels
  EXPECT_EQ(d.m_ClockRect.extra2.Get(), 240);
  EXPECT_EQ(d.m_Scale.Get(), 400u);
  EXPECT_EQ(d.m_InstanceCount.Get(), 1u);
  EXPECT_EQ(d.m_Speed.Get(), 50u);
  EXPECT_EQ(d.m_MeshLink.GetKey(), DS_LinkKey(L"velmora.dll", 70));
  EXPECT_EQ(d.m_TextureLink.GetKey(), DS_LinkKey(L"velmora.dll", 71));
  EXPECT_EQ(d.m_HandsLink.GetKey(), DS_LinkKey(L"velmora.dll", 72));
  EXPECT_EQ(d.QueryFlag(), 1);
}

// ---------------------------------------------------------------------------------------
// The hands

struct HandCase {
  int h, m, s;
  double hour, minute;  // degrees clockwise from twelve
};

// hour = (h mod 12 + m / 60) x 30, minute = (s / 60 + m) x 6.
const HandCase kHandCases[] = {
    {3, 30, 0, 105.0, 180.0},   {10, 10, 30, 305.0, 63.0},  {12, 0, 30, 0.0, 3.0},
    {0, 0, 0, 0.0, 0.0},        {23, 59, 59, 359.5, 359.9}, {15, 45, 15, 112.5, 271.5},
    {6, 0, 0, 180.0, 0.0},
};

TEST(ClockHands, AnglesFollowTheLocalTime) {
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    std::tm t{};
    t.tm_hour = c.h;
    t.tm_min = c.m;
    t.tm_sec = c.s;
    EXPECT_NEAR(ClockHandAngle(t, true), c.hour, 1e-4);
    EXPECT_NEAR(ClockHandAngle(t, false), c.minute, 1e-4);
  }
}

// A clock of side 400 centred on (500, 300): the mesh's square is 100 across, so the root
// scales by 400 x 0.01 = 4 and turns +z (twelve o'clock) to -y (up the picture). A hand's
// tip, the mesh point (0, 0, 50), lies along the hand at 50 x 0.38 + 13 = 32 units
// (minute) or 50 x 0.3 + 10 = 25 units (hour): 128 and 100 pixels from the centre, at
// (500 + r sin a, 300 - r cos a).
TEST(ClockHands, TipsLieOnThePictureWhereTheAnglesSay) {
  InjectedTime time(0, 0, 0);
  DS_ClockConstructor d;
  d.m_ClockRect.extra1.Store(500);
  d.m_ClockRect.extra2.Store(300);
  d.m_Scale.Store(400u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& clock = static_cast<DS_3DObjArray&>(*object);
  ASSERT_EQ(clock.Instances().size(), 1u);
  const DS_Frame& root = *clock.Instances().front();
  ASSERT_EQ(root.children.size(), 2u);
  const DS_Frame& hour = *root.children.front();
  const DS_Frame& minute = *root.children.back();
  const D3DXVECTOR3 tip(0.0f, 0.0f, 50.0f);
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
    InjectedTime::Set(c.h, c.m, c.s);
    clock.UpdateFrame(0.1f);
    const double m = c.minute * kPi / 180.0, h = c.hour * kPi / 180.0;
    ExpectPoint(Transformed(tip, minute.world), 500 + 128 * std::sin(m), 300 - 128 * std::cos(m), 0.0, 0.01);
    ExpectPoint(Transformed(tip, hour.world), 500 + 100 * std::sin(h), 300 - 100 * std::cos(h), 0.0, 0.01);
  }
  // The dial: the mesh's corner (-50, 0, 50) is the square's top-left corner.
  ExpectPoint(Transformed(D3DXVECTOR3(-50.0f, 0.0f, 50.0f), root.world), 300.0, 100.0, 0.0, 1e-3);
  ExpectPoint(Transformed(D3DXVECTOR3(50.0f, 0.0f, -50.0f), root.world), 700.0, 500.0, 0.0, 1e-3);
}

// The frame update puts a hand's world under the root's every frame: a controller that left
// the hand's world as it was would place it twice. Without a local time the hand keeps
// the last angle it had.
TEST(ClockHands, WithoutALocalTimeTheHandsStayWhereTheyWere) {
  InjectedTime time(3, 30, 0);
  DS_ClockConstructor d;
  d.m_ClockRect.extra1.Store(500);
  d.m_ClockRect.extra2.Store(300);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& clock = static_cast<DS_3DObjArray&>(*object);
  const DS_Frame& minute = *clock.Instances().front()->children.back();
  const D3DXVECTOR3 tip(0.0f, 0.0f, 50.0f);
  clock.UpdateFrame(0.1f);
  ExpectPoint(Transformed(tip, minute.world), 500.0, 428.0, 0.0, 0.01);
  g_TimeAvailable = false;
  InjectedTime::Set(3, 45, 0);
  for (float t : {0.2f, 0.3f}) {
    clock.UpdateFrame(t);
    ExpectPoint(Transformed(tip, minute.world), 500.0, 428.0, 0.0, 0.01);
  }
}

// ---------------------------------------------------------------------------------------
// The clock's square

TEST(ClockSquare, TheScaleKeepsTheSquareAroundTheCentre) {
  DS_ClockConstructor d;
  d.m_ClockRect.extra1.Store(500);
  d.m_ClockRect.extra2.Store(300);
  d.m_Scale.Store(401u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& clock = static_cast<DS_3DObjArray&>(*object);
  auto& c = static_cast<DS_ClockConstructor&>(clock.Object());
  const struct {
    unsigned scale;
    int left, right, top, bottom;
  } cases[] = {
      {401u, 300, 700, 100, 500},  // half 200
      {100u, 450, 550, 250, 350},
      {0u, 500, 500, 300, 300},
      // A document's scale beyond what edges hold saturates instead of wrapping.
      {0xFFFFFFFFu, 500 - INT_MAX, INT_MAX, 300 - INT_MAX, INT_MAX},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.scale);
    c.m_Scale.Set(k.scale);
    EXPECT_EQ(c.m_ClockRect.left.Get(), k.left);
    EXPECT_EQ(c.m_ClockRect.right.Get(), k.right);
    EXPECT_EQ(c.m_ClockRect.top.Get(), k.top);
    EXPECT_EQ(c.m_ClockRect.bottom.Get(), k.bottom);
  }
  // A moved centre takes the square along when the rectangle tells its listeners.
  c.m_Scale.Set(100u);
  c.m_ClockRect.extra1.Store(200);
  c.m_ClockRect.extra2.Store(150);
  c.m_ClockRect.NotifyChanged(nullptr);
  EXPECT_EQ(c.m_ClockRect.left.Get(), 150);
  EXPECT_EQ(c.m_ClockRect.bottom.Get(), 200);
  clock.UpdateFrame(0.1f);
  ExpectPoint(Transformed(D3DXVECTOR3(0.0f, 0.0f, 0.0f), clock.Instances().front()->world), 200.0, 150.0, 0.0, 1e-3);
}

TEST(ClockSquare, HitTestAndScreenQuadUseTheSquare) {
  // Before the first layout, screen points map onto the picture unchanged.
  g_ScreenLayout = DS_ScreenLayout();
  DS_ClockConstructor d;
  d.m_ClockRect.extra1.Store(500);
  d.m_ClockRect.extra2.Store(300);
  d.m_Scale.Store(400u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  EXPECT_TRUE(object->HitTest(500.0f, 300.0f));
  EXPECT_TRUE(object->HitTest(700.0f, 500.0f));
  EXPECT_FALSE(object->HitTest(701.0f, 300.0f));
  EXPECT_FALSE(object->HitTest(500.0f, 501.0f));
  QuadVertices q;
  static_cast<DS_3DObjArray&>(*object).Object().GetScreenQuad(q);
  EXPECT_EQ(q[0].x, 300.0f);
  EXPECT_EQ(q[0].y, 500.0f);
  EXPECT_EQ(q[1].y, 100.0f);
  EXPECT_EQ(q[3].x, 700.0f);
  EXPECT_EQ(q[3].y, 100.0f);
}

// ---------------------------------------------------------------------------------------
// Instances and frame trees

int g_LiveFrames = 0;
struct CountedFrame : DS_Frame {
  CountedFrame() { ++g_LiveFrames; }
  ~CountedFrame() override { --g_LiveFrames; }
};

// A 3D object whose instances are trees of four counted frames: a root with two children,
// the second with a child of its own.
class TreeObject : public DS_3D_Obj_Ctrl {
public:
  void CreateParts(std::vector<DS_3DPart>& parts) override { parts.resize(1); }
  void AttachInstances(const std::list<DS_Frame*>& instances, std::vector<DS_3DPart>& parts) override {
    parts[0].frames.assign(instances.begin(), instances.end());
  }
  DS_Frame* CreateInstance() override {
    auto* root = new CountedFrame();
    auto* second = new CountedFrame();
    root->children = {new CountedFrame(), second};
    second->children = {new CountedFrame()};
    return root;
  }
  DS_3D_Obj_Ctrl* Clone() override { return new TreeObject(*this); }
};

TEST(Instances, LoweringTheCountKeepsTheNewestAndFreesWholeTrees) {
  g_LiveFrames = 0;
  {
    TreeObject d;
    d.m_InstanceCount.Store(3u);
    std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
    auto& array = static_cast<DS_3DObjArray&>(*object);
    ASSERT_EQ(array.Instances().size(), 3u);
    EXPECT_EQ(g_LiveFrames, 12);
    const DS_Frame* newest = array.Instances().back();
    array.Object().m_InstanceCount.Set(1u);
    ASSERT_EQ(array.Instances().size(), 1u);
    EXPECT_EQ(array.Instances().front(), newest);
    EXPECT_EQ(g_LiveFrames, 4);
    EXPECT_EQ(array.Parts()[0].frames, array.Instances());
    array.Object().m_InstanceCount.Set(2u);
    EXPECT_EQ(array.Instances().front(), newest);  // new ones join at the end
    EXPECT_EQ(g_LiveFrames, 8);
    array.Object().m_InstanceCount.Set(0u);
    EXPECT_TRUE(array.Instances().empty());
    EXPECT_EQ(g_LiveFrames, 0);
    array.Object().m_InstanceCount.Set(2u);
  }
  EXPECT_EQ(g_LiveFrames, 0);  // the runtime object's deletion frees its trees
}

TEST(Instances, ADocumentsCountIsCapped) {
  g_LiveFrames = 0;
  TreeObject d;
  d.m_InstanceCount.Store(0xFFFFFFFFu);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& array = static_cast<DS_3DObjArray&>(*object);
  EXPECT_EQ(array.Instances().size(), size_t(DS_3D_Obj_Ctrl::kMaxInstances));
  EXPECT_EQ(g_LiveFrames, int(4 * DS_3D_Obj_Ctrl::kMaxInstances));
  object.reset();
  EXPECT_EQ(g_LiveFrames, 0);
}

// Each clock instance's root controller listens to the description's scale and clock
// rectangle; a tree left alive would leave its listeners behind.
TEST(Instances, ClockTreesLeaveWithTheirControllers) {
  DS_ClockConstructor d;
  d.m_InstanceCount.Store(3u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& array = static_cast<DS_3DObjArray&>(*object);
  auto& c = static_cast<DS_ClockConstructor&>(array.Object());
  const size_t undoOnly = 1;  // a parameter's own undo control
  EXPECT_EQ(c.m_Scale.Controls().size(), undoOnly + 3);
  EXPECT_EQ(c.m_ClockRect.Controls().size(), 3u);
  c.m_InstanceCount.Set(1u);
  EXPECT_EQ(c.m_Scale.Controls().size(), undoOnly + 1);
  EXPECT_EQ(c.m_ClockRect.Controls().size(), 1u);
  c.m_InstanceCount.Set(0u);
  EXPECT_EQ(c.m_Scale.Controls().size(), undoOnly);
  EXPECT_EQ(c.m_ClockRect.Controls().size(), 0u);
}

TEST(Instances, PartsListTheRootsAndTheNewestHandsFirst) {
  DS_ClockConstructor d;
  d.m_InstanceCount.Store(2u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  auto& array = static_cast<DS_3DObjArray&>(*object);
  ASSERT_EQ(array.Parts().size(), 2u);
  const DS_Frame* r1 = array.Instances().front();
  const DS_Frame* r2 = array.Instances().back();
  const std::list<DS_Frame*> roots = {const_cast<DS_Frame*>(r1), const_cast<DS_Frame*>(r2)};
  const std::list<DS_Frame*> hands = {r2->children.front(), r2->children.back(), r1->children.front(),
                                      r1->children.back()};
  EXPECT_EQ(array.Parts()[0].frames, roots);
  EXPECT_EQ(array.Parts()[1].frames, hands);
  EXPECT_TRUE(array.Parts()[0].translucent);
  EXPECT_TRUE(array.Parts()[1].translucent);
}

// Without a resource store no mesh loads: the parts are empty and nothing is drawn, with
// any number of instances.
TEST(Instances, PartsWithoutAMeshAreNotDrawn) {
  for (unsigned count : {0u, 1u, 3u}) {
    SCOPED_TRACE(count);
    DS_ClockConstructor d;
    d.m_InstanceCount.Store(count);
    std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
    object->UpdateFrame(0.1f);
    tw_test::RecordingRender r;
    object->Render(r);
    EXPECT_EQ(r.Sequence(), "");
  }
}

TEST(Instances, TheFrameStepFollowsTheSpeed) {
  DS_ClockConstructor d;
  d.m_Speed.Store(100u);
  std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
  object->UpdateFrame(0.1f);
  auto& c = static_cast<DS_3DObjArray&>(*object).Object();
  EXPECT_NEAR(c.FrameStep(), 0.2f, 1e-6f);  // 0.1 s x 100 x 0.02
}

}  // namespace
