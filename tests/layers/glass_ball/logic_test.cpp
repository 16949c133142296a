// The glass ball layer without a device: its records through the layer registry, the
// ball's metrics and placement, the shared swing and scroll clock, and the texels of the
// generated textures, all against values worked out by hand.
#include "core/archive/DS_IOF.h"
#include "core/archive/DS_IOF_Writer.h"
#include "core/archive/ReaderRegistry.h"
#include "layers/DS_GlassBallLight.h"
#include "layers/GlassBallGeometry.h"

#include "glass_ball_fixtures.h"
#include "tests/support/LayerRecordRead.h"
#include "tests/support/RecordRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

tw_test::LayerReadResult ReadLayer(const unsigned char* data, size_t size) {
  return tw_test::ReadLayerRecord(data, size);
}

using tw_test::Written;

#define FIXTURE_BYTES(name) std::vector<unsigned char>(kFixture##name, kFixture##name + kFixture##name##Size)

// ---------------------------------------------------------------------------------------
// Records

TEST(GlassBallRecord, EveryVersionNumberReadsTheSameFieldsAndWritesBackAsVersion1) {
  struct Case {
    const char* name;
    const unsigned char* data;
    size_t size;
  };
  const Case cases[] = {{"fields v1", kFixtureGlassBallFields, kFixtureGlassBallFieldsSize},
                        {"fields v0", kFixtureGlassBallFieldsV0, kFixtureGlassBallFieldsV0Size},
                        {"fields v9", kFixtureGlassBallFieldsV9, kFixtureGlassBallFieldsV9Size}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tw_test::LayerReadResult r = ReadLayer(c.data, c.size);
    ASSERT_NE(r.layer, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    auto* ball = dynamic_cast<DS_GlassBallLight*>(r.layer.get());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->overlayA.Path(), L"ball\\a.png");
    EXPECT_EQ(ball->overlayA.Stamp(), 72);
    EXPECT_EQ(ball->overlayB.Stamp(), 73);
    EXPECT_EQ(ball->overlayC.Path(), L"ball\\c.png");
    EXPECT_EQ(ball->backgroundPicture.Stamp(), 75);
    EXPECT_EQ(ball->speed.Get(), 50u);
    EXPECT_FLOAT_EQ(ball->speed.Derived(), 2.0f);  // 1.0 + 50 x 0.02
    EXPECT_EQ(ball->ballPosition.Get().x, -30);
    EXPECT_EQ(ball->ballPosition.Get().y, 12);
    EXPECT_EQ(ball->ballSize.Get(), 80u);
    EXPECT_EQ(ball->swingAmount.Get(), 40u);
    EXPECT_EQ(ball->showOverlayA.Get(), 0);
    EXPECT_EQ(ball->showOverlayB.Get(), 0);
    EXPECT_EQ(ball->showOverlayC.Get(), 1);
    EXPECT_EQ(ball->backgroundMode.Get(), 1);
    EXPECT_EQ(ball->animation.Get(), 2);
    EXPECT_EQ(ball->topColour.Get(), 0x102030ul);
    EXPECT_EQ(ball->bottomColour.Get(), 0x605040ul);
    EXPECT_EQ(ball->ballHidden.Get(), 0);
    // The base part: the slide's picture and camera.
    EXPECT_EQ(ball->PictureLink().Path(), L"pictures\\slide.png");
    EXPECT_EQ(ball->Camera().mode.Get(), 1);
    EXPECT_EQ(ball->Camera().borderImage.Stamp(), 71);
    EXPECT_EQ(Written(*ball), FIXTURE_BYTES(GlassBallFields));
  }
}

