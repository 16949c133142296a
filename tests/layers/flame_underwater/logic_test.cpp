// The flame and underwater layers without a device: their records of every stored version
// read through the layer registry and written back, embedded effect records that are
// damaged, the fire quad's corners, and the hot-air pass's parameters and clock.
#include "layers/DS_FlameLight.h"
#include "layers/FakeUndervater.h"

#include "core/archive/DS_IOF.h"
#include "core/archive/DS_IOF_Writer.h"
#include "core/archive/ReaderRegistry.h"
#include "flame_underwater_fixtures.h"
#include "layers/RecordHead.h"
#include "tests/support/LoggingEffect.h"
#include "tests/support/LayerRecordRead.h"
#include "tests/support/RecordRead.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Bytes {
  const char* name;
  const unsigned char* data;
  size_t size;
};
#define FIXTURE(name) Bytes{#name, kFixture##name, kFixture##name##Size}

tw_test::LayerReadResult ReadLayer(const Bytes& b) { return tw_test::ReadLayerRecord(b.data, b.size); }

using tw_test::Written;

void ExpectLink(const DS_FileLink3& link, const std::wstring& path, long long stamp) {
  EXPECT_EQ(link.Path(), path);
  EXPECT_EQ(link.Stamp(), stamp);
}

// The base part every fixture ends with.
void ExpectBase(DS_2D_Light& layer) {
  ExpectLink(layer.PictureLink(), L"pictures\\picture.png", 90);
  EXPECT_EQ(layer.Camera().zoom.Get(), 140u);
}

struct LayerCase {
  Bytes fixture;
  bool current;  // in the newest layout: written back byte for byte
  std::function<void(DS_2D_Light&)> check;
};

void ExpectEveryLayerReads(const std::vector<LayerCase>& cases) {
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.fixture.name);
    tw_test::LayerReadResult r = ReadLayer(c.fixture);
    ASSERT_NE(r.layer, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    ExpectBase(*r.layer);
    c.check(*r.layer);
    if (c.current) {
      EXPECT_EQ(Written(*r.layer), std::vector<unsigned char>(c.fixture.data, c.fixture.data + c.fixture.size));
    }
  }
}

// The values of the fixtures' distortion (FLAME in make_fixtures.py).
void ExpectFlameFields(DS_FlameLight& f) {
  EXPECT_EQ(f.m_FireEnabled.Get(), 0);
  EXPECT_EQ(f.m_DistortionEnabled.Get(), 1);
  EXPECT_EQ(f.m_FireOffset.Get(), 30u);
  ExpectLink(f.m_Distortion.m_BumpMap, L"pictures\\bump.png", 44);
  ExpectLink(f.m_Distortion.m_EffectLink, L"fx\\distort.fx", 45);
  // Stored values with their derived values following: 70 x 0.001, 60 x 0.002, 1 - 20 x 0.009.
  EXPECT_FLOAT_EQ(f.m_Distortion.m_ScrollSpeed.Derived(), 0.07f);
  EXPECT_FLOAT_EQ(f.m_Distortion.m_Strength.Derived(), 0.12f);
  EXPECT_FLOAT_EQ(f.m_Distortion.m_BumpScale.Derived(), 0.82f);
}

TEST(FlameLayerRecord, EveryVersionReadsAndTheNewestWritesBack) {
  const auto v2Fire = [](DS_2D_Light& l) {
    auto& f = dynamic_cast<DS_FlameLight&>(l);
    ExpectFlameFields(f);
    EXPECT_EQ(f.m_Fire.m_Colour1.Get(), 0x2040FFul);
    EXPECT_EQ(f.m_Fire.m_Colour2.Get(), 0x1020C0ul);
    EXPECT_FLOAT_EQ(f.m_Fire.m_Density.Derived(), 0.5f);  // 150 x 0.01 - 1
    EXPECT_FLOAT_EQ(f.m_Fire.m_Speed.Derived(), 1.4f);    // 70 x 0.02
    ExpectLink(f.m_Fire.m_EffectLink, L"fx\\fire.fx", 61);
    ExpectLink(f.m_Fire.m_PatternLink, L"velmora.dll", 7);
    ExpectLink(f.m_Fire.m_NoiseLink, L"velmora.dll", 8);
  };
  ExpectEveryLayerReads({
      // The first version: the fire keeps its defaults (its pictures the module's 7 and 8)
      // except its speed, 80 x 0.02; the two links in place of the fire's record go.
      {FIXTURE(FlameV1), false,
       [](DS_2D_Light& l) {
         auto& f = dynamic_cast<DS_FlameLight&>(l);
         ExpectFlameFields(f);
         EXPECT_EQ(f.m_Fire.m_Speed.Get(), 80u);
         EXPECT_FLOAT_EQ(f.m_Fire.m_Speed.Derived(), 1.6f);
         EXPECT_EQ(f.m_Fire.m_Colour1.Get(), 0xFFFFul);
         ExpectLink(f.m_Fire.m_PatternLink, L"velmora.dll", 7);
         ExpectLink(f.m_Fire.m_NoiseLink, L"velmora.dll", 8);
         ExpectLink(f.m_Fire.m_EffectLink, L"velmora.dll", 92);
       }},
      {FIXTURE(FlameV2), true, v2Fire},
      // The fire record's class name is not compared.
      {FIXTURE(FlameV2OtherName), false, v2Fire},
  });
}

