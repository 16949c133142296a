// The water ring layer on a real device under Wine, read back pixel by pixel: a still
// surface without refraction or highlights shows the picture as the plain layer does; a
// drop makes rings where the rand sequence puts it; render mode 1 shows the slide drawn off
// screen, and leaves the frame as drawn when no off-screen pass began; a reset restores the
// store's render-target pairs.
#include "core/document/DocResManager.h"
#include "core/render/Device.h"
#include "layers/DS_WaterRingLight.h"
#include "tests/support/SceneDevice.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr UINT kW = 320, kH = 200;
using tw_test::Rgb;

// 160 x 100: red grows to the right, green downwards. Twice as large on the target, so the
// colour changes by under a level per pixel and a sub-pixel difference stays small.
D3DCOLOR Gradient(UINT x, UINT y) {
  return D3DCOLOR_XRGB(x * 255 / 159, y * 255 / 99, 128);
}
// 8-pixel squares of black and white (16 pixels on the target).
D3DCOLOR Checker(UINT x, UINT y) {
  return ((x / 8 + y / 8) % 2) ? 0xFFFFFFFF : 0xFF000000;
}

class WaterRingDeviceTest : public tw_test::SceneDeviceTest {
protected:
  WaterRingDeviceTest() : SceneDeviceTest(kW, kH) {}

  // A water ring layer over the picture filed under path, set up as the slide and the show
  // do; configure sets its values before the device objects are made.
  DS_WaterRingLight& MakeWaterRing(const std::wstring& path, const std::function<void(DS_WaterRingLight&)>& configure,
                                   bool stillSurface) {
    if (m_Layer) m_Layer->OnDeviceLost();
    auto* layer = new DS_WaterRingLight();
    m_Layer.reset(layer);
    layer->PictureLink().StoreKey(path, 1);
    configure(*layer);
    layer->CreateDeviceObjects();
    // The drop that comes with every grid resize has at least strength 0.1; without it the
    // surface stays flat.
    if (stillSurface) layer->Grid().m_DropStrength = 0.0f;
    layer->Resize(kW, kH);
    layer->SetViewMode(0);
    layer->OnDeviceReset();
    return *layer;
  }

  // One frame as the slide draws it with no objects; with a pass when the layer asks.
  void DrawSlide(bool offscreenPass) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    if (offscreenPass) m_Layer->BeginOffscreen();
    m_Layer->DrawPicture(false);
    m_Layer->RenderObjects(m_Objects, offscreenPass ? 1 : 0);
    m_Layer->FinishFrame(true);
    m_Device->EndScene();
    ReadBack();
  }

  // Every pixel against a frame read before, within the tolerance.
  void ExpectSameFrame(const std::vector<DWORD>& want, int tolerance) {
    unsigned differing = 0, shown = 0;
    for (UINT y = 0; y < kH; ++y) {
      for (UINT x = 0; x < kW; ++x) {
        const DWORD p = want[size_t(y) * kW + x];
        const Rgb w{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
        if (tw_test::Near(Pixel(x, y), w, tolerance)) continue;
        ++differing;
        if (shown++ < 5) ADD_FAILURE() << "at (" << x << ", " << y << ") got " << Pixel(x, y) << " want " << w;
      }
    }
    EXPECT_EQ(differing, 0u);
  }

  std::vector<DWORD> PlainPicture(const std::wstring& path) {
    MakeLayer(path);
    m_Layer->UpdateFrame(100.0f);
    DrawFrame();
    return m_Pixels;
  }
};

// Refraction depth 0, specular level 0, no drops: the surface maps the picture onto itself.
void SwitchesOff(DS_WaterRingLight& layer) {
  layer.refractionDepth.Store(0);
  layer.specularLevel.Set(0);
  layer.dropRate.Set(0);
}

TEST_F(WaterRingDeviceTest, StillSurfaceWithoutRefractionMatchesThePlainLayer) {
  StorePicture(L"gradient.png", MakeTexture(160, 100, Gradient));
  const std::vector<DWORD> plain = PlainPicture(L"gradient.png");

  DS_WaterRingLight& layer = MakeWaterRing(L"gradient.png", SwitchesOff, true);
  layer.UpdateFrame(100.0f);
  DrawSlide(false);
  ExpectSameFrame(plain, 3);
}

TEST_F(WaterRingDeviceTest, StillSurfaceWithRefractionShowsThePictureShrunkAboutTheCentre) {
  StorePicture(L"gradient.png", MakeTexture(160, 100, Gradient));
  DS_WaterRingLight& layer = MakeWaterRing(L"gradient.png", [](DS_WaterRingLight& l) {
    l.specularLevel.Set(0);
    l.dropRate.Set(0);
  }, true);
  layer.UpdateFrame(100.0f);
  DrawSlide(false);
  // The centre samples the picture's centre. Towards the edges the default depth of 0.2
  // shrinks the picture by 1 % and the refraction pushes it out by a little: at x = 24 the
  // corner ray gives u = 0.99 x (24 + 0.0965 x 0.146) / 48 + 0.5 = 0.99529, so the right
  // edge samples picture x 0.99529 x 160 = 159.2 instead of 160.
  ExpectPixel(160, 100, Rgb{int(80 * 255 / 159), int(50 * 255 / 99), 128}, 3);
  const Rgb edge = Pixel(kW - 1, 100);
  EXPECT_NEAR(edge.r, 254, 3);
  EXPECT_NEAR(edge.g, 128, 4);
  EXPECT_NEAR(Pixel(0, 100).r, 1, 2);
}

