// The explosion and the text objects on a real device under Wine, drawn through the real
// layer with the effects documents carry (tools/demo/effects) and read back pixel by
// pixel: a static text's picture at its place, a scrolling text's tiles moved after a known
// time, the explosion's glow at its centre (and nothing without its noise picture), and
// the values the explosion hands its effect. The layer shows a 320 x 200 picture over the
// 320 x 200 target, so picture pixels are back-buffer pixels.
#include "objects/sprites/Explosion.h"
#include "objects/sprites/SpriteObjects.h"
#include "objects/text/Texts.h"

#include "ExplosionTextTestSupport.h"
#include "explosion_text_fixtures.h"
#include "tests/objects/base/BaseTestSupport.h"
#include "tests/support/LoggingEffect.h"
#include "tests/support/RecordingRender.h"
#include "tests/support/SceneDevice.h"
#include "core/archive/DS_IOF_Writer.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kW = 320, kH = 200;

using tw_test::Rgb;

const Rgb kDark{10, 20, 40};  // the picture under everything
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0};
const GUID kTextGuid = {0x5E1F0001, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};

class ExplosionTextDevice : public tw_test::SceneDeviceTest {
protected:
  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"dark.png", Solid(kW, kH, 0xFF0A1428));
    StoreEffectSource(DS_LinkKey(L"text.fx", 1), kFixtureTextFx, kFixtureTextFxSize);
    StoreEffectSource(DS_LinkKey(L"explosion.fx", 1), kFixtureExplosionFx, kFixtureExplosionFxSize);
    // The text: 64 x 16, red on its left half, green on its right.
    StoreGuidPicture(DS_GuidKey(kTextGuid),
                     MakeTexture(64, 16, [](UINT x, UINT) { return x < 32 ? 0xFFFF0000u : 0xFF00FF00u; }));
    MakeLayer(L"dark.png");
  }

  // A text of the picture, 64 x 16 centred on (100, 60), in white (so the picture shows as
  // it is) and always shown.
  template <class T>
  void MakeText(T& d) {
    d.m_TextKey = DS_GuidKey(kTextGuid);
    d.m_EffectLink.StoreKey(L"text.fx", 1);
    d.m_Centre.Store(D3DXVECTOR3(100.0f, 60.0f, 0.0f));
    d.m_Width.Store(64u);
    d.m_Height.Store(16u);
    d.m_Color.Store(0x00FFFFFFul);
  }

  // The text's left and right quarters (well inside its halves) and the picture around it.
  void ExpectText(Rgb left, Rgb right) {
    ExpectPixel(76, 60, left, 2);
    ExpectPixel(84, 56, left, 2);
    ExpectPixel(116, 64, right, 2);
    ExpectPixel(124, 60, right, 2);
    ExpectPixel(64, 60, kDark, 0);
    ExpectPixel(136, 60, kDark, 0);
    ExpectPixel(100, 48, kDark, 0);
    ExpectPixel(100, 72, kDark, 0);
  }
};

TEST_F(ExplosionTextDevice, AStaticTextShowsItsPictureAtItsPlace) {
  tw_test::PictureSize picture(kW, kH);
  DS_StaticTextConstructor d;
  MakeText(d);
  DS_ABObj* text = Add(d.CreateRuntimeObject());
  text->UpdateFrame(0.0f);
  DrawFrame();
  ExpectText(kRed, kGreen);
}

// A key the document does not hold: no picture, no new entry in the table, and nothing
// drawn beyond the text's rectangle.
TEST_F(ExplosionTextDevice, AKeyTheDocumentLacksGivesNoPictureAndAddsNoEntry) {
  tw_test::PictureSize picture(kW, kH);
  const size_t entries = g_DocResManager->Tables().guidTextures.size();
  DS_StaticTextConstructor d;
  MakeText(d);
  d.m_TextKey = DS_GuidKey(GUID{0x5E1F0003, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}});
  auto* text = Add<DS_FXObj>(d.CreateRuntimeObject());
  auto* clone = dynamic_cast<DS_StaticTextConstructor*>(text->m_EffectDescription);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_TextTexture.Get(), nullptr);
  EXPECT_EQ(g_DocResManager->Tables().guidTextures.size(), entries);
  text->UpdateFrame(0.0f);
  DrawFrame();
  ExpectPixel(64, 60, kDark, 0);
  ExpectPixel(136, 60, kDark, 0);
  ExpectPixel(100, 48, kDark, 0);
}