TEST(FlameLayerRecord, ANewLayerHasTheDefaults) {
  DS_FlameLight f;
  EXPECT_EQ(f.m_FireEnabled.Get(), 1);
  EXPECT_EQ(f.m_DistortionEnabled.Get(), 1);
  EXPECT_EQ(f.m_FireOffset.Get(), 0u);
  ExpectLink(f.m_Fire.m_PatternLink, L"velmora.dll", 7);
  ExpectLink(f.m_Fire.m_NoiseLink, L"velmora.dll", 8);
  ExpectLink(f.m_Distortion.m_BumpMap, L"velmora.dll", 62);
  ExpectLink(f.m_Distortion.m_EffectLink, L"velmora.dll", 63);
  EXPECT_FLOAT_EQ(f.m_Distortion.m_ScrollSpeed.Derived(), 0.05f);
  EXPECT_FLOAT_EQ(f.m_Distortion.m_Strength.Derived(), 0.05f);
  EXPECT_FLOAT_EQ(f.m_Distortion.m_BumpScale.Derived(), 0.208f);
}

TEST(UnderwaterLayerRecord, EveryVersionReadsAndTheNewestWritesBack) {
  const auto v2Effect = [](DS_2D_Light& l) {
    auto& u = dynamic_cast<FakeUndervater&>(l);
    EXPECT_EQ(u.m_Effect.m_Amplitude.Get(), 80u);
    EXPECT_FLOAT_EQ(u.m_Effect.m_Amplitude.Derived(), 0.01f);      // 80 x 0.000125
    EXPECT_FLOAT_EQ(u.m_Effect.m_Wavelength.Derived(), 0.061f);    // 30 x 0.002 + 0.001
    EXPECT_EQ(u.m_Effect.m_Speed.Get(), 40u);
    ExpectLink(u.m_Effect.m_EffectLink, L"fx\\water.fx", 62);
  };
  // The first version's speed is halved, rounding down.
  const auto speed = [](unsigned want) {
    return [want](DS_2D_Light& l) {
      auto& u = dynamic_cast<FakeUndervater&>(l);
      EXPECT_EQ(u.m_Effect.m_Speed.Get(), want);
      EXPECT_FLOAT_EQ(u.m_Effect.m_Speed.Derived(), float(want));
      EXPECT_EQ(u.m_Effect.m_Amplitude.Get(), 50u);
      ExpectLink(u.m_Effect.m_EffectLink, L"velmora.dll", 88);
    };
  };
  ExpectEveryLayerReads({
      {FIXTURE(UnderwaterV1Speed51), false, speed(25)},
      {FIXTURE(UnderwaterV1Speed0), false, speed(0)},
      {FIXTURE(UnderwaterV1Speed1), false, speed(0)},
      {FIXTURE(UnderwaterV1Speed100), false, speed(50)},
      {FIXTURE(UnderwaterV2), true, v2Effect},
      // Another class name inside is accepted.
      {FIXTURE(UnderwaterV2OtherName), false, v2Effect},
  });
}

// A damaged embedded effect record is reported by the archive, and the layer keeps the
// effect it had: nothing read half-way is taken over.
TEST(EmbeddedEffectRecord, ADamagedOneIsReportedAndNotTakenOver) {
  {
    SCOPED_TRACE("flame");
    ResourceBuffer source(kFixtureFlameFireCut, kFixtureFlameFireCutSize);
    DS_IOF_R<ResourceBuffer> archive(&source);
    const unsigned version = ReadKnownRecordHead(archive);
    DS_FlameLight f;
    EXPECT_FALSE(f.ReadFields(archive, version));
    EXPECT_TRUE(archive.Failed());
    // The cut record's colours (0x2040FF, 0x1020C0) were read before the cut.
    EXPECT_EQ(f.m_Fire.m_Colour1.Get(), 0xFFFFul);
    EXPECT_EQ(f.m_Fire.m_Colour2.Get(), 0xFFul);
    ExpectLink(f.m_Fire.m_PatternLink, L"velmora.dll", 7);
  }
  {
    SCOPED_TRACE("underwater");
    ResourceBuffer source(kFixtureUnderwaterEffectCut, kFixtureUnderwaterEffectCutSize);
    DS_IOF_R<ResourceBuffer> archive(&source);
    const unsigned version = ReadKnownRecordHead(archive);
    FakeUndervater u;
    EXPECT_FALSE(u.ReadFields(archive, version));
    EXPECT_TRUE(archive.Failed());
    // The cut record's amplitude (80) and wavelength (30) were read before the cut.
    EXPECT_EQ(u.m_Effect.m_Amplitude.Get(), 50u);
    EXPECT_EQ(u.m_Effect.m_Wavelength.Get(), 50u);
  }
  // Through the registry, cut records give an object or none but never a crash; the
  // archive says the document is damaged.
  for (const Bytes& b : {FIXTURE(FlameFireCut), FIXTURE(UnderwaterEffectCut)}) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(ReadLayer(b).failed);
  }
}

