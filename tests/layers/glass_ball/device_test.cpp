// The glass ball layer on a real device under Wine: frames drawn as a slide draws them
// (update, off-screen scene, picture, objects, composite) and read back pixel by pixel.
//
// Unless a test says otherwise the back buffer and the picture are 160 x 100, so picture
// pixels are back-buffer pixels, and the picture is a ramp: red 40 + x, green 40 + 2y,
// blue 128, which tells which scene point a pixel shows. A ball of size 40 puts the eye at
// d = 600 / (0.75 x 0.4 + 0.25) = 1090.909; the ball square's 512 units span
// 512 / (2 d tan(pi / 8)) x 100 = 56.65 pixels, so its sphere has a radius R of 28.33
// pixels and the circle mask one of 28.33 x 508 / 512 = 28.11. The lens scale is
// (0.4 x 1.105 + 0.385) x 1.05 = 0.86835. At position (0, 0) the centre is (80, 50): pixel
// i has its centre at i + 0.5, so pixel 80 lies 0.5 pixel right of the centre.
#include "core/document/DocResManager.h"
#include "core/render/D3DUtil.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_GlassBallLight.h"
#include "tests/support/SceneDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 160, kH = 100;
const Rgb kGradient{30, 60, 90};
constexpr DWORD kGradientStored = 30 | (60 << 8) | (90 << 16);  // 0x00BBGGRR

class GlassBallDevice : public tw_test::SceneDeviceTest {
protected:
  GlassBallDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"test\\ramp.png", MakeTexture(kW, kH, [](UINT x, UINT y) {
                   return D3DCOLOR_ARGB(255, 40 + x, 40 + 2 * y, 128);
                 }));
    // The clock stands at phase 0 and starts at the frames' time.
    DS_GlassBallClock::Shared() = DS_GlassBallClock{0.0f, kTime, true};
  }

  // A still ball of size 40 in the middle, no overlays, over a one-colour gradient;
  // configure changes fields before the device objects are made.
  DS_GlassBallLight* MakeBall(const std::function<void(DS_GlassBallLight&)>& configure = nullptr,
                              bool reset = true) {
    auto* ball = new DS_GlassBallLight();
    m_Layer.reset(ball);
    ball->PictureLink().StoreKey(L"test\\ramp.png", 1);
    ball->ballSize.Store(40);
    ball->animation.Store(0);
    ball->showOverlayA.Store(0);
    ball->showOverlayB.Store(0);
    ball->topColour.Store(kGradientStored);
    ball->bottomColour.Store(kGradientStored);
    if (configure) configure(*ball);
    ball->CreateDeviceObjects();
    ball->Resize(kW, kH);
    ball->SetViewMode(1);
    if (reset) ball->OnDeviceReset();
    return ball;
  }

  void MakePlainLayer() {
    MakeLayer(L"test\\ramp.png");
    m_Layer->SetViewMode(1);
  }

  // One frame as the slide draws it, read back.
  void DrawSlideFrame(float time = kTime) {
    m_Layer->UpdateFrame(time);
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    const unsigned n = m_Layer->NeedsSceneTexture() ? 1u : 0u;
    if (n > 0) m_Layer->BeginOffscreen();
    m_Layer->DrawPicture(false);
    m_Layer->RenderObjects(m_Objects, n);
    m_Layer->FinishFrame(false);
    m_Device->EndScene();
    ReadBack();
  }

  bool BallRefracts() const {
    return static_cast<DS_GlassBallLight*>(m_Layer.get())->BumpMap() != nullptr;
  }

  static constexpr float kTime = 100.0f;
};