TEST(GlassBallRecord, DefaultsMatchTheBuildersDefaultsAndWriteBack) {
  tw_test::LayerReadResult r = ReadLayer(kFixtureGlassBallDefaults, kFixtureGlassBallDefaultsSize);
  auto* ball = dynamic_cast<DS_GlassBallLight*>(r.layer.get());
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(r.remaining, 0u);
  // A new layer holds the same values as the builder's defaults.
  DS_GlassBallLight fresh;
  fresh.PictureLink().StoreKey(L"pictures\\slide.png", 70);
  fresh.Camera() = ball->Camera();
  EXPECT_EQ(Written(fresh), FIXTURE_BYTES(GlassBallDefaults));
  EXPECT_EQ(fresh.overlayA.Stamp(), 58);
  EXPECT_EQ(fresh.overlayB.Stamp(), 59);
  EXPECT_EQ(fresh.overlayC.Stamp(), 60);
  EXPECT_EQ(fresh.backgroundPicture.Stamp(), 5);
  EXPECT_FLOAT_EQ(fresh.speed.Derived(), 1.0f);
  EXPECT_EQ(fresh.animation.Get(), 3);
  EXPECT_EQ(fresh.ballSize.Get(), 100u);
  EXPECT_TRUE(fresh.NeedsSceneTexture());
  fresh.ballHidden.Set(1);
  EXPECT_FALSE(fresh.NeedsSceneTexture());
  EXPECT_EQ(Written(*ball), FIXTURE_BYTES(GlassBallDefaults));
}

TEST(GlassBallRecord, CutRecordsFailWithoutACrash) {
  for (size_t cut = 0; cut < kFixtureGlassBallFieldsSize; cut += 7) {
    tw_test::LayerReadResult r = ReadLayer(kFixtureGlassBallFields, cut);
    EXPECT_TRUE(r.failed || r.layer == nullptr) << "cut at " << cut;
  }
}

TEST(GlassBallLayer, BoundsAreTheWholePicture) {
  DS_GlassBallLight ball;
  DS_BoundsList bounds;
  EXPECT_TRUE(ball.CollectBounds(bounds));
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds.front().width, 0.0f);  // no picture loaded yet
}

// ---------------------------------------------------------------------------------------
// Metrics

TEST(GlassBallMetrics, TableOfSizesSwingsAndStageScales) {
  struct Case {
    unsigned size, swing;
    float sx, sy;
    float depth, scale, lens, swingWidth;
  };
  const Case cases[] = {
      // The defaults: -600, ((1 x 1.105) + 0.385) x 1.05 = 1.5645, 0, 0.125.
      {100, 0, 1.0f, 1.0f, -600.0f, 1.5645f, 0.0f, 0.125f},
      // Half size: -600 / 0.625 = -960; (0.5525 + 0.385) x 1.05 = 0.984375.
      {50, 0, 1.0f, 1.0f, -960.0f, 0.984375f, 0.0f, 0.125f},
      // Swing 40: the scale x 1.2 = 1.8774; lens 40 x 0.5 x 0.18 / 100 = 0.036;
      // swing width 0.125 + 40 x 0.5 x 0.125 / 100 = 0.15.
      {100, 40, 1.0f, 1.0f, -600.0f, 1.8774f, 0.036f, 0.15f},
      // A stage scale of 2 in x: -600 / 2 = -300; (2.21 + 0.385) x 1.05 = 2.72475.
      {100, 0, 2.0f, 1.0f, -300.0f, 2.72475f, 0.0f, 0.125f},
      // Size 0, swing 100: -600 / 0.25 = -2400; 0.385 x 1.05 x 1.5 = 0.606375; 0.09; 0.1875.
      {0, 100, 1.0f, 1.0f, -2400.0f, 0.606375f, 0.09f, 0.1875f},
      // A measured scale of 0 either way counts as unmeasured (1), not as a division by 0.
      {100, 0, 0.0f, 1.0f, -600.0f, 1.5645f, 0.0f, 0.125f},
      {100, 0, 1.0f, 0.0f, -600.0f, 1.5645f, 0.0f, 0.125f},
      {50, 0, 0.0f, 0.0f, -960.0f, 0.984375f, 0.0f, 0.125f},
      {100, 0, NAN, 1.0f, -600.0f, 1.5645f, 0.0f, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " swing " << c.swing << " sx " << c.sx << " sy " << c.sy);
    const DS_GlassBallMetrics m = ComputeGlassBallMetrics(c.size, c.swing, c.sx, c.sy);
    EXPECT_TRUE(std::isfinite(m.depth));
    EXPECT_NEAR(m.depth, c.depth, 1e-3);
    EXPECT_NEAR(m.scale, c.scale, 1e-5);
    EXPECT_NEAR(m.lensOffset, c.lens, 1e-6);
    EXPECT_NEAR(m.swingWidth, c.swingWidth, 1e-6);
  }
}

