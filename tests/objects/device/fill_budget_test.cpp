// Objects whose quads are sized from stored values, made on a real device under Wine: with
// one size at an extreme, as a damaged record gives it, the draws an object hands the
// layer stay within the frame's fill budget and it still draws; at ordinary sizes every quad
// is drawn. A particle object's batches share one budget, in batch order, and an object
// that draws its sprites twice (a glow pass, then the sprites) pays for both. The layer
// shows a 320 x 200 picture, so the budget is 512 pictures of 64,000 pixels. A quad larger
// than the picture counts as one whole picture, so of quads that are all larger exactly
// the first 512 are drawn. A quad is charged what its two triangles cover, not its bounding
// rectangle: a jagged bolt's thin, slanted segments cover far less than their rectangles.
#include "core/document/DocResManager.h"
#include "layers/DS_2D_Light.h"
#include "objects/particles/AirBrush.h"
#include "objects/particles/AnimatedFont.h"
#include "objects/particles/Fireworks.h"
#include "objects/particles/Lightning.h"
#include "objects/sprites/DischargeBolt.h"
#include "objects/sprites/Explosion.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/text/Texts.h"
#include "tests/support/RecordingRender.h"
#include "tests/support/SceneDevice.h"

#include "fill_budget_fixtures.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 320, kH = 200;
// The largest size a stored int reaches (its sign bit read as unsigned), and a stored
// float far beyond any picture.
constexpr unsigned kHuge = 2147483648u;
constexpr float kHugeFloat = 1e30f;
// Quads each larger than the picture that the budget of 512 pictures lets through.
constexpr UINT kBudgetQuads = 512;

const Rgb kPicture{64, 128, 192};
const DS_LinkKey kLetter(L"font\\red.dds", 1);  // 16 x 16

