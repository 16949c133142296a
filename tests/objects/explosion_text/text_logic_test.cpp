// The text objects without a device: the scroll offsets and "Shift" after known times in
// every direction (a period of 0 standing still, months of scrolling keeping their
// fraction), the picture's tiling by the spans (a span of 0 showing it whole), and the
// link's hit rectangle, hidden state and hand pointer.
#include "objects/text/Texts.h"

#include "ExplosionTextTestSupport.h"
#include "core/render/StageView.h"
#include "tests/support/LoggingEffect.h"
#include "tests/support/RecordingRender.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

namespace {

using explosion_text_test::kHiddenTime;
using explosion_text_test::UseIntervalTimeLine;

// Runs `frames` sprite updates with the frame step `step`.
void Scroll(DS_ScrollingTextConstructor& d, DS_SpriteState& s, int frames, float step) {
  for (int i = 0; i < frames; ++i) {
    d.m_FrameStep = step;
    d.UpdateSprite(s);
  }
}

TEST(ScrollingText, ShiftsAfterKnownTimes) {
  // Offsets move by step / period; "Shift" is 3f - 1 for a fraction f > 0, else 3f + 1;
  // x directions fill its second value, y directions its first; y starts at 1/3.
  struct Case {
    int direction;
    unsigned period;
    int frames;  // of 0.2 s
    float offsetX, offsetY;
    float shift[2];
  } cases[] = {
      {0, 4, 10, 0.5f, 1.0f / 3.0f, {0.0f, 0.5f}},                 // x = 2 / 4
      {1, 4, 10, -0.5f, 1.0f / 3.0f, {0.0f, -0.5f}},               // x = -0.5: 3 (-0.5) + 1
      {0, 1, 6, 0.2f, 1.0f / 3.0f, {0.0f, -0.4f}},                 // x = 1.2: past a whole offset
      {2, 2, 5, 0.0f, 1.0f / 3.0f + 0.5f, {1.5f, 0.0f}},          // y = 1/3 + 1/2
      {3, 2, 2, 0.0f, 1.0f / 3.0f - 0.2f, {-0.6f, 0.0f}},         // y = 2/15
      {3, 2, 5, 0.0f, 1.0f / 3.0f - 0.5f, {0.5f, 0.0f}},          // y = -1/6: 3 (-1/6) + 1
      {7, 2, 5, 0.0f, 1.0f / 3.0f, {0.0f, 0.0f}},                  // above 3: still, y's shift
      {-1, 2, 5, 0.0f, 1.0f / 3.0f, {0.0f, 1.0f}},                 // negative: still, x's shift
      {0, 0, 5, 0.0f, 1.0f / 3.0f, {0.0f, 1.0f}},                  // period 0: still
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " period " << c.period);
    DS_ScrollingTextConstructor d;
    d.m_ScrollDirection.Store(c.direction);
    d.m_ScrollPeriod.Store(c.period);
    DS_SpriteState s;
    Scroll(d, s, c.frames, 0.2f);
    EXPECT_NEAR(d.m_OffsetX, c.offsetX, 1e-5f);
    EXPECT_NEAR(d.m_OffsetY, c.offsetY, 1e-5f);
    EXPECT_NEAR(d.m_Shift[0], c.shift[0], 1e-5f);
    EXPECT_NEAR(d.m_Shift[1], c.shift[1], 1e-5f);
    EXPECT_TRUE(std::isfinite(d.m_Shift[0]) && std::isfinite(d.m_Shift[1]));
  }
}

// 1,000,003 frames of 0.2 s (some 55 hours) over a period of 3: an offset of 66,666.8667,
// whose fraction 0.8667 gives a "Shift" of 1.6. A sum kept whole rounds every step by
// then and ends near 66,505.38, a "Shift" of 0.15.
TEST(ScrollingText, LongScrollingKeepsItsFraction) {
  DS_ScrollingTextConstructor d;
  d.m_ScrollDirection.Store(0);
  d.m_ScrollPeriod.Store(3u);
  DS_SpriteState s;
  Scroll(d, s, 1000003, 0.2f);
  EXPECT_LT(std::fabs(d.m_OffsetX), 1.0f);
  EXPECT_NEAR(d.m_Shift[1], 1.6f, 0.005f);
}

TEST(ScrollingText, HiddenStartsBothOffsetsAgain) {
  DS_ScrollingTextConstructor d;
  UseIntervalTimeLine(d.TimeLine());
  d.TimeLine().SetLoopTime(5.0f);
  d.m_ScrollDirection.Store(0);
  d.m_ScrollPeriod.Store(4u);
  DS_SpriteState s;
  Scroll(d, s, 3, 0.2f);
  ASSERT_NEAR(d.m_OffsetX, 0.15f, 1e-6f);
  d.TimeLine().SetLoopTime(kHiddenTime);
  Scroll(d, s, 1, 0.2f);
  EXPECT_EQ(d.m_OffsetX, 0.0f);
  EXPECT_EQ(d.m_OffsetY, 0.0f);
  EXPECT_EQ(d.m_Shift[1], 1.0f);  // a fraction of 0
}