TEST_F(GlassBallDevice, HiddenBallDrawsThePlainLayerPixelForPixel) {
  MakePlainLayer();
  DrawSlideFrame();
  const std::vector<DWORD> plain = m_Pixels;
  MakeBall([](DS_GlassBallLight& b) {
    b.ballHidden.Store(1);
    b.showOverlayA.Store(1);
    b.animation.Store(3);
  });
  EXPECT_FALSE(m_Layer->NeedsSceneTexture());
  DrawSlideFrame();
  ASSERT_EQ(m_Pixels.size(), plain.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += (plain[i] & 0xFFFFFF) != (m_Pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u);
}

TEST_F(GlassBallDevice, FormatsTheDeviceOffers) {
  auto* ball = MakeBall();
  D3DSURFACE_DESC mask{}, gradient{};
  ASSERT_NE(ball->CircleMask(), nullptr);
  ASSERT_NE(ball->Gradient(), nullptr);
  ball->CircleMask()->GetLevelDesc(0, &mask);
  ball->Gradient()->GetLevelDesc(0, &gradient);
  // Managed, so that a Reset finds no DEFAULT-pool texture of the layer's alive.
  EXPECT_EQ(mask.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(mask.Width, 1024u);
  EXPECT_EQ(gradient.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(gradient.Format, D3DFMT_A8R8G8B8);
  D3DFORMAT bump = D3DFMT_UNKNOWN;
  if (ball->BumpMap()) {
    D3DSURFACE_DESC d{};
    ball->BumpMap()->GetLevelDesc(0, &d);
    bump = d.Format;
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(d.Width, 256u);
  }
  D3DCAPS9 caps{};
  m_Device->GetDeviceCaps(&caps);
  std::printf("bump-env op %s; bump map format %s; circle mask format %s\n",
              (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) ? "offered" : "missing",
              bump == D3DFMT_V16U16 ? "V16U16" : bump == D3DFMT_V8U8 ? "V8U8" : "none",
              mask.Format == D3DFMT_A8 ? "A8" : "A8R8G8B8");
}

TEST_F(GlassBallDevice, LensShowsTheSceneAroundTheBallFromFurtherOut) {
  MakeBall();
  DrawSlideFrame();
  // Pixel (100, 50) is 20.5 pixels right of the centre: the lens alone shows the scene at
  // 80 + 0.86835 x 20.5 = 97.80. The sphere's slope there (92.6 texels out of 128, between
  // texels 220 and 221 of row 129: atan(1.045) and atan(1.067) x 16297.466, 13184 between
  // them) bends it 13184 / 32767 x 0.2 x 160 = 12.87 pixels further out, to 110.68: the
  // texel centred at 110.18, red 150.2, where the scene itself has red 140 there.
  // (80, 70) is 20.5 pixels below it, bent by 0.25 instead of 0.2 of 100 pixels: 50 +
  // 17.80 + 10.06 = 77.86, green 40 + 2 x 77.36 = 194.7 against 180. (60, 50) is 19.5
  // pixels left of it: 80 - 16.93 - 12.08 = 50.99, red 90.5 against 100.
  struct Case {
    UINT x, y;
    Rgb refracted, lensOnly;
  };
  const Case cases[] = {
      {100, 50, {150, 141, 128}, {137, 141, 128}},
      {80, 70, {120, 195, 128}, {120, 181, 128}},
      {60, 50, {90, 141, 128}, {103, 141, 128}},
      {80, 50, {120, 141, 128}, {120, 141, 128}},
  };
  const bool refracts = BallRefracts();
  if (!refracts) std::printf("the device offers no bump-environment mapping: the lens only\n");
  for (const Case& c : cases) ExpectPixel(c.x, c.y, refracts ? c.refracted : c.lensOnly, 3);
}

TEST_F(GlassBallDevice, CircleMaskCutsTheBallAndOverlaysShadeIt) {
  DS_GlassBallLight* ball = MakeBall();
  DrawSlideFrame();
  // Inside the square, outside the circle (35 pixels out): the gradient; inside: scene.
  ExpectPixel(104, 74, kGradient, 2);
  ExpectPixel(80, 17, kGradient, 2);
  ExpectPixel(80, 85, kGradient, 2);
  EXPECT_FALSE(tw_test::Near(Pixel(80, 74), kGradient, 20));

  // Overlays of our own: A white at alpha 128 over the ball, C opaque green on the
  // rectangle below it: (-230.4 .. 232.9) x (-372.19 .. -185.61) units of 0.110651 pixels,
  // rows 70.0 .. 90.7 and columns 54.0 .. 105.3.
  StorePicture(L"test\\a.png", Solid(16, 16, D3DCOLOR_ARGB(128, 255, 255, 255)));
  StorePicture(L"test\\c.png", Solid(16, 16, D3DCOLOR_ARGB(255, 0, 255, 0)));
  ball = MakeBall([](DS_GlassBallLight& b) {
    b.overlayA.StoreKey(L"test\\a.png", 1);
    b.overlayC.StoreKey(L"test\\c.png", 1);
    b.showOverlayA.Store(1);
    b.showOverlayC.Store(1);
  });
  DrawSlideFrame();
  // The centre: (120, 141, 128) half way to white.
  ExpectPixel(80, 50, Rgb{188, 198, 192}, 3);
  ExpectPixel(80, 85, Rgb{0, 255, 0}, 2);
  ExpectPixel(60, 80, Rgb{0, 255, 0}, 2);
  // Beside the rectangle and outside the circle: the gradient.
  ExpectPixel(40, 85, kGradient, 2);
  ExpectPixel(104, 26, kGradient, 2);
}

TEST_F(GlassBallDevice, BackgroundPictureIsFittedAndFramedTheGradientRunsTopToBottom) {
  // A square background picture fitted in 160 x 100: columns 30 .. 129, black bars beside.
  StorePicture(L"test\\bg.png", Solid(100, 100, D3DCOLOR_ARGB(255, 200, 40, 40)));
  MakeBall([](DS_GlassBallLight& b) {
    b.backgroundPicture.StoreKey(L"test\\bg.png", 1);
    b.backgroundMode.Store(1);
  });
  DrawSlideFrame();
  const Rgb red{200, 40, 40}, black{0, 0, 0};
  ExpectPixel(10, 50, black, 1);
  ExpectPixel(150, 20, black, 1);
  ExpectPixel(40, 10, red, 1);
  ExpectPixel(104, 74, red, 2);  // restored around the ball by the mask
  ExpectPixel(80, 50, Rgb{120, 141, 128}, 3);

  // The gradient from black at the top to blue at the bottom over the whole back buffer:
  // pixel row y reads texel row (y + 0.5) x 2.56 - 0.5, blue that many levels.
  MakeBall([](DS_GlassBallLight& b) {
    b.topColour.Store(0x000000);
    b.bottomColour.Store(0xFF0000);
  });
  DrawSlideFrame();
  ExpectPixel(10, 10, Rgb{0, 0, 26}, 2);
  ExpectPixel(10, 90, Rgb{0, 0, 231}, 2);
  ExpectPixel(150, 50, Rgb{0, 0, 128}, 2);
  ExpectPixel(104, 74, Rgb{0, 0, 190}, 2);  // restored around the ball by the mask
}

TEST_F(GlassBallDevice, ScrollingMovesTheSceneBehindTheBallAndSwingingMovesTheBall) {
  MakeBall();
  DrawSlideFrame();
  const Rgb still = Pixel(90, 50);
  // Scrolling left at phase 1: s = -0.5, the scene shifted by half the width, so pixel
  // 90's scene point (95.2) comes from 80 pixels to its right on the picture's other half:
  // red 80 less.
  DS_GlassBallClock::Shared() = DS_GlassBallClock{1.0f, kTime, true};
  MakeBall([](DS_GlassBallLight& b) { b.animation.Store(1); });
  DrawSlideFrame();
  EXPECT_NEAR(Pixel(90, 50).r, still.r - 80, 3);
  EXPECT_NEAR(Pixel(90, 50).g, still.g, 2);

  // Swinging at phase 0 (swing 1): 0.125 of the width, 20 pixels, to the right; at phase
  // 1 (swing -1) to the left. The scene seen at the centre stays the picture's centre.
  for (float phase : {0.0f, 1.0f}) {
    SCOPED_TRACE(phase);
    DS_GlassBallClock::Shared() = DS_GlassBallClock{phase, kTime, true};
    DS_GlassBallLight* ball = MakeBall([](DS_GlassBallLight& b) { b.animation.Store(3); });
    DrawSlideFrame();
    const float centre = phase == 0.0f ? 100.0f : 60.0f;
    EXPECT_FLOAT_EQ(ball->BallCentre().x, centre);
    EXPECT_FLOAT_EQ(ball->BallCentre().y, 50.0f);
    ExpectPixel(UINT(centre), 50, Rgb{120, 141, 128}, 3);
    // Where the other swing puts the centre, 40 pixels away: the gradient.
    ExpectPixel(phase == 0.0f ? 60 : 100, 50, kGradient, 2);
  }
}

TEST_F(GlassBallDevice, WithoutAnOffscreenPassTheFrameStaysAsDrawn) {
  MakePlainLayer();
  DrawSlideFrame();
  const std::vector<DWORD> plain = m_Pixels;
  // No OnDeviceReset: the layer has no render targets, as after a failed reset.
  MakeBall([](DS_GlassBallLight& b) { b.animation.Store(1); }, false);
  EXPECT_TRUE(m_Layer->NeedsSceneTexture());
  DrawSlideFrame();
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += (plain[i] & 0xFFFFFF) != (m_Pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u) << "the composite covered the scene";
}

TEST_F(GlassBallDevice, ResetSucceedsAndTheFrameRepeats) {
  DS_GlassBallLight* ball = MakeBall([](DS_GlassBallLight& b) { b.showOverlayA.Store(1); });
  DrawSlideFrame();
  const std::vector<DWORD> before = m_Pixels;
  ball->OnDeviceLost();
  ASSERT_EQ(m_Dev.Reset(), D3D_OK);
  ball->OnDeviceReset();
  DrawSlideFrame();
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += (before[i] & 0xFFFFFF) != (m_Pixels[i] & 0xFFFFFF);
  EXPECT_EQ(differing, 0u);
}

TEST_F(GlassBallDevice, ResizeRewritesTheQuadsInPlace) {
  DS_GlassBallLight* ball = MakeBall([](DS_GlassBallLight& b) { b.animation.Store(1); });
  IDirect3DVertexBuffer9* background = ball->BackgroundQuadBuffer();
  IDirect3DVertexBuffer9* border = ball->BorderQuadBuffer(2);
  IDirect3DVertexBuffer9* scroll = ball->ScrollQuadBuffer(0);
  IDirect3DVertexBuffer9* square = ball->BallBuffer(0);
  ASSERT_NE(background, nullptr);
  ASSERT_NE(border, nullptr);
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(square, nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    DrawSlideFrame(kTime + float(frame));
    ball->Resize(kW, kH);
  }
  EXPECT_EQ(ball->BackgroundQuadBuffer(), background);
  EXPECT_EQ(ball->BorderQuadBuffer(2), border);
  EXPECT_EQ(ball->ScrollQuadBuffer(0), scroll);
  EXPECT_EQ(ball->BallBuffer(0), square);
  // The background quad covers the back buffer, half a pixel up and left: vertex 3 is the
  // top right corner.
  void* p = LockVertexBuffer(background);
  ASSERT_NE(p, nullptr);
  const auto* v = static_cast<const DX_V::RhwCT*>(p);
  EXPECT_FLOAT_EQ(v[3].x, 159.5f);
  EXPECT_FLOAT_EQ(v[3].y, -0.5f);
  EXPECT_FLOAT_EQ(v[0].y, 99.5f);
  background->Unlock();
}

}  // namespace