// Direction 0 over a period of 4 s, the picture once across (a u span of 64): after 2 s of
// frame steps the x offset is 0.5 and "Shift" 3 x 0.5 - 1 = 0.5 moves u by half the
// picture, so the halves change places. At the start "Shift" is 1: the picture wraps onto
// itself.
TEST_F(ExplosionTextDevice, AScrollingTextHasMovedByHalfItsPictureAfterTwoSeconds) {
  tw_test::PictureSize picture(kW, kH);
  DS_ScrollingTextConstructor d;
  MakeText(d);
  d.m_ScrollDirection.Store(0);
  d.m_ScrollPeriod.Store(4u);
  d.m_USpan = 64.0f;
  d.m_VSpan = 16.0f;
  DS_ABObj* text = Add(d.CreateRuntimeObject());
  text->UpdateFrame(0.0f);
  DrawFrame();
  ExpectText(kRed, kGreen);
  for (int i = 1; i <= 10; ++i) text->UpdateFrame(0.2f * float(i));
  DrawFrame();
  ExpectText(kGreen, kRed);
}

// Writing a text keeps its picture with the document: a copy at the text's size replaces
// the table's entry under its key.
TEST_F(ExplosionTextDevice, WritingATextStoresACopyOfItsPictureAtItsSizeUnderItsKey) {
  DS_StaticTextConstructor d;
  MakeText(d);
  d.m_Width.Store(32u);
  d.m_Height.Store(8u);
  d.m_TextKey = DS_GuidKey(GUID{0x5E1F0002, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}});
  d.m_TextTexture.Attach(Solid(64, 16, 0xFF00FF00));
  DS_IOF_W w;
  d.Write(w);
  EXPECT_FALSE(w.Bytes().empty());
  IDirect3DTexture9* stored = (*g_DocResManager)[d.m_TextKey].Get();
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, d.m_TextTexture.Get());
  D3DSURFACE_DESC desc{};
  stored->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 8u);
}

class ExplosionDevice : public ExplosionTextDevice {
protected:
  void SetUp() override {
    ExplosionTextDevice::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"gradient.png", Solid(16, 16, 0xFFFFFFFF));
    StorePicture(L"noise.png", Solid(16, 16, 0xFF808080));
  }
  // An explosion of 100 pixels at (160, 100) in white fading to black, always shown.
  void MakeExplosion(DS_ExplosionConstructor& d) {
    d.m_EffectLink.StoreKey(L"explosion.fx", 1);
    d.m_SpriteImage.StoreKey(L"gradient.png", 1);
    d.m_SecondImage.StoreKey(L"noise.png", 1);
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    d.m_SpriteSize.Store(100u);
    d.m_Color.Store(0x00FFFFFFul);
    d.m_SecondColor.Store(0ul);
  }
};

// At the centre, at the start of a cycle: v = A + noise x B = 0.79 + 0.502 x 0.15 = 0.865,
// the colour v x white and the alpha v, over the picture: 0.865^2 x 255 + 0.135 x picture
// = (192, 194, 196). Outside the circle inscribed in the sprite the alpha is 0.
TEST_F(ExplosionDevice, TheExplosionGlowsAtItsCentreWithinItsCircle) {
  tw_test::PictureSize picture(kW, kH);
  DS_ExplosionConstructor d;
  MakeExplosion(d);
  DS_ABObj* boom = Add(d.CreateRuntimeObject());
  boom->UpdateFrame(0.0f);
  DrawFrame();
  ExpectPixel(160, 100, Rgb{192, 194, 196}, 8);
  ExpectPixel(160, 40, kDark, 0);   // above the sprite
  ExpectPixel(116, 56, kDark, 0);   // the sprite's corner, outside its circle
  ExpectPixel(230, 100, kDark, 0);  // right of the sprite
}

