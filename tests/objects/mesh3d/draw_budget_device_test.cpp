// The frame's budget of 3D draws on a real device under Wine, with the module's meshes as a
// document carries them, on the showcase's 1024 x 640 picture: which instances the clocks,
// the butterflies and the falling meshes hand to the layer (recorded), and the runs of
// frames the layer then draws (pixels read back).
#include "objects/mesh3d/Butterfly.h"
#include "objects/mesh3d/Clock.h"
#include "objects/mesh3d/FallingMeshes.h"

#include "tests/support/RecordingRender.h"
#include "tests/support/SceneDevice.h"

#include "mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <vector>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 1024, kH = 640;
const Rgb kPicture{128, 128, 128}, kDial{0, 0, 255};

bool Noon(std::tm& out) {
  out = std::tm{};
  out.tm_hour = 12;
  return true;
}

// The entries of a part's list that the layer draws for the view.
std::vector<const DS_Frame*> DrawnFrames(const DS_3DPartView& view) {
  std::vector<const DS_Frame*> drawn;
  UINT i = 0;
  for (const DS_Frame* f : *view.frames) {
    if (i >= view.firstFrame && i - view.firstFrame < view.frameCount) drawn.push_back(f);
    ++i;
  }
  return drawn;
}

class DrawBudgetDevice : public tw_test::SceneDeviceTest {
protected:
  DrawBudgetDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    m_PreviousTime = SetClockTimeSource(&Noon);
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF808080));
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 70), kFixtureClockMesh, kFixtureClockMeshSize);
    StorePicture(DS_LinkKey(L"velmora.dll", 71), Solid(16, 16, 0xFF0000FF));
    StorePicture(DS_LinkKey(L"velmora.dll", 72), Solid(16, 16, 0xFFFF0000));
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 68), kFixtureButterflyBodyMesh, kFixtureButterflyBodyMeshSize);
    StoreEffectSource(DS_LinkKey(L"velmora.dll", 69), kFixtureButterflyWingMesh, kFixtureButterflyWingMeshSize);
    StorePicture(DS_LinkKey(L"velmora.dll", 6), Solid(16, 16, 0xFF00FF00));
    StorePicture(L"wing.png", Solid(16, 16, 0xC0FF4000));
    MakeLayer(L"picture.png");
  }
  void TearDown() override {
    SetClockTimeSource(m_PreviousTime);
    SceneDeviceTest::TearDown();
  }

  // The showcase's clock: centred at (0.6, 0.48) of the picture.
  static std::unique_ptr<DS_ABObj> Clocks(unsigned count, unsigned side) {
    DS_ClockConstructor d;
    d.m_ClockRect.extra1.Store(614);
    d.m_ClockRect.extra2.Store(307);
    d.m_Scale.Store(side);
    d.m_InstanceCount.Store(count);
    return std::unique_ptr<DS_ABObj>(d.CreateRuntimeObject());
  }
  // The showcase's butterflies: scale 120, wings 1.2 times the body's.
  static std::unique_ptr<DS_ABObj> Butterflies(unsigned count) {
    DS_ButterflyConstructor d;
    d.m_TextureLink.StoreKey(L"wing.png", 1);
    d.m_Scale.Store(120u);
    d.m_WingScale = 1.2f;
    d.m_InstanceCount.Store(count);
    std::srand(7);
    return std::unique_ptr<DS_ABObj>(d.CreateRuntimeObject());
  }

  ClockTimeSource m_PreviousTime = nullptr;
};