class FillBudget : public tw_test::SceneDeviceTest {
protected:
  explicit FillBudget(UINT width = kW, UINT height = kH) : SceneDeviceTest(width, height) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(m_Width, m_Height, 0xFF4080C0));
    StorePicture(L"white.png", Solid(8, 8, 0xFFFFFFFF));
    StorePicture(L"gradient.png", Solid(16, 16, 0xFFFFFFFF));
    StorePicture(L"noise.png", Solid(16, 16, 0xFF808080));
    StorePicture(kLetter, Solid(16, 16, 0xFFFF0000));
    StoreEffectSource(DS_LinkKey(L"particles.fx", 1), kFixtureParticleEffect, kFixtureParticleEffectSize);
    StoreEffectSource(DS_LinkKey(L"explosion.fx", 1), kFixtureExplosionFx, kFixtureExplosionFxSize);
    StoreEffectSource(DS_LinkKey(L"text.fx", 1), kFixtureTextFx, kFixtureTextFxSize);
    MakeLayer(L"picture.png");
  }

  // A straight bolt from (40, 100) towards (280, 100) in 9 subdivision steps: 1,024 points,
  // so 1,023 segments in the core batch between its start and end caps (1,025 quads) and
  // 1,023 in the glow batch. Opaque red core, opaque green glow, drawn over the picture.
  static DS_LightningGN BoltDescription(unsigned coreWidth, unsigned glowWidth) {
    DS_LightningGN d;
    d.m_Start.Store(D3DXVECTOR3(40.0f, 100.0f, 0.0f));
    d.m_End.Store(D3DXVECTOR3(280.0f, 100.0f, 0.0f));
    d.m_Subdivisions.Store(9u);
    d.m_CoreWidth.Store(coreWidth);
    d.m_GlowWidth.Store(glowWidth);
    d.m_Color1 = MediaColor(0x0000FFul, 0);
    d.m_Color2 = MediaColor(0x00FF00ul, 0);
    d.m_BlendMode.Store(1);
    d.m_Images.resize(1);
    d.m_Images[0].StoreKey(L"white.png", 1);
    d.m_EffectLink.StoreKey(L"particles.fx", 1);
    return d;
  }
  DS_ABObj* Lightning(unsigned coreWidth, unsigned glowWidth) {
    DS_LightningGN d = BoltDescription(coreWidth, glowWidth);
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.1f);
    return object;
  }

  // One burst of 2,000 sparks (and their glows) at the centre, where they stay (speed 0):
  // the burst comes as the time line shows the object.
  DS_ABObj* Fireworks(unsigned sparkSize, unsigned glowScale) {
    DS_FireworkSimple d;
    d.m_Images.resize(1);
    d.m_Images[0].StoreKey(L"white.png", 1);
    d.m_EffectLink.StoreKey(L"particles.fx", 1);
    d.m_OriginClock.Set(50u);
    d.m_SparkCount.Store(2000u);
    d.m_SparkSize.Store(sparkSize);
    d.m_GlowScale.Set(glowScale);
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    d.TimeLine().m_Mode.Set(DS_TimeLineControl::kModeIntervals);
    d.TimeLine().AddInterval(DS_TimeInterval{0.0f, 10.0f, 2.0f, 8.0f});
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->SetLoopTime(5.0f);  // shown
    object->UpdateFrame(0.125f);
    return object;
  }

  // 2,000 painted particles spread over the picture, drawn through the fixed pipeline.
  DS_ABObj* AirBrush(unsigned brushSize, float paintedSize) {
    DS_CustomAirBrush d;
    d.m_Picture.StoreKey(L"white.png", 1);
    d.m_BrushSize.Store(brushSize);
    for (int i = 0; i < 2000; ++i) {
      Particle& p = d.m_Painted.emplace_back(D3DXVECTOR3(float(i % kW), float(i % kH), 0.0f));
      p.channels[Particle::kSize] = paintedSize;
    }
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.05f);
    return object;
  }

  // A record that counts 2,000 explosion sprites, all at the centre.
  DS_ABObj* Explosion(unsigned spriteSize) {
    DS_ExplosionConstructor d;
    d.m_EffectLink.StoreKey(L"explosion.fx", 1);
    d.m_SpriteImage.StoreKey(L"gradient.png", 1);
    d.m_SecondImage.StoreKey(L"noise.png", 1);
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    d.m_SpriteCount.Store(2000u);
    d.m_SpriteSize.Store(spriteSize);
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.0f);
    return object;
  }

  // A straight discharge of 1,000 segments (the module's pictures and glow effect): about a
  // quarter of a pixel long each, as high as the sprite size.
  DS_ABObj* DischargeBolt(unsigned spriteSize) {
    DS_DischargeFXConstructor d;
    d.m_Start.Store(D3DXVECTOR3(40.0f, 100.0f, 0.0f));
    d.m_End.Store(D3DXVECTOR3(280.0f, 100.0f, 0.0f));
    d.m_Deviation.Set(0u);
    d.m_SpriteCount.Store(1000u);
    d.m_SpriteSize.Store(spriteSize);
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.05f);
    return object;
  }

  // A record that counts 2,000 text rectangles, 16 pixels high, all at the centre.
  template <class T>
  DS_ABObj* Text(unsigned width) {
    T d;
    d.m_EffectLink.StoreKey(L"text.fx", 1);
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    d.m_SpriteCount.Store(2000u);
    d.m_Width.Store(width);
    d.m_Height.Store(16u);
    d.m_Color.Store(0x00FFFFFFul);
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.0f);
    return object;
  }

  // 2,000 letters of the 16 x 16 picture, each with its corner at (152, 92), so that every
  // letter holds the centre the line is scaled about and a large scale spreads each one
  // over the whole picture.
  DS_ABObj* Font(unsigned scale) {
    DS_AnimatedFont d;
    for (int i = 0; i < 2000; ++i) {
      d.m_Letters.emplace_back(DS_FileLink3(kLetter));
      d.m_Stored.emplace_back(D3DXVECTOR3(152.0f, 92.0f, 0.0f));
    }
    d.m_Scale.Set(scale);
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    DS_ABObj* object = Add(d.CreateRuntimeObject());
    object->UpdateFrame(0.05f);
    return object;
  }

  // The quads of each draw of the object's own geometry, in call order. The composites
  // over the screen quad are left out: they are the picture's size whatever the record says.
  std::vector<UINT> QuadsPerDraw(DS_ABObj& object) {
    tw_test::RecordingRender r(m_Width, m_Height);
    EXPECT_EQ(m_Device->BeginScene(), D3D_OK);
    object.Render(r);
    m_Device->EndScene();
    EXPECT_TRUE(r.TargetsBalanced());
    std::vector<UINT> quads;
    for (const tw_test::RecordedCall& c : r.calls) {
      if (c.op == "DrawQuadRange") quads.push_back(c.count);
      if (c.op == "DrawMesh") quads.push_back(c.mesh.indexedPrimitiveCount / 2);
    }
    return quads;
  }
};