TEST_F(ExplosionDevice, WithoutItsNoisePictureTheExplosionDrawsNothing) {
  tw_test::PictureSize picture(kW, kH);
  DS_ExplosionConstructor d;
  MakeExplosion(d);
  d.m_SecondImage.StoreKey(L"missing.png", 1);
  DS_ABObj* boom = Add(d.CreateRuntimeObject());
  boom->UpdateFrame(0.0f);
  DrawFrame();
  ExpectPixel(160, 100, kDark, 0);
}

// The values "Main" receives, worked out from the rules: colours as red, green, blue / 255;
// the offsets moved against the drift direction (90 degrees: (0, 1)) by the drift clock;
// the default noise values; the clock's fraction; and the fade states.
TEST_F(ExplosionDevice, TheEffectGetsItsValues) {
  DS_ExplosionConstructor d;
  tw_test::LoggingEffect effect;
  d.m_Effect.Assign(&effect);
  d.m_GradientTex.Attach(Solid(4, 4, 0xFFFFFFFF));
  d.m_NoiseTex.Attach(Solid(4, 4, 0xFF808080));
  d.m_Color.Store(0x00336699ul);
  d.m_SecondColor.Store(0x000080FFul);
  d.m_DriftDirection = MediaDirection(90u);
  d.m_DriftSpeed.ResetClock(2.0f);
  d.m_PrevShift = D3DXVECTOR2(0.1f, 0.2f);
  d.m_NextShift = D3DXVECTOR2(0.3f, 0.4f);
  d.m_LastSecond = 2.0f;
  d.m_AccumulatedTime = 2.25f;  // no new cycle
  explosion_text_test::UseIntervalTimeLine(d.TimeLine());
  tw_test::RecordingRender render;
  ParticleGeomArray geometry;

  struct Case {
    float loopTime;
    float phase3;  // 1 - alpha while fading out
    float phase1;  // (1 - alpha) x 2 while fading in
  } cases[] = {
      {0.5f, 0.0f, 1.5f},  // fading in, alpha 0.25
      {1.0f, 0.0f, 1.0f},  // fading in, alpha 0.5
      {5.0f, 0.0f, 0.0f},  // shown
      {9.0f, 0.5f, 0.0f},  // fading out, alpha 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopTime);
    d.TimeLine().SetLoopTime(c.loopTime);
    effect.Clear();
    EXPECT_TRUE(d.PrepareEffect(render, geometry));
    EXPECT_EQ(effect.technique, "Main");
    EXPECT_EQ(effect.textureOf["GradientTex"], d.m_GradientTex.Get());
    EXPECT_EQ(effect.textureOf["NoiseTex"], d.m_NoiseTex.Get());
    tw_test::ExpectValues(effect, "color1", {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f});
    tw_test::ExpectValues(effect, "color2", {1.0f, 0x80 / 255.0f, 0.0f});
    tw_test::ExpectValues(effect, "noise_shift", {0.1f, 0.2f - 2.0f, 0.3f, 0.4f - 2.0f});
    tw_test::ExpectValues(effect, "noise_params", {0.79f, 0.15f, 0.42f});
    tw_test::ExpectValues(effect, "time", {0.25f, 0.75f});
    tw_test::ExpectValues(effect, "phase_3rd", {c.phase3, 1.0f - c.phase3});
    tw_test::ExpectValues(effect, "phase_1st", {c.phase1});
  }
  EXPECT_EQ(d.m_ShiftCount, 1u);
  EXPECT_TRUE(render.calls.empty());
  d.m_Effect.Reset();
}

}  // namespace