// The fire quad over a W x H picture: r = (1 + 0.005 P) H, corners (0, r - 0.65 H),
// (W, r - 0.65 H), (0, r), (W, r).
TEST(FlameLayer, TheFireQuadCoversTheLowerPartMovedDownByTheOffset) {
  struct Case {
    float w, h;
    unsigned offset;
    float top, bottom;
  };
  const Case cases[] = {
      {160.0f, 100.0f, 0u, 35.0f, 100.0f},     // 35 % to 100 % of the height
      {160.0f, 100.0f, 100u, 85.0f, 150.0f},   // 85 % to 150 %
      {1024.0f, 640.0f, 20u, 288.0f, 704.0f},  // r = 1.1 x 640
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    D3DXVECTOR3 q[4];
    DS_FlameLight::FireQuadCorners(c.w, c.h, c.offset, q);
    const float want[4][2] = {{0, c.top}, {c.w, c.top}, {0, c.bottom}, {c.w, c.bottom}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(q[i].x, want[i][0]) << i;
      EXPECT_NEAR(q[i].y, want[i][1], 1e-3f) << i;
      EXPECT_EQ(q[i].z, 0.0f);
    }
  }
}

// The hot-air pass at its defaults on a 160 x 100 picture: "stenght" 0.05 x 0.05,
// "Offset" (t, -t) with t its clock at 0.05 per second (a step is clamped to 0.2 s),
// "bump_scale" (0.208, 0.208 x 100 / 160).
TEST(FlameLayer, TheDistortionSetsItsParametersFromItsClock) {
  tw_test::LoggingEffect effect;
  DS_BumpDistortPass pass;
  pass.m_Effect.Assign(&effect);
  pass.SetSize(160.0f, 100.0f);
  struct Step {
    float now, clock;
  };
  // 0 -> 100 clamps to 0.2 s; then 0.1 s; then 0.5 s clamped; then time running back
  // restarts the step from there.
  const Step steps[] = {{100.0f, 0.01f}, {100.1f, 0.015f}, {100.6f, 0.025f}, {50.0f, 0.025f}, {50.2f, 0.035f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    pass.Update(s.now);
    EXPECT_NEAR(effect.Values("stenght").at(0), 0.0025f, 1e-7f);
    const std::vector<float> offset = effect.Values("Offset");
    ASSERT_EQ(offset.size(), 2u);
    EXPECT_NEAR(offset[0], s.clock, 1e-5f);
    EXPECT_NEAR(offset[1], -s.clock, 1e-5f);
    const std::vector<float> scale = effect.Values("bump_scale");
    ASSERT_EQ(scale.size(), 2u);
    EXPECT_NEAR(scale[0], 0.208f, 1e-6f);
    EXPECT_NEAR(scale[1], 0.13f, 1e-6f);
  }
  // Other stored values: strength 100 (0.2) and bump scale 100 (0.1) on a square picture.
  pass.m_Strength.Set(100u);
  pass.m_BumpScale.Set(100u);
  pass.SetSize(50.0f, 50.0f);
  pass.Update(50.3f);
  EXPECT_NEAR(effect.Values("stenght").at(0), 0.01f, 1e-7f);
  EXPECT_NEAR(effect.Values("bump_scale").at(0), 0.1f, 1e-6f);
  EXPECT_NEAR(effect.Values("bump_scale").at(1), 0.1f, 1e-6f);
  pass.m_Effect.Reset();
  EXPECT_EQ(effect.refs, 1u);  // the reference the pass took is given back
}

// Without an effect the pass sets nothing and its clock stands still; an empty picture
// gives a square tiling rather than an infinite one.
TEST(FlameLayer, WithoutAnEffectTheDistortionsClockStandsStill) {
  DS_BumpDistortPass pass;
  pass.Update(100.0f);
  EXPECT_EQ(pass.m_ScrollSpeed.Time(), 0.0f);
  pass.SetSize(0.0f, 0.0f);
  EXPECT_EQ(pass.m_Aspect, 1.0f);
}

TEST(FlameAndUnderwaterLayers, BothCollectThePictureRectangle) {
  DS_FlameLight f;
  FakeUndervater u;
  for (DS_2D_Light* layer : {static_cast<DS_2D_Light*>(&f), static_cast<DS_2D_Light*>(&u)}) {
    DS_BoundsList bounds;
    EXPECT_TRUE(layer->CollectBounds(bounds));
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds.front().x, 0.0f);
    EXPECT_EQ(bounds.front().width, float(layer->GetWidth()));
  }
}

}  // namespace