// ---------------------------------------------------------------------------------------
// Swing and scroll

TEST(GlassBallSwing, TriangleWaveBetweenMinusOneAndOne) {
  struct Case {
    float phase, swing;
  };
  // f = phase / 2 - floor(phase / 2); swing = 2 |2f - 1| - 1.
  const Case cases[] = {{0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, -1.0f}, {1.5f, 0.0f},
                        {2.0f, 1.0f}, {2.25f, 0.5f}, {-0.5f, 0.0f}, {7.0f, -1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(GlassBallSwing(c.phase), c.swing, 1e-6) << "phase " << c.phase;
}

TEST(GlassBallSwing, ScrollFractionLeftAndRight) {
  struct Case {
    int animation;
    float phase, fraction;
  };
  // Animation 1: s = -phase / 2; animation 2: s = phase / 2; f = s - floor(s).
  const Case cases[] = {{1, 0.5f, 0.75f}, {2, 0.5f, 0.25f}, {1, 2.0f, 0.0f}, {2, 3.0f, 0.5f},
                        {1, 1.0f, 0.5f},  {0, 0.5f, 0.0f},  {3, 0.5f, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(GlassBallScrollFraction(c.animation, c.phase), c.fraction, 1e-6)
        << "animation " << c.animation << " phase " << c.phase;
}

TEST(GlassBallClock, PhaseAdvancesBySpeedOverSixteenAndAnimationZeroStandsStill) {
  DS_GlassBallClock clock;
  clock.Step(3, 10.0f, 1.0f);  // the first call starts the clock at its time
  EXPECT_EQ(clock.phase, 0.0f);
  clock.Step(3, 12.0f, 1.0f);  // 2 s x 1.0 x 0.0625
  EXPECT_NEAR(clock.phase, 0.125f, 1e-6);
  clock.Step(0, 20.0f, 1.0f);  // animation 0: neither the phase nor the last time moves
  EXPECT_NEAR(clock.phase, 0.125f, 1e-6);
  EXPECT_EQ(clock.lastTime, 12.0f);
  // Speed stored 50 (2.0), scrolling left: 16 s add 2 to the phase, one whole screen.
  const float before = GlassBallScrollFraction(1, clock.phase);
  clock.Step(1, 28.0f, 2.0f);
  EXPECT_NEAR(clock.phase, 2.125f, 1e-5);
  EXPECT_NEAR(GlassBallScrollFraction(1, clock.phase), before, 1e-5);
  // Half of that is half a screen.
  clock.Step(1, 36.0f, 2.0f);
  EXPECT_NEAR(GlassBallScrollFraction(1, clock.phase), before - 0.5f, 1e-5);
}

TEST(GlassBallClock, KeptOnceForTheWholeProcess) {
  EXPECT_EQ(&DS_GlassBallClock::Shared(), &DS_GlassBallClock::Shared());
}

// ---------------------------------------------------------------------------------------
// Generated textures

TEST(GlassBallTextures, SphereBumpTexels) {
  struct Case {
    UINT row, column;
    short u, v;
  };
  // h = sqrt(16384 - r^2) (0 beyond radius 128); u = trunc(atan(h - h right) x 16297.466),
  // v = trunc(atan(h - h below) x 16297.466).
  const Case cases[] = {
      // Centre: h 128, neighbours sqrt(16383) = 127.9961: atan(0.0039) x 16297.466 = 63.7.
      {128, 128, 63, 63},
      // Left rim: h 0, right neighbour sqrt(16384 - 127^2) = 15.969: atan(-15.969) =
      // -1.50825 -> -24580; below it r^2 = 1 + 16384 > 16384, h 0 -> 0.
      {128, 0, -24580, 0},
      // (128, 192): sqrt(12288) = 110.851, right sqrt(12159) = 110.268: atan(0.5834) =
      // 0.52813 -> 8607; below sqrt(12287) = 110.847: atan(0.0045) -> 73.
      {128, 192, 8607, 73},
      // The same on the other axis.
      {64, 128, 73, -8460},
      // Last column: the neighbour is the texel itself, u = 0; below sqrt(254) = 15.937:
      // atan(0.0313) -> 510.
      {128, 255, 0, 510},
      // Outside the sphere.
      {0, 0, 0, 0},
      {255, 255, 0, 0},
  };
  std::vector<DWORD> texels;
  BuildSphereBumpTexels(&texels);
  ASSERT_EQ(texels.size(), 256u * 256u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    const DWORD t = texels[size_t(c.row) * 256 + c.column];
    EXPECT_EQ(short(WORD(t & 0xFFFF)), c.u);
    EXPECT_EQ(short(WORD(t >> 16)), c.v);
  }
  // No slope exceeds the vertical one, 16297.466 x pi / 2 = 25600.
  for (DWORD t : texels) {
    ASSERT_LE(std::abs(int(short(WORD(t & 0xFFFF)))), 25600);
    ASSERT_LE(std::abs(int(short(WORD(t >> 16)))), 25600);
  }
}

TEST(GlassBallTextures, CircleMaskIsClearInsideRadius508) {
  struct Case {
    UINT row, column;
    BYTE alpha;
  };
  const Case cases[] = {
      {512, 512, 0},   {512, 1020, 0},  // 508^2 = 258064, not beyond
      {512, 1021, 255},                 // 509^2 = 259081
      {4, 512, 0},     {3, 512, 255},   {0, 0, 255}, {1023, 1023, 255},
      {871, 871, 0},                    // 2 x 359^2 = 257762
      {872, 871, 255},                  // 360^2 + 359^2 = 258481
  };
  std::vector<BYTE> mask;
  BuildCircleMaskTexels(&mask);
  ASSERT_EQ(mask.size(), 1024u * 1024u);
  for (const Case& c : cases)
    EXPECT_EQ(mask[size_t(c.row) * 1024 + c.column], c.alpha) << "row " << c.row << " column " << c.column;
}

TEST(GlassBallTextures, GradientRowsRunFromTopToBottomColour) {
  struct Case {
    DWORD top, bottom;
    UINT row;
    D3DCOLOR colour;
  };
  // Colours stored 0x00BBGGRR; texels 0x00RRGGBB (alpha 0); channel = trunc(t + (b - t) i / 255).
  const Case cases[] = {
      {0x0000FF, 0xFF0000, 0, 0x00FF0000},    // red at the top
      {0x0000FF, 0xFF0000, 255, 0x000000FF},  // blue at the bottom
      {0x0000FF, 0xFF0000, 100, 0x009B0064},  // 255 - 100 = 155, 100
      {0x001400, 0x000A00, 1, 0x00001300},    // 20 - 10 / 255 = 19.96 -> 19
      {0x000A00, 0x001400, 128, 0x00000F00},  // 10 + 1280 / 255 = 15.02 -> 15
  };
  std::vector<DWORD> texels;
  for (const Case& c : cases) {
    BuildGradientTexels(&texels, c.top, c.bottom);
    ASSERT_EQ(texels.size(), 256u * 256u);
    EXPECT_EQ(texels[size_t(c.row) * 256 + 0], c.colour) << "row " << c.row;
    EXPECT_EQ(texels[size_t(c.row) * 256 + 255], c.colour) << "row " << c.row;
  }
}

// ---------------------------------------------------------------------------------------
// Placement

// A point through world, view and projection to back-buffer viewport coordinates.
D3DXVECTOR2 ToViewport(const DS_GlassBallPlacement& p, D3DXVECTOR3 local, float w, float h) {
  D3DXMATRIX all = p.world * p.view * p.projection;
  D3DXVECTOR3 ndc;
  D3DXVec3TransformCoord(&ndc, &local, &all);
  return D3DXVECTOR2((ndc.x + 1.0f) / 2.0f * w, (1.0f - ndc.y) / 2.0f * h);
}

// The camera-space position of a ball point, through a texture matrix, as u, v.
D3DXVECTOR2 TextureAt(const DS_GlassBallPlacement& p, const D3DXMATRIX& m, D3DXVECTOR3 local) {
  D3DXMATRIX worldView = p.world * p.view;
  D3DXVECTOR3 camera;
  D3DXVec3TransformCoord(&camera, &local, &worldView);
  D3DXVECTOR4 in(camera.x, camera.y, camera.z, 1.0f), out;
  D3DXVec4Transform(&out, &in, &m);
  return D3DXVECTOR2(out.x, out.y);
}

TEST(GlassBallPlacement, CentreSitsWhereAskedAndTheSquareScalesWithTheDepth) {
  DS_GlassBallPlacementInput in;
  in.backWidth = 160.0f;
  in.backHeight = 100.0f;
  in.centre = D3DXVECTOR2(100.0f, 40.0f);
  for (float depth : {-600.0f, -960.0f}) {
    SCOPED_TRACE(depth);
    in.metrics.depth = depth;
    const DS_GlassBallPlacement p = PlaceGlassBall(in);
    // Pixel i spans i..i+1 and has its centre at viewport position i.
    const D3DXVECTOR2 c = ToViewport(p, D3DXVECTOR3(0, 0, 0), 160.0f, 100.0f);
    EXPECT_NEAR(c.x, 99.5f, 1e-3);
    EXPECT_NEAR(c.y, 39.5f, 1e-3);
    // 512 units at distance d span 512 / (2 d tan(pi / 8)) of the height: 1.03004 x 100
    // at 600, 0.64377 x 100 at 960.
    const D3DXVECTOR2 top = ToViewport(p, D3DXVECTOR3(0, 256, 0), 160.0f, 100.0f);
    const D3DXVECTOR2 bottom = ToViewport(p, D3DXVECTOR3(0, -256, 0), 160.0f, 100.0f);
    const D3DXVECTOR2 right = ToViewport(p, D3DXVECTOR3(256, 0, 0), 160.0f, 100.0f);
    const D3DXVECTOR2 left = ToViewport(p, D3DXVECTOR3(-256, 0, 0), 160.0f, 100.0f);
    const float want = depth == -600.0f ? 103.004f : 64.377f;
    EXPECT_NEAR(bottom.y - top.y, want, 0.01f);
    EXPECT_NEAR(right.x - left.x, want, 0.01f);  // round on a wide screen too
  }
}

TEST(GlassBallPlacement, SceneMapsAroundItsCentreScaledAndTheBackgroundLinesUp) {
  DS_GlassBallPlacementInput in;
  in.backWidth = 160.0f;
  in.backHeight = 100.0f;
  in.centre = D3DXVECTOR2(100.0f, 40.0f);
  in.sceneCentre = D3DXVECTOR2(0.625f, 0.4f);
  in.lensShift = 0.01f;
  in.backgroundLeft = 30.0f, in.backgroundTop = 0.0f, in.backgroundRight = 130.0f, in.backgroundBottom = 100.0f;
  const DS_GlassBallPlacement p = PlaceGlassBall(in);
  // The ball's centre shows the scene's centre point (plus the lens shift).
  const D3DXVECTOR2 centre = TextureAt(p, p.sceneTexture, D3DXVECTOR3(0, 0, 0));
  EXPECT_NEAR(centre.x, 0.635f, 1e-5);
  EXPECT_NEAR(centre.y, 0.4f, 1e-5);
  // A ball point 100 units right and 50 up: 100 / (600 tan(pi / 8) x 2) x 100 = 20.1183
  // pixels right, 10.0592 up; the scene there is 1.5645 times as far from the centre,
  // one back buffer spanning the texture: u + 1.5645 x 20.1183 / 160, v - 1.5645 x
  // 10.0592 / 100.
  const D3DXVECTOR2 off = TextureAt(p, p.sceneTexture, D3DXVECTOR3(100, 50, 0));
  EXPECT_NEAR(off.x, 0.635f + 0.196721f, 1e-4);
  EXPECT_NEAR(off.y, 0.4f - 0.157376f, 1e-4);
  // The background: the pixel under the ball point (viewport 99.5 + 20.1183) has its
  // centre at 120.1183, which is (120.1183 - 30) / 100 across the background's rectangle.
  const D3DXVECTOR2 bg = TextureAt(p, p.backgroundTexture, D3DXVECTOR3(100, 50, 0));
  EXPECT_NEAR(bg.x, 0.901183f, 1e-4);
  EXPECT_NEAR(bg.y, (40.0f - 10.0592f) / 100.0f, 1e-4);
}

}  // namespace