struct Case {
  const char* what;
  std::function<DS_ABObj*()> make;
  std::vector<UINT> quadsPerDraw;
};

TEST_F(FillBudget, AnExtremeSizeDrawsWithinTheBudgetAndOrdinarySizesDrawEveryQuad) {
  const Case cases[] = {
      // Core mask, then glow mask. A segment a fraction of a pixel long but 2^31 wide
      // covers more than the picture. The core's 512 quads spend the whole budget, and the
      // glow mask draws nothing; an ordinary core covers less than a picture, so the glow
      // gets 511.
      {"lightning, ordinary widths", [this] { return Lightning(10u, 30u); }, {1025, 1023}},
      {"lightning, core width 2^31", [this] { return Lightning(kHuge, 30u); }, {kBudgetQuads}},
      {"lightning, glow width 2^31", [this] { return Lightning(10u, kHuge); }, {1025, kBudgetQuads - 1}},
      // Spark mask, then glow mask; glow scale 25 makes glows twice the spark.
      {"fireworks, ordinary sparks", [this] { return Fireworks(8u, 25u); }, {2000, 2000}},
      {"fireworks, spark size 2^31", [this] { return Fireworks(kHuge, 25u); }, {kBudgetQuads}},
      // 2,000 sparks of 9 x 9 cover 2.53 pictures: 509 glows fit what is left.
      {"fireworks, glow scale 2^31", [this] { return Fireworks(9u, kHuge); }, {2000, kBudgetQuads - 3}},
      {"air brush, ordinary", [this] { return AirBrush(10u, 1.0f); }, {2000}},
      {"air brush, brush size 2^31", [this] { return AirBrush(kHuge, 1.0f); }, {kBudgetQuads}},
      // Quads whose area overflows to infinity count as a picture as well.
      {"air brush, painted size 1e30", [this] { return AirBrush(10u, kHugeFloat); }, {kBudgetQuads}},
      // 2,000 sprites of 100 x 100 cover 312.5 pictures: all are drawn.
      {"explosion, ordinary", [this] { return Explosion(100u); }, {2000}},
      {"explosion, sprite size 2^31", [this] { return Explosion(kHuge); }, {kBudgetQuads}},
      // The glow pass, then the segments: the same sprites twice, each pass paid for, so
      // half the budget's quads are drawn in each.
      {"discharge bolt, ordinary", [this] { return DischargeBolt(50u); }, {1000, 1000}},
      {"discharge bolt, sprite size 2^31", [this] { return DischargeBolt(kHuge); },
       {kBudgetQuads / 2, kBudgetQuads / 2}},
      // The static text draws its rectangles itself; the scrolling text through its object.
      {"static text, ordinary", [this] { return Text<DS_StaticTextConstructor>(64u); }, {2000}},
      {"static text, width 2^31", [this] { return Text<DS_StaticTextConstructor>(kHuge); }, {kBudgetQuads}},
      {"scrolling text, width 2^31", [this] { return Text<DS_ScrollingTextConstructor>(kHuge); }, {kBudgetQuads}},
      // One draw of one quad per letter.
      {"animated font, ordinary scale", [this] { return Font(100u); }, std::vector<UINT>(2000, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_ABObj* object = c.make();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(QuadsPerDraw(*object), c.quadsPerDraw);
    m_Objects.clear();
  }
}

// The font scales its whole line through the batch's frame, not its quads: each letter of
// a line scaled 2^31 / 100 times covers the picture, so no more letters than the budget
// holds may be drawn, and some still are.
TEST_F(FillBudget, AnAnimatedFontAtAnExtremeScaleDrawsWithinTheBudget) {
  DS_ABObj* font = Font(kHuge);
  ASSERT_NE(font, nullptr);
  const std::vector<UINT> draws = QuadsPerDraw(*font);
  UINT letters = 0;
  for (UINT quads : draws) letters += quads;
  EXPECT_LE(letters, kBudgetQuads);
  EXPECT_GT(letters, 0u);
}

// Through the layer as the slide draws it, a bolt whose core is 2^31 wide still completes
// its frame. Its core batch holds the start cap, the segments from x = 40 on, then the end
// cap: the first 512 quads lay the core's red over the whole height near the start, and
// the end cap, which would reach 2^31 x 0.7 pixels on to the right, is left out, so the
// picture shows at the right edge.
TEST_F(FillBudget, AnExtremeBoltDrawsItsFrameThroughTheLayer) {
  DS_LightningGN d = BoltDescription(kHuge, 30u);
  DS_ABObj* bolt = Add(d.CreateRuntimeObject());
  bolt->UpdateFrame(0.1f);
  DrawFrame();
  const Rgb red{255, 0, 0};
  ExpectPixel(60, 10, red, 3);
  ExpectPixel(60, 190, red, 3);
  ExpectPixel(300, 10, kPicture, 3);
  ExpectPixel(300, 190, kPicture, 3);
}

// Jagged bolts as a scene holds them, on a 1280 x 720 picture: from (300, 360) to
// (980, 360), displacement 50, fork length 50, fork angle 25, taper 50, seed 12345, with
// wide cores and glows. Each segment is a thin strip at an angle whose bounding rectangle
// can be a hundred times what it covers; what they cover together is a few pictures, so
// both masks draw every quad the bolt holds.
class JaggedBolts : public FillBudget {
protected:
  JaggedBolts() : FillBudget(1280, 720) {}
};

TEST_F(JaggedBolts, DrawEveryQuadTheyHold) {
  const struct {
    unsigned subdivisions, forks, coreWidth, glowWidth;
    UINT coreQuads, glowQuads;
  } bolts[] = {
      {9, 16, 200, 600, 15409, 15311},
      {8, 16, 400, 1200, 7729, 7631},
      {6, 16, 2000, 2000, 1655, 1577},
      // Without forks: 1,023 segments, and the core's two caps.
      {9, 0, 2000, 2000, 1025, 1023},
  };
  for (const auto& b : bolts) {
    SCOPED_TRACE(testing::Message() << b.subdivisions << " subdivisions, " << b.forks << " forks a level, widths "
                                    << b.coreWidth << " / " << b.glowWidth);
    DS_LightningGN d = BoltDescription(b.coreWidth, b.glowWidth);
    d.m_Start.Store(D3DXVECTOR3(300.0f, 360.0f, 0.0f));
    d.m_End.Store(D3DXVECTOR3(980.0f, 360.0f, 0.0f));
    d.m_Subdivisions.Store(b.subdivisions);
    d.m_Displacement.Set(50u);
    d.m_ForkLength.Set(50u);
    d.m_ForkAngle.Set(25u);
    d.m_Taper.Set(50u);
    d.m_Seed.Store(12345u);
    d.m_FirstForks.Store(b.forks);
    d.m_SecondForks.Store(b.forks);
    d.m_ThirdForks.Store(b.forks);
    auto* bolt = static_cast<DS_ParticlesObj*>(Add(d.CreateRuntimeObject()));
    ASSERT_NE(bolt, nullptr);
    bolt->UpdateFrame(0.1f);
    EXPECT_EQ(bolt->Count(DS_LightningGN::kCoreBatch), b.coreQuads);
    EXPECT_EQ(bolt->Count(DS_LightningGN::kGlowBatch), b.glowQuads);
    EXPECT_EQ(QuadsPerDraw(*bolt), (std::vector<UINT>{b.coreQuads, b.glowQuads}));
    m_Objects.clear();
  }
}

}  // namespace