// At noon both hands point up. A part's box is the cube around the clock mesh's sphere
// (radius 50 sqrt 2), and each part is translucent, drawn twice. At side 230 the dial's box
// is 230 sqrt 2 across: 105,800 pixels; the hands' are 2.3 x 0.01 x 100 sqrt 2 = 3.25 px
// wide and 0.3 and 0.38 times the dial's box long, 317.4 and 402.0 pixels: a clock costs
// 2 x (105,800 + 317.4 + 402.0) = 213,038.9 pixels of a budget of 512 x 1024 x 640 =
// 335,544,320, which 1,575.04 clocks fill (the budget sums 9,450 areas in single
// precision: the last may go either way). At side 10 the fill is small and the faces
// bound: 6 draws of 32 faces, 400,000 / 192 = 2,083.3 clocks.
TEST_F(DrawBudgetDevice, TheInstancesThatFitAreDrawnFromTheFirstAndRealScenesDrawThemAll) {
  const struct {
    const char* what;
    unsigned count, side;  // side 0: butterflies
    size_t drawn, tolerance;
  } cases[] = {
      {"4,096 clocks of the showcase's size", 4096, 230, 1575, 1},
      {"4,096 clocks 10 px across", 4096, 10, 2083, 0},
      {"one clock", 1, 230, 1, 0},
      {"the showcase's butterflies, 300 of them", 300, 0, 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<DS_ABObj> object = c.side ? Clocks(c.count, c.side) : Butterflies(c.count);
    auto& array = static_cast<DS_3DObjArray&>(*object);
    for (int i = 1; i <= 3; ++i) array.UpdateFrame(0.1 * i);
    ASSERT_EQ(array.Instances().size(), c.count);  // every instance kept and updated
    tw_test::RecordingRender recording(kW, kH);
    array.Render(recording);
    ASSERT_EQ(recording.Sequence(), "DrawMeshPart DrawMeshPart");
    const std::vector<const DS_Frame*> roots = DrawnFrames(recording.calls[0].part);
    const std::vector<const DS_Frame*> children = DrawnFrames(recording.calls[1].part);
    EXPECT_NEAR(double(roots.size()), double(c.drawn), double(c.tolerance));
    // The first instances in list order, their roots in that order and their children
    // with the newest first, as the parts list them.
    std::vector<const DS_Frame*> firstRoots, theirChildren;
    for (const DS_Frame* root : array.Instances()) {
      if (firstRoots.size() == roots.size()) break;
      firstRoots.push_back(root);
      theirChildren.insert(theirChildren.begin(), root->children.begin(), root->children.end());
    }
    EXPECT_EQ(roots, firstRoots);
    EXPECT_EQ(children, theirChildren);
  }
}

// Leaves 22 px across, as the showcase's small ones, are all drawn. A damaged size scales
// every leaf far past the target: each of its two draws costs a whole picture, and 512
// pictures hold 256 leaves.
TEST_F(DrawBudgetDevice, FallingMeshesOfADamagedSizeDrawTheFirstThatFit) {
  const struct {
    unsigned count, size, drawn;
  } cases[] = {{24, 22, 24}, {2048, 0xFFFFFFFFu, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    DS_3D_in_2D_array_Constructor d;
    d.m_Mesh.Assign(kFixtureClockMesh, unsigned(kFixtureClockMeshSize));
    d.m_Mesh.name = L"clock.x";
    d.m_InstanceCount.Store(c.count);
    d.m_Motion.m_Size.Store(c.size);
    std::srand(11);
    std::unique_ptr<DS_ABObj> leaves(d.CreateRuntimeObject());
    leaves->UpdateFrame(0.1);
    tw_test::RecordingRender recording(kW, kH);
    leaves->Render(recording);
    ASSERT_EQ(recording.Sequence(), "DrawMeshArray");
    EXPECT_EQ(recording.calls[0].array.instanceCount, c.drawn);
  }
}

// Four squares of the clock's mesh, 40 px across, along the top of the target: the layer
// draws the run of the list it is given and no other, for a part and for a mesh array.
TEST_F(DrawBudgetDevice, TheLayerDrawsTheRunOfFramesItIsGiven) {
  std::unique_ptr<DS_ABObj> clock = Clocks(1, 230);
  const DS_3DPart& dial = static_cast<DS_3DObjArray&>(*clock).Parts()[0];
  ASSERT_NE(dial.vertexBuffer.Get(), nullptr);
  const UINT xs[4] = {150, 400, 650, 900};
  DS_Frame squares[4];
  DS_Frame array;
  std::list<DS_Frame*> list;
  for (int i = 0; i < 4; ++i) {
    D3DXMATRIX scale, turn, move;
    D3DXMatrixScaling(&scale, 0.4f, 0.4f, 0.4f);
    D3DXMatrixRotationX(&turn, 3.14159265f / 2.0f);
    D3DXMatrixTranslation(&move, float(xs[i]), 150.0f, 0.0f);
    squares[i].world = scale * turn * move;
    list.push_back(&squares[i]);
    array.children.push_back(&squares[i]);
  }
  const struct {
    const char* what;
    bool meshArray;
    UINT first, count;
    bool drawn[4];
  } cases[] = {
      {"the whole list", false, 0, ~0u, {true, true, true, true}},
      {"two from the second", false, 1, 2, {false, true, true, false}},
      {"a run past the end stops at it", false, 3, 5, {false, false, false, true}},
      {"an empty run", false, 0, 0, {false, false, false, false}},
      {"the first two instances of an array", true, 0, 2, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    m_Layer->DrawPicture(false);
    if (c.meshArray) {
      DS_MeshArrayView view;
      view.mesh = DS_MeshView::Of(dial);
      view.mesh.frame = &array;
      view.texture = dial.texture;
      view.instanceCount = c.count;
      m_Layer->DrawMeshArray(view);
    } else {
      DS_3DPartView view;
      view.mesh = DS_MeshView::Of(dial);
      view.texture = dial.texture;
      view.translucent = true;  // both windings: the square shows whichever way it faces
      view.frames = &list;
      view.firstFrame = c.first;
      view.frameCount = c.count;
      m_Layer->DrawMeshPart(view);
    }
    m_Device->EndScene();
    ReadBack();
    for (int i = 0; i < 4; ++i) ExpectPixel(xs[i], 150, c.drawn[i] ? kDial : kPicture, 3);
  }
}

}  // namespace
