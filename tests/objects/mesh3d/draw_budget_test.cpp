// The cost of 3D draws without a device: the picture pixels a mesh's box fills through the
// stage, and the frame's budget of fill and faces. Expected values are worked out by hand.
#include "objects/mesh3d/MeshDrawBudget.h"

#include "core/render/StageView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr float kPictureW = 1024.0f, kPictureH = 640.0f;
constexpr float kPicture = kPictureW * kPictureH;  // 655,360

// A stage showing the 1024 x 640 picture stretched over a target of the given size, as
// the layer lays it out inside a render target (no back buffer is asked for).
std::unique_ptr<DS_StageView> Stage(UINT targetW, UINT targetH, float zoom = 1.0f) {
  auto stage = std::make_unique<DS_StageView>();
  DS_TextureRecord picture;
  picture.width = UINT(kPictureW);
  picture.height = UINT(kPictureH);
  picture.aspect = kPictureH / kPictureW;
  stage->SetLayout(picture, targetW, targetH, picture, kFitStretch, true);
  stage->SetZoomPan(zoom, 0.0f, 0.0f);
  return stage;
}

D3DXMATRIX Translation(float x, float y) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, 0.0f);
  return m;
}

TEST(DrawFillArea, TheBoxCoversWhatItsCornersSpanOnTheTargetInPicturePixels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  D3DXMATRIX scaled, turned, m;
  D3DXMatrixScaling(&scaled, 3.0f, 3.0f, 3.0f);
  scaled = scaled * Translation(300.0f, 200.0f);
  D3DXMatrixRotationZ(&turned, 3.14159265f / 4.0f);
  turned = turned * Translation(200.0f, 200.0f);
  D3DXMATRIX withNan = Translation(100.0f, 100.0f), withInf = withNan, behind = withNan, straddling = withNan,
             farther = Translation(512.0f, 320.0f);
  withNan._11 = nan;
  withInf._22 = inf;
  behind._44 = -1.0f;  // w = -1 at every corner
  straddling._34 = 1.0f;  // w = z: -10 .. 10 over the box
  straddling._44 = 0.0f;
  farther._44 = 2.0f;  // w = 2: every point halves toward the top-left corner, the box with it
  const struct {
    const char* what;
    UINT targetW, targetH;
    float zoom;
    D3DXVECTOR3 centre;
    float half;
    D3DXMATRIX world;
    float area;
  } cases[] = {
      {"a 20 x 20 box", 1024, 640, 1.0f, {10, 20, 0}, 10, Translation(90, 80), 400},
      {"scaled by 3: 60 x 60", 1024, 640, 1.0f, {0, 0, 0}, 10, scaled, 3600},
      {"turned 45 degrees: a square of side 20 x sqrt 2", 1024, 640, 1.0f, {0, 0, 0}, 10, turned, 800},
      {"its left quarter off the target: 15 x 20", 1024, 640, 1.0f, {5, 100, 0}, 10, Translation(0, 0), 300},
      {"wholly off the target", 1024, 640, 1.0f, {-100, 100, 0}, 10, Translation(0, 0), 0},
      {"larger than the target: one picture", 1024, 640, 1.0f, {0, 0, 0}, 1e4f, Translation(0, 0), kPicture},
      {"a target half the picture's size still counts picture pixels", 512, 320, 1.0f, {0, 0, 0}, 10,
       Translation(100, 100), 400},
      {"zoomed twice about the picture's centre: 40 x 40", 1024, 640, 2.0f, {0, 0, 0}, 10, Translation(512, 320),
       1600},
      {"w = 2: 10 x 10", 1024, 640, 1.0f, {0, 0, 0}, 10, farther, 100},
      {"a NaN in the world matrix", 1024, 640, 1.0f, {0, 0, 0}, 10, withNan, kPicture},
      {"an infinite scale", 1024, 640, 1.0f, {0, 0, 0}, 10, withInf, kPicture},
      {"behind the camera", 1024, 640, 1.0f, {0, 0, 0}, 10, behind, kPicture},
      {"straddling the camera's plane", 1024, 640, 1.0f, {0, 0, 0}, 10, straddling, kPicture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto stage = Stage(c.targetW, c.targetH, c.zoom);
    const StageProjection p = StageProjectionOf(stage.get());
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(DrawFillArea(c.centre, c.half, c.world, p, kPicture), c.area, c.area * 1e-4f + 1e-3f);
  }
  EXPECT_FALSE(StageProjectionOf(nullptr).valid);
}

// Instances charged one after another, each `draws` draws of a mesh of `faces` faces, as a
// box of `half` around the target's centre; how many fit before the first that does not.
TEST(MeshDrawBudget, InstancesFitUntilTheFillOrTheFacesRunOut) {
  const struct {
    const char* what;
    bool stage;
    UINT faces, draws;
    float half;
    unsigned fit;  // of 5000
  } cases[] = {
      {"400,000 faces: four draws of 100,000", true, 100000, 1, 1, 4},
      {"a part drawn twice pays its faces twice", true, 50000, 2, 1, 4},
      {"512 pictures: a whole picture each", true, 0, 1, 1e5f, 512},
      {"a whole picture drawn twice", true, 0, 2, 1e5f, 256},
      {"a 400 x 400 box: 512 x 655,360 / 160,000 = 2,097.2", true, 0, 1, 200, 2097},
      {"without a stage the fill is not measured", false, 0, 2, 1e5f, 5000},
      {"without a stage the faces still are", false, 100000, 1, 1e5f, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto stage = Stage(1024, 640);
    MeshDrawBudget budget(StageProjectionOf(c.stage ? stage.get() : nullptr), kPicture);
    const D3DXMATRIX centre = Translation(512, 320);
    unsigned fit = 0;
    while (fit < 5000 && budget.Charge({0, 0, 0}, c.half, centre, c.faces, c.draws)) ++fit;
    EXPECT_EQ(fit, c.fit);
    // Once one did not fit, nothing more does, however small.
    if (fit < 5000) {
      EXPECT_FALSE(budget.Charge({0, 0, 0}, 0.0f, centre, 0, 1));
    }
  }
}

}  // namespace