TEST(ScrollingText, SpansTileThePictureAndASpanOfZeroShowsItWhole) {
  struct Case {
    float vSpan, uSpan;
    float vEnd, uEnd;
  } cases[] = {
      {16.0f, 64.0f, 2.0f, 2.0f},  // 32 / 16 down, 128 / 64 across
      {8.0f, 0.0f, 4.0f, 1.0f},
      {0.0f, 32.0f, 1.0f, 4.0f},
      {0.0f, 0.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vSpan << " x " << c.uSpan);
    DS_ScrollingTextConstructor d;
    d.m_Width.Store(128u);
    d.m_Height.Store(32u);
    d.m_VSpan = c.vSpan;
    d.m_USpan = c.uSpan;
    d.m_Centre.Store(D3DXVECTOR3(50.0f, 60.0f, 0.0f));
    DS_SpriteState s;
    d.UpdateSprite(s);
    EXPECT_EQ(s.uRange[0], 0.0f);
    EXPECT_EQ(s.uRange[1], c.uEnd);
    EXPECT_EQ(s.vRange[0], 0.0f);
    EXPECT_EQ(s.vRange[1], c.vEnd);
    EXPECT_EQ(s.halfWidth, 64.0f);
    EXPECT_EQ(s.halfHeight, 16.0f);
    EXPECT_EQ(s.position.x, 50.0f);
  }
}

TEST(ScrollingText, TheEffectGetsScrollTextShiftAndThePictureAndTheObjectDraws) {
  DS_ScrollingTextConstructor d;
  tw_test::LoggingEffect effect;
  d.m_Effect.Assign(&effect);
  d.m_Shift[0] = 0.25f;
  d.m_Shift[1] = -0.5f;
  tw_test::RecordingRender render;
  ParticleGeomArray geometry;
  EXPECT_TRUE(d.PrepareEffect(render, geometry));
  EXPECT_EQ(effect.log, "SetTechnique ScrollText | SetFloatArray Shift | SetTexture Texture1");
  tw_test::ExpectValues(effect, "Shift", {0.25f, -0.5f});
  EXPECT_TRUE(render.calls.empty());
  d.m_Effect.Reset();
}

TEST(StaticText, DrawsItselfWithCommonVretexColorAndAsksForNoSecondDraw) {
  DS_StaticTextConstructor d;
  tw_test::LoggingEffect effect;
  d.m_Effect.Assign(&effect);
  tw_test::RecordingRender render;
  ParticleGeomArray geometry;
  EXPECT_FALSE(d.PrepareEffect(render, geometry));
  EXPECT_EQ(effect.log, "SetTechnique CommonVretexColor | SetTexture Texture1");
  EXPECT_EQ(render.Sequence(), "DrawMesh");
  d.m_Effect.Reset();
  // No effect: nothing is drawn.
  render.calls.clear();
  EXPECT_FALSE(d.PrepareEffect(render, geometry));
  EXPECT_TRUE(render.calls.empty());
}

// The picture's layout is left at its default (no quad yet, no stage view), where window
// points are picture points times the layout's scale.
class TextLink : public testing::Test {
protected:
  void SetUp() override {
    m_Saved = g_ScreenLayout;
    g_ScreenLayout.pictureQuad = QuadVertices();
    g_ScreenLayout.scaleX = 1.0f;
    g_ScreenLayout.scaleY = 1.0f;
    // Centre (160, 100), 128 x 33: a half height of 16 in whole pixels.
    d.m_Centre.Store(D3DXVECTOR3(160.0f, 100.0f, 0.0f));
    d.m_Width.Store(128u);
    d.m_Height.Store(33u);
  }
  void TearDown() override { g_ScreenLayout = m_Saved; }
  DS_TextLinkConstructor d;
  DS_ScreenLayout m_Saved;
};

TEST_F(TextLink, TheHitRectangleIncludesItsEdges) {
  struct Case {
    float x, y;
    bool inside;
  } cases[] = {
      {160.0f, 100.0f, true},  {96.0f, 100.0f, true},   {224.0f, 100.0f, true},  {160.0f, 84.0f, true},
      {160.0f, 116.0f, true},  {96.0f, 84.0f, true},    {224.0f, 116.0f, true},  {95.9f, 100.0f, false},
      {224.1f, 100.0f, false}, {160.0f, 83.9f, false},  {160.0f, 116.1f, false}, {160.0f, 116.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(d.HitTest(c.x, c.y), c.inside);
  }
  // A window at half the back buffer's size: its points count twice.
  g_ScreenLayout.scaleX = 2.0f;
  g_ScreenLayout.scaleY = 2.0f;
  EXPECT_TRUE(d.HitTest(48.0f, 42.0f));
  EXPECT_TRUE(d.HitTest(112.0f, 58.0f));
  EXPECT_FALSE(d.HitTest(47.9f, 50.0f));
  EXPECT_FALSE(d.HitTest(80.0f, 58.1f));
}

TEST_F(TextLink, OverAShownLinkThePointerBecomesTheHand) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(arrow, hand);
  SetCursor(arrow);
  EXPECT_FALSE(d.OnMouseOver(10.0f, 10.0f));  // outside
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_TRUE(d.OnMouseOver(96.0f, 116.0f));  // on a corner
  EXPECT_EQ(GetCursor(), hand);
}

TEST_F(TextLink, AHiddenLinkLeavesThePointerAlone) {
  UseIntervalTimeLine(d.TimeLine());
  d.TimeLine().SetLoopTime(kHiddenTime);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_FALSE(d.OnMouseOver(160.0f, 100.0f));
  EXPECT_EQ(GetCursor(), arrow);
  d.OnClick(160.0f, 100.0f);
  EXPECT_EQ(GetCursor(), arrow);
  // Shown again (fading in), the same point is over it.
  d.TimeLine().SetLoopTime(1.0f);
  EXPECT_TRUE(d.OnMouseOver(160.0f, 100.0f));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

}  // namespace