TEST_F(WaterRingDeviceTest, ADropMakesRingsWhereTheRandSequencePutsIt) {
  StorePicture(L"checker.png", MakeTexture(160, 100, Checker));
  DS_WaterRingLight& layer = MakeWaterRing(L"checker.png", [](DS_WaterRingLight& l) {
    l.refractionDepth.Store(100);  // depth 1
    l.dropStrength.Store(100);     // 0.8
    l.dropRate.Set(0);
  }, false);
  // The flat surface first.
  for (DS_WaterCell& c : layer.Grid().Cells()) c = DS_WaterCell{0.0f, 0.0f};
  layer.UpdateFrame(100.0f);
  DrawSlide(false);
  const std::vector<DWORD> flat = m_Pixels;

  // A 160 x 100 picture: a 48 x 30 surface of 128 columns and 128 x 30 / 48 = 80 rows.
  ASSERT_EQ(layer.Grid().Columns(), 128u);
  ASSERT_EQ(layer.Grid().Rows(), 80u);
  // rand() after srand(1): 41, 18467. Column 41 % 126 + 1 = 42, row 18467 % 78 + 1 = 60:
  // x = -24 + 42 x 48 / 127 = -8.13, z = -15 + 60 x 30 / 79 = 7.78; on the 320 x 200 target
  // (the surface fills it) that is (105.8, 151.9).
  std::srand(1);
  layer.ResizeGrid();
  layer.UpdateFrame(100.0f);
  layer.UpdateFrame(100.0f);
  DrawSlide(false);

  const float cx = 105.8f, cy = 151.9f;
  unsigned nearDiffering = 0, farDiffering = 0;
  double sumX = 0.0, sumY = 0.0;
  for (UINT y = 0; y < kH; ++y) {
    for (UINT x = 0; x < kW; ++x) {
      const DWORD p = flat[size_t(y) * kW + x];
      const Rgb before{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      const float d = std::hypot(float(x) - cx, float(y) - cy);
      if (d > 70.0f) {
        // Eight steps spread the waves at most ten cells (25 pixels) from the drop.
        if (!tw_test::Near(Pixel(x, y), before, 8)) ++farDiffering;
      } else if (!tw_test::Near(Pixel(x, y), before, 40)) {
        ++nearDiffering;
        sumX += x;
        sumY += y;
      }
    }
  }
  EXPECT_GE(nearDiffering, 30u) << "the rings show around the drop";
  EXPECT_EQ(farDiffering, 0u) << "the surface away from the drop is still flat";
  if (nearDiffering > 0) {
    EXPECT_NEAR(sumX / nearDiffering, cx, 12.0);
    EXPECT_NEAR(sumY / nearDiffering, cy, 12.0) << "the grid's rows run down the screen";
  }
}

TEST_F(WaterRingDeviceTest, RenderMode1ShowsTheSlideDrawnOffScreen) {
  StorePicture(L"gradient.png", MakeTexture(160, 100, Gradient));
  const std::vector<DWORD> plain = PlainPicture(L"gradient.png");
  DS_WaterRingLight& layer = MakeWaterRing(L"gradient.png", [](DS_WaterRingLight& l) {
    SwitchesOff(l);
    l.renderMode.Store(1);
  }, true);
  ASSERT_TRUE(layer.NeedsSceneTexture());
  layer.UpdateFrame(100.0f);
  // Without a pass (no targets after a failed reset, say) the slide goes straight to the
  // back buffer: the frame stays as drawn instead of a composite of the targets, which
  // hold nothing of it. This first frame after the reset also draws the picture with the
  // states the reset left.
  DrawSlide(false);
  ExpectSameFrame(plain, 3);

  DrawSlide(true);
  EXPECT_FALSE(layer.OffscreenActive()) << "the layer ends the pass itself";
  ExpectSameFrame(plain, 3);
}

TEST_F(WaterRingDeviceTest, ResetRestoresTheStoresRenderTargetPairs) {
  StorePicture(L"gradient.png", MakeTexture(160, 100, Gradient));
  DS_RenderTargetPair* glow = g_DocResManager->GetRenderTargetPair(DS_GuidKey(GUID{0x1234}, L"glow"));
  ASSERT_NE(glow, nullptr);
  DS_WaterRingLight& layer = MakeWaterRing(L"gradient.png", SwitchesOff, true);
  ASSERT_NE(glow->current.Get(), nullptr);
  // The host's order: the store and the layer give up their objects, the device resets,
  // the layer restores.
  g_DocResManager->OnDeviceLost();
  layer.OnDeviceLost();
  EXPECT_EQ(glow->current.Get(), nullptr);
  EXPECT_EQ(layer.Grid().VertexBuffer(), nullptr);
  ASSERT_EQ(m_Dev.Reset(), D3D_OK) << "every DEFAULT-pool object was given up";
  layer.OnDeviceReset();
  EXPECT_NE(glow->current.Get(), nullptr) << "the glow and mask targets are back";
  EXPECT_NE(layer.Grid().VertexBuffer(), nullptr);
  EXPECT_NE(layer.Grid().IndexBuffer(), nullptr);
  // And the surface draws again, even before the next update has stepped it: the new
  // vertex buffer holds the cleared surface, not whatever its memory held.
  DrawSlide(false);
  ExpectPixel(160, 100, Rgb{int(80 * 255 / 159), int(50 * 255 / 99), 128}, 3);
}

}  // namespace
