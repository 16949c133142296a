// The lake layer without a device: its records, the mirror fold, the lake's layout (mesh,
// haze band, opacities, colour), the ripple matrix and the du/dv map of the bump
// generation. Expected values are worked out by hand from the layer's rules.
#include "lake_fixtures.h"

#include "core/archive/DS_IOF.h"
#include "core/archive/DS_IOF_Writer.h"
#include "core/archive/ReaderRegistry.h"
#include "layers/FakeLake2D.h"
#include "tests/support/LayerRecordRead.h"
#include "tests/support/RecordRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Read = tw_test::LayerReadResult;

Read ReadLayer(const unsigned char* data, size_t size) { return tw_test::ReadLayerRecord(data, size); }

using tw_test::Written;

GUID Guid(const wchar_t* text) {
  GUID g{};
  EXPECT_EQ(CLSIDFromString(const_cast<wchar_t*>(text), &g), S_OK);
  return g;
}

// ---------------------------------------------------------------------------------------
// Records

TEST(LakeRecord, EveryVersionReadsAndTheNewestWritesBack) {
  const GUID key = Guid(L"{6C616B65-1234-4567-89AB-CDEF01234567}");
  {
    SCOPED_TRACE("version 2");
    Read r = ReadLayer(kFixtureLakeV2, kFixtureLakeV2Size);
    auto* lake = dynamic_cast<FakeLake2D*>(r.layer.get());
    ASSERT_NE(lake, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_EQ(lake->m_BumpTiling.Get(), 250u);
    EXPECT_FLOAT_EQ(lake->m_BumpTiling.Derived(), 2.5f);
    EXPECT_EQ(lake->m_RippleSpeed.Get(), 80u);
    EXPECT_FLOAT_EQ(lake->m_RippleSpeed.Derived(), 1.6f);
    EXPECT_EQ(lake->m_LakeHeight.Get(), 10u);
    EXPECT_FLOAT_EQ(lake->LakeFraction(), 0.45f);
    EXPECT_FLOAT_EQ(lake->m_GenerationGrey.Derived(), 0.6f);
    EXPECT_FLOAT_EQ(lake->m_TintAlpha.Derived(), 0.4f);
    EXPECT_FLOAT_EQ(lake->m_TintFade.Derived(), 0.3f);
    EXPECT_EQ(lake->m_BumpAmplitude.Get(), 40u);
    EXPECT_EQ(lake->m_HazeHeight.Get(), 9u);
    EXPECT_EQ(lake->m_CopySize.Get(), 2);
    EXPECT_EQ(lake->m_TintColour.Get(), 0x204060ul);
    EXPECT_TRUE(IsEqualGUID(lake->BumpKey().guid, key));
    EXPECT_EQ(lake->BumpKey().name, L"ripples");
    EXPECT_EQ(lake->m_BumpKeyFlag, 0);
    EXPECT_EQ(lake->PictureLink().Path(), L"lake\\picture.png");
    EXPECT_EQ(Written(*lake), std::vector<unsigned char>(kFixtureLakeV2, kFixtureLakeV2 + kFixtureLakeV2Size));
  }
  {
    SCOPED_TRACE("version 1: the defaults, then the key");
    Read r = ReadLayer(kFixtureLakeV1, kFixtureLakeV1Size);
    auto* lake = dynamic_cast<FakeLake2D*>(r.layer.get());
    ASSERT_NE(lake, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_FLOAT_EQ(lake->m_BumpTiling.Derived(), 1.0f);
    EXPECT_FLOAT_EQ(lake->m_RippleSpeed.Derived(), 1.0f);
    EXPECT_FLOAT_EQ(lake->LakeFraction(), 0.375f);
    EXPECT_FLOAT_EQ(lake->m_GenerationGrey.Derived(), 1.0f);
    EXPECT_FLOAT_EQ(lake->m_TintAlpha.Derived(), 0.248f);
    EXPECT_FLOAT_EQ(lake->m_TintFade.Derived(), 0.58f);
    EXPECT_EQ(lake->m_BumpAmplitude.Get(), 25u);
    EXPECT_EQ(lake->m_HazeHeight.Get(), 7u);
    EXPECT_EQ(lake->m_CopySize.Get(), 1);
    EXPECT_EQ(lake->m_TintColour.Get(), 0x408000ul);
    EXPECT_TRUE(IsEqualGUID(lake->BumpKey().guid, key));
    EXPECT_EQ(lake->m_BumpKeyFlag, 1);
    EXPECT_EQ(lake->PictureLink().Path(), L"lake\\picture.png");
  }
}

TEST(LakeRecord, AKeyThatIsNoGuidIsAFormatError) {
  const struct {
    const char* name;
    const unsigned char* data;
    size_t size;
  } cases[] = {{"bad", kFixtureLakeBadKey, kFixtureLakeBadKeySize},
               {"empty", kFixtureLakeEmptyKey, kFixtureLakeEmptyKeySize}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read r = ReadLayer(c.data, c.size);
    EXPECT_TRUE(r.failed);
  }
}

TEST(LakeRecord, NewLayersHaveKeysOfTheirOwn) {
  FakeLake2D a, b;
  EXPECT_FALSE(IsEqualGUID(a.BumpKey().guid, b.BumpKey().guid));
  EXPECT_FALSE(IsEqualGUID(a.BumpKey().guid, GUID{}));
}

// ---------------------------------------------------------------------------------------
// Lake height, fold and layout

TEST(LakeLayout, LakeFractionStaysWithinThePicture) {
  // x = 0.5 - 0.005 s for the stored s, read as the signed value the record holds.
  const struct {
    int stored;
    float x;
  } cases[] = {
      {25, 0.375f}, {0, 0.5f}, {50, 0.25f}, {100, 0.0f},
      {160, 0.0f},   // -0.3 would turn the lake upside down
      {-100, 0.5f},  // 1.0 would divide by zero in the fold
      {-20, 0.5f},   // 0.6 would mirror a band reaching above the picture
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_FLOAT_EQ(LakeLayout::Fraction(unsigned(c.stored), -0.005f, 0.5f), c.x);
  }
  // The stored out-of-range heights read through the record end up the same.
  Read above = ReadLayer(kFixtureLakeHeightAbove100, kFixtureLakeHeightAbove100Size);
  ASSERT_NE(above.layer, nullptr);
  EXPECT_FLOAT_EQ(static_cast<FakeLake2D*>(above.layer.get())->LakeFraction(), 0.0f);
  Read below = ReadLayer(kFixtureLakeHeightMinus100, kFixtureLakeHeightMinus100Size);
  ASSERT_NE(below.layer, nullptr);
  EXPECT_FLOAT_EQ(static_cast<FakeLake2D*>(below.layer.get())->LakeFraction(), 0.5f);
}

TEST(LakeLayout, MirrorFoldOfAFullPicture) {
  // A 160 x 100 picture: the lake runs from (1 - x) 100 down to 100; v from 1 - x at the
  // horizon down to 1 - 2x at the bottom edge.
  const struct {
    float x;
    float horizon, vTop, vBottom;
  } cases[] = {
      {0.375f, 62.5f, 0.625f, 0.25f},  // lake 62.5 %..100 % shows 25 %..62.5 % flipped
      {0.5f, 50.0f, 0.5f, 0.0f},       // the lower half mirrors the upper half
      {0.0f, 100.0f, 1.0f, 1.0f},      // no height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const QuadVertices q = LakeLayout::MirrorFold(LakeLayout::FullQuad(160.0f, 100.0f), c.x);
    const float y[4] = {100.0f, c.horizon, 100.0f, c.horizon};
    const float x[4] = {0.0f, 0.0f, 160.0f, 160.0f};
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {c.vBottom, c.vTop, c.vBottom, c.vTop};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(q[i].x, x[i], 1e-4f);
      EXPECT_NEAR(q[i].y, y[i], 1e-4f);
      EXPECT_NEAR(q[i].u, u[i], 1e-6f);
      EXPECT_NEAR(q[i].v, v[i], 1e-6f);
    }
  }
}

TEST(LakeLayout, MeshTakesTheFoldedCornersAndTheBumpTiling) {
  const QuadVertices q = LakeLayout::MirrorFold(LakeLayout::FullQuad(160.0f, 100.0f), 0.375f);
  DS_LakeVertex v[6];
  LakeLayout::MeshVertices(q, 2.5f, v);
  // Triangles (V1, V0, V2) and (V1, V2, V3).
  const struct {
    float x, y, bu, bv, u, pv;
  } want[6] = {
      {0, 62.5f, 0.01f, 0.01f, 0, 0.625f}, {0, 100, 0.01f, 2.5f, 0, 0.25f},
      {160, 100, 2.5f, 2.5f, 1, 0.25f},    {0, 62.5f, 0.01f, 0.01f, 0, 0.625f},
      {160, 100, 2.5f, 2.5f, 1, 0.25f},    {160, 62.5f, 2.5f, 0.01f, 1, 0.625f},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(v[i].x, want[i].x, 1e-4f);
    EXPECT_NEAR(v[i].y, want[i].y, 1e-4f);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_FLOAT_EQ(v[i].bu, want[i].bu);
    EXPECT_FLOAT_EQ(v[i].bv, want[i].bv);
    EXPECT_NEAR(v[i].u, want[i].u, 1e-6f);
    EXPECT_NEAR(v[i].v, want[i].pv, 1e-6f);
  }
}

TEST(LakeLayout, HazeBandAboveTheHorizon) {
  // h = -trunc(lake height in pixels / H x haze / x).
  const struct {
    float x;
    unsigned haze;
    float h;
  } cases[] = {
      {0.375f, 7, -7.0f},   // the defaults
      {0.25f, 10, -10.0f},  // stored 50
      {0.5f, 3, -3.0f},
      {0.0f, 7, 0.0f},      // no lake: no band (0 / 0 before)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const QuadVertices q = LakeLayout::MirrorFold(LakeLayout::FullQuad(160.0f, 100.0f), c.x);
    const float h = LakeLayout::HazeHeight(q, 100.0f, c.haze, c.x);
    EXPECT_TRUE(std::isfinite(h));
    EXPECT_EQ(h, c.h);
  }
  EXPECT_EQ(LakeLayout::HazeHeight(LakeLayout::FullQuad(0, 0), 0.0f, 7, 0.375f), 0.0f) << "no picture";

  // Vertices 0 and 2 at the upper edge, 1 and 3 at the horizon (62.5), with the defaults.
  const QuadVertices folded = LakeLayout::MirrorFold(LakeLayout::FullQuad(160.0f, 100.0f), 0.375f);
  const QuadVertices haze = LakeLayout::HazeQuad(folded, -7.0f);
  const float want[4][2] = {{0, 55.5f}, {0, 62.5f}, {160, 55.5f}, {160, 62.5f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(haze[i].x, want[i][0], 1e-4f) << i;
    EXPECT_NEAR(haze[i].y, want[i][1], 1e-4f) << i;
  }
}

TEST(LakeLayout, TintAndHazeOpacitiesAndColour) {
  // Defaults a = 0.248, f = 0.58: a (1 - f) = 0.10416 at the horizon.
  const LakeLayout::Alphas tint = LakeLayout::TintAlphas(0.248f, 0.58f);
  const LakeLayout::Alphas haze = LakeLayout::HazeAlphas(0.248f, 0.58f);
  const float wantTint[4] = {0.248f, 0.10416f, 0.248f, 0.10416f};
  const float wantHaze[4] = {0.0f, 0.10416f, 0.0f, 0.10416f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(tint.v[i], wantTint[i], 1e-6f) << i;
    EXPECT_NEAR(haze.v[i], wantHaze[i], 1e-6f) << i;
  }
  // Stored with red in the lowest byte: 0x408000 shows as ARGB 0x008040.
  EXPECT_EQ(LakeLayout::TintColour(0x408000ul), 0x00008040u);
  EXPECT_EQ(LakeLayout::TintColour(0x0000FFul), 0x00FF0000u);
}

// ---------------------------------------------------------------------------------------
// Ripple

TEST(LakeRipple, MatrixTurnsWithTheClock) {
  // a = 4.5 t: t = 0 no turn; pi / 9 a quarter turn; 2 pi / 9 a half turn; t = 1: a = 4.5
  // (cos -0.2107958, sin -0.9775301).
  const float pi = 3.14159265f;
  const struct {
    float t;
    float m[4];
  } cases[] = {
      {0.0f, {0.04f, 0.0f, 0.0f, 0.04f}},
      {pi / 9.0f, {0.0f, -0.04f, 0.04f, 0.0f}},
      {2.0f * pi / 9.0f, {-0.04f, 0.0f, 0.0f, -0.04f}},
      {1.0f, {-0.00843183f, 0.0391012f, -0.0391012f, -0.00843183f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    float m[4];
    LakeLayout::BumpMatrix(c.t, m);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], c.m[i], 1e-6f) << i;
  }
}

TEST(LakeRipple, TheLayersClockAdvancesWithItsSpeed) {
  // Speed 1.0 (stored 50): frames at 0.1 s and 0.2 s take the clock to 0.2, a = 0.9
  // (cos 0.6216100, sin 0.7833269). A stall of 5 s moves it by the 0.2 s limit only.
  FakeLake2D lake;
  lake.UpdateFrame(0.1f);
  lake.UpdateFrame(0.2f);
  const float want[4] = {0.0248644f, -0.0313331f, 0.0313331f, 0.0248644f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(lake.BumpMatrixValues()[i], want[i], 1e-6f) << i;
  lake.UpdateFrame(5.2f);
  // t = 0.4: a = 1.8 (cos -0.2272021, sin 0.9738476).
  const float later[4] = {-0.00908808f, -0.0389539f, 0.0389539f, -0.00908808f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(lake.BumpMatrixValues()[i], later[i], 1e-6f) << i;
}

// ---------------------------------------------------------------------------------------
// Bump generation on the CPU

TEST(LakeBumpGeneration, GreyOverlayFadesFromTheTopEdge) {
  // 1 x 4 pixels of red 200, green 0, blue 40 under grey 1.0: alpha 1 - (y + 0.5) / 4 =
  // 0.875, 0.625, 0.375, 0.125 towards 128.
  std::vector<D3DCOLOR> p(4, 0xFFC80028u);
  LakeLayout::OverlayGrey(p, 1, 4, 1.0f);
  const D3DCOLOR want[4] = {
      0xFF897075u,  // 200 -> 137, 0 -> 112, 40 -> 117
      0xFF9B505Fu,  // 155, 80, 95
      0xFFAD3049u,  // 173, 48, 73
      0xFFBF1033u,  // 191, 16, 51
  };
  for (int y = 0; y < 4; ++y) EXPECT_EQ(p[y], want[y]) << y;
}

TEST(LakeBumpGeneration, DuDvFromCentralDifferencesOfTheRedChannel) {
  // A 4 x 3 height field (red only): a ramp of 51 per column in rows 0 and 2, flat 100 in
  // row 1 ... (wrapping at the edges).
  const unsigned w = 4, h = 3;
  std::vector<D3DCOLOR> p(w * h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) p[y * w + x] = D3DCOLOR((y == 1 ? 100u : 51u * x) << 16);
  const std::vector<signed char> d = LakeLayout::DuDvMap(p, w, h, 25.0f);
  ASSERT_EQ(d.size(), size_t(w * h * 2));
  // (1, 0): dx = (102 - 0) / 255 / 2 x 25 = 5; dy = (100 - 51) / 255 / 2 x 25 = 2.401961
  // (rows 1 and 2, the latter wrapping upwards); n = (-5, -2.401961, 1) / 5.636;
  // du = -112.67 -> -113, dv = -54.12 -> -54.
  EXPECT_EQ(d[(0 * w + 1) * 2], -113);
  EXPECT_EQ(d[(0 * w + 1) * 2 + 1], -54);
  // (1, 1): flat row, dx = 0; dy = (51 - 51) = 0: the normal stands up.
  EXPECT_EQ(d[(1 * w + 1) * 2], 0);
  EXPECT_EQ(d[(1 * w + 1) * 2 + 1], 0);
  // (0, 1): dx = (100 - 100) = 0; dy = (0 - 0) = 0.
  EXPECT_EQ(d[(1 * w + 0) * 2], 0);
  // (3, 0): dx = (0 - 102) / 510 x 25 = -5 (wrapping to column 0); dy = (100 - 153) / 510 x
  // 25 = -2.598039; n = (5, 2.598, 1) / 5.7227: du = 110.96 -> 111, dv = 57.66 -> 58.
  EXPECT_EQ(d[(0 * w + 3) * 2], 111);
  EXPECT_EQ(d[(0 * w + 3) * 2 + 1], 58);
  EXPECT_TRUE(LakeLayout::DuDvMap(p, 0, 0, 25.0f).empty());
}

}  // namespace
