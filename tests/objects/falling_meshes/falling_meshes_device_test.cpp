// The falling 3D meshes on a real device under Wine: the mesh and picture loaded from the
// record's bytes, every instance drawn as real triangles (pixels read back through the
// layer), and the meshes that are not drawn at all.
#include "objects/mesh3d/FallingMeshes.h"

#include "core/render/StageView.h"
#include "tests/support/RecordingRender.h"
#include "tests/support/SceneDevice.h"

#include "falling_meshes_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 320, kH = 200;
const Rgb kPicture{32, 64, 192};
const Rgb kRed{255, 0, 0};

class FallingMeshesDevice : public tw_test::SceneDeviceTest {
protected:
  FallingMeshesDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF2040C0));
    MakeLayer(L"picture.png");
    g_ScreenLayout.pictureWidth = kW;
    g_ScreenLayout.pictureHeight = kH;
  }

  // Two square leaves 60 px across (half side 60 x 0.5 / sqrt(2) x 1 = 21.2 px), red,
  // standing still: speed 0, no spin, no sway.
  static DS_3D_in_2D_array_Constructor Squares(const unsigned char* mesh, size_t size) {
    DS_3D_in_2D_array_Constructor d;
    d.m_Mesh.Assign(mesh, unsigned(size));
    d.m_Mesh.name = L"square.x";
    d.m_Texture.Assign(kFixtureRedPng, unsigned(kFixtureRedPngSize));
    d.m_Texture.name = L"leaf.png";
    d.m_InstanceCount.Store(2);
    d.m_Motion.m_Size.Store(60);
    d.m_Motion.m_Speed.Store(0);
    d.m_Motion.m_Spin.Store(0);
    d.m_Motion.SetDirection(270);
    return d;
  }
};

TEST_F(FallingMeshesDevice, EveryInstanceIsDrawnAsTheMeshsTrianglesAtItsPlace) {
  DS_3D_in_2D_array_Constructor d = Squares(kFixtureSquareX, kFixtureSquareXSize);
  // srand(2388): the first leaf draws 7836, 17570 for its place, the second (16 draws
  // later) 21640, 18295: (7836 / 32767 x 320, 17570 / 32767 x 200) = (76.5, 107.2) and
  // (211.3, 111.7).
  std::srand(2388);
  auto* leaves = Add<DS_3D_in_2D_array>(d.CreateRuntimeObject());
  const DS_TexturedMesh& mesh = leaves->Mesh();
  // The two triangles, read by the indexed draw; the square's sphere.
  EXPECT_EQ(mesh.indexedPrimitiveCount, 2u);
  EXPECT_EQ(mesh.primitiveType, D3DPT_TRIANGLELIST);
  EXPECT_NEAR(mesh.boundingRadius, std::sqrt(2.0f), 1e-4f);
  EXPECT_NE(mesh.texture.Get(), nullptr);
  ASSERT_EQ(mesh.children.size(), 2u);
  for (DS_Frame* f : mesh.children) EXPECT_NEAR(f->boundingRadius, std::sqrt(2.0f), 1e-4f);

  leaves->UpdateFrame(0.0f);
  DrawFrame();
  // Each leaf's centre moves by at most 50 x sin 7 degrees along each axis (the rocking
  // point), and its tilt is at most 10 degrees: 6 px around the place are always covered.
  const int centres[2][2] = {{77, 107}, {211, 112}};
  for (const auto& c : centres) {
    for (int dx : {-6, 0, 6})
      for (int dy : {-6, 0, 6}) ExpectPixel(UINT(c[0] + dx), UINT(c[1] + dy), kRed, 8);
    // Beyond the square's corners, whatever the tilt: the picture.
    ExpectPixel(UINT(c[0]), UINT(c[1] - 45), kPicture, 8);
    ExpectPixel(UINT(c[0]), UINT(c[1] + 45), kPicture, 8);
  }
  ExpectPixel(144, 110, kPicture, 8);  // between the two
  ExpectPixel(300, 20, kPicture, 8);
}

TEST_F(FallingMeshesDevice, TheLeafMeshLoadsWithItsSixTriangles) {
  DS_3D_in_2D_array_Constructor d = Squares(kFixtureLeafX, kFixtureLeafXSize);
  std::srand(2388);
  auto* leaves = Add<DS_3D_in_2D_array>(d.CreateRuntimeObject());
  EXPECT_EQ(leaves->Mesh().indexedPrimitiveCount, 6u);
  EXPECT_GT(leaves->Mesh().boundingRadius, 0.9f);
  tw_test::RecordingRender render;
  leaves->UpdateFrame(0.0f);
  leaves->Render(render);
  ASSERT_EQ(render.calls.size(), 1u);
  EXPECT_EQ(render.calls[0].array.mesh.indexedPrimitiveCount, 6u);
  EXPECT_EQ(render.calls[0].array.mesh.frame, &leaves->Mesh());
  EXPECT_EQ(render.calls[0].array.texture, leaves->Mesh().texture.Get());
  DrawFrame();
  ExpectPixel(77, 107, kRed, 8);
}

TEST_F(FallingMeshesDevice, AMeshWithoutSizeOrThatDoesNotLoadIsNotDrawn) {
  const std::string garbage = "xof 0303txt 0032\nMesh Broken { 3; 0.0;";
  struct Case {
    const char* name;
    const unsigned char* bytes;
    size_t size;
  } cases[] = {
      {"a point", kFixturePointX, kFixturePointXSize},
      {"a broken file", reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()},
      {"no bytes", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DS_3D_in_2D_array_Constructor d = Squares(c.bytes, c.size);
    std::srand(2388);
    std::unique_ptr<DS_ABObj> object(d.CreateRuntimeObject());
    auto* leaves = static_cast<DS_3D_in_2D_array*>(object.get());
    // Either nothing loaded or its sphere has no radius.
    EXPECT_TRUE(leaves->Mesh().indexedPrimitiveCount == 0 || leaves->Mesh().boundingRadius == 0.0f);
    leaves->UpdateFrame(0.1f);
    for (DS_Frame* f : leaves->Mesh().children)
      EXPECT_TRUE(std::isfinite(f->world._11) && std::isfinite(f->world._41)) << "no infinite scale";
    tw_test::RecordingRender render;
    leaves->Render(render);
    EXPECT_TRUE(render.calls.empty());
    DrawObject(*leaves);
    EXPECT_EQ(BackBufferColour(77, 107), 0x000000u);
  }
}

}  // namespace
