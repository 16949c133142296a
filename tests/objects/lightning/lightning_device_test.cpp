// The lightning on a real device under Wine: the quads its fill writes into the three
// batches, the composite's pixels read back through the layer with the particle effect
// (lit along the bolt, the picture away from it), and the draws it leaves out.
#include "objects/particles/Lightning.h"

#include "core/document/DocResManager.h"
#include "layers/DS_2D_Light.h"
#include "tests/support/RecordingRender.h"
#include "tests/support/SceneDevice.h"

#include "lightning_fixtures.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using tw_test::Rgb;

constexpr UINT kW = 320, kH = 200;
const Rgb kPicture{64, 128, 192};
constexpr int kRounding = 3;

// "Main" of the particle effect with opaque masks: where the core lies, its colour; where
// only the glow lies, the picture screened with it.
Rgb Screen(Rgb bg, Rgb glow) {
  auto channel = [](int b, int g) { return int(std::lround((b / 255.0 + g / 255.0 * (1.0 - b / 255.0)) * 255.0)); };
  return Rgb{channel(bg.r, glow.r), channel(bg.g, glow.g), channel(bg.b, glow.b)};
}

class LightningDevice : public tw_test::SceneDeviceTest {
protected:
  LightningDevice() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(L"picture.png", Solid(kW, kH, 0xFF4080C0));
    StorePicture(L"white.png", Solid(8, 8, 0xFFFFFFFF));
    StoreEffectSource(DS_LinkKey(L"particles.fx", 1), kFixtureParticleEffect, kFixtureParticleEffectSize);
    MakeLayer(L"picture.png");
  }

  // A straight bolt from (40, 100) towards (280, 100) without steps or forks: it ends at
  // 0.67 of the way, x = 200.8. Core 10 px opaque red, glow 30 px opaque green, no taper
  // (every width factor 1), always visible without flicker; drawn over the picture
  // (blend mode 1 reads the scene so far).
  static DS_LightningGN Straight() {
    DS_LightningGN d;
    d.m_Start.Store(D3DXVECTOR3(40.0f, 100.0f, 0.0f));
    d.m_End.Store(D3DXVECTOR3(280.0f, 100.0f, 0.0f));
    d.m_CoreWidth.Store(10u);
    d.m_GlowWidth.Store(30u);
    d.m_Color1 = MediaColor(0x0000FFul, 0);
    d.m_Color2 = MediaColor(0x00FF00ul, 0);
    d.m_BlendMode.Store(1);
    d.m_Images.resize(1);
    d.m_Images[0].StoreKey(L"white.png", 1);
    d.m_EffectLink.StoreKey(L"particles.fx", 1);
    return d;
  }

  DS_ParticlesObj& AddBolt(DS_LightningGN& d) { return *Add<DS_ParticlesObj>(d.CreateRuntimeObject()); }
  DS_ParticlesObj& Object(size_t i) { return *static_cast<DS_ParticlesObj*>(m_Objects[i].get()); }

  // The four vertices of every slot of a batch, read back from its buffer.
  std::vector<DX_V::PCT> Vertices(DS_ParticlesObj& runtime, size_t batch) {
    std::vector<DX_V::PCT> out;
    IDirect3DVertexBuffer9* vb = runtime.Batch(batch).vertexBuffer.Get();
    void* p = nullptr;
    if (!vb || FAILED(vb->Lock(0, 0, &p, D3DLOCK_READONLY)) || !p) {
      ADD_FAILURE() << "batch " << batch << " has no readable buffer";
      return out;
    }
    const auto* v = static_cast<const DX_V::PCT*>(p);
    out.assign(v, v + 4 * runtime.Count(batch));
    vb->Unlock();
    return out;
  }
};

struct Corner {
  float x, y, u, v;
  D3DCOLOR colour;
};

void ExpectQuad(const DX_V::PCT* q, const Corner (&want)[4]) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "corner " << i);
    EXPECT_NEAR(q[i].x, want[i].x, 1e-3f);
    EXPECT_NEAR(q[i].y, want[i].y, 1e-3f);
    EXPECT_NEAR(q[i].u, want[i].u, 1e-3f);
    EXPECT_NEAR(q[i].v, want[i].v, 1e-3f);
    EXPECT_EQ(q[i].color, want[i].colour);
  }
}

TEST_F(LightningDevice, AStraightBoltFillsItsCapsSegmentGlowAndEndSquares) {
  DS_LightningGN d = Straight();
  DS_ParticlesObj& runtime = AddBolt(d);
  runtime.UpdateFrame(0.1f);
  ASSERT_EQ(runtime.Count(DS_LightningGN::kCoreBatch), 3u);
  ASSERT_EQ(runtime.Count(DS_LightningGN::kGlowBatch), 1u);
  ASSERT_EQ(runtime.Count(DS_LightningGN::kEndBatch), 2u);
  const D3DCOLOR red = 0xFFFF0000u, clear = 0x00FF0000u, green = 0xFF00FF00u;

  const std::vector<DX_V::PCT> core = Vertices(runtime, DS_LightningGN::kCoreBatch);
  ASSERT_EQ(core.size(), 12u);
  // The start cap reaches 5 px back from (40, 100), 10 px wide, fading out; u 0 .. 0.5
  // (the picture is square), v from 1 to 0.
  ExpectQuad(&core[0], {{40.0f, 95.0f, 0.0f, 0.0f, red}, {40.0f, 105.0f, 0.0f, 1.0f, red},
                        {35.0f, 95.0f, 0.5f, 0.0f, clear}, {35.0f, 105.0f, 0.5f, 1.0f, clear}});
  // The segment, 160.8 px long: u advances 160.8 x 1 / 10.
  ExpectQuad(&core[4], {{40.0f, 105.0f, 0.0f, 1.0f, red}, {40.0f, 95.0f, 0.0f, 0.0f, red},
                        {200.8f, 105.0f, 16.08f, 1.0f, red}, {200.8f, 95.0f, 16.08f, 0.0f, red}});
  // The end cap after it: 7 px on, narrowing from 10 to 7 px; u 16.08 .. 16.78.
  ExpectQuad(&core[8], {{200.8f, 105.0f, 16.08f, 1.0f, red}, {200.8f, 95.0f, 16.08f, 0.0f, red},
                        {207.8f, 103.5f, 16.78f, 1.0f, clear}, {207.8f, 96.5f, 16.78f, 0.0f, clear}});
  const std::vector<DX_V::PCT> glow = Vertices(runtime, DS_LightningGN::kGlowBatch);
  ASSERT_EQ(glow.size(), 4u);
  ExpectQuad(&glow[0], {{40.0f, 115.0f, 0.0f, 1.0f, green}, {40.0f, 85.0f, 0.0f, 0.0f, green},
                        {200.8f, 115.0f, 16.08f, 1.0f, green}, {200.8f, 85.0f, 16.08f, 0.0f, green}});
  // The end squares, 30 px, count in the bounds.
  const std::vector<DS_BoundsRect>& ends = runtime.Bounds(DS_LightningGN::kEndBatch);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].x, 25.0f, 1e-3f);
  EXPECT_NEAR(ends[0].y, 85.0f, 1e-3f);
  EXPECT_NEAR(ends[0].width, 30.0f, 1e-3f);
  EXPECT_NEAR(ends[1].x, 185.8f, 1e-3f);
  EXPECT_NEAR(ends[1].height, 30.0f, 1e-3f);
}

TEST_F(LightningDevice, TheBoltIsLitAlongItsLineAndThePictureShowsAwayFromIt) {
  DS_LightningGN d = Straight();
  DS_ParticlesObj& runtime = AddBolt(d);
  runtime.UpdateFrame(0.1f);
  DrawFrame();
  const Rgb red{255, 0, 0}, glow = Screen(kPicture, Rgb{0, 255, 0});
  EXPECT_EQ(glow.g, 255);
  for (UINT x : {45u, 120u, 195u}) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    ExpectPixel(x, 100, red, kRounding);       // the core
    ExpectPixel(x, 111, glow, kRounding);      // the glow alone, above and below
    ExpectPixel(x, 88, glow, kRounding);
    ExpectPixel(x, 60, kPicture, kRounding);   // away from the bolt
    ExpectPixel(x, 140, kPicture, kRounding);
  }
  ExpectPixel(20, 100, kPicture, kRounding);   // before the start cap
  ExpectPixel(240, 100, kPicture, kRounding);  // past the end cap, short of the end point
}

TEST_F(LightningDevice, WithoutAnEffectNothingIsDrawn) {
  DS_LightningGN noEffect = Straight();
  noEffect.m_EffectLink.StoreKey(L"missing.fx", 1);
  std::unique_ptr<DS_ABObj> object(noEffect.CreateRuntimeObject());
  object->UpdateFrame(0.1f);
  tw_test::RecordingRender r;
  object->Render(r);
  EXPECT_TRUE(r.calls.empty()) << r.Sequence();
  // And through the layer, the picture stays whole.
  AddBolt(noEffect).UpdateFrame(0.1f);
  DrawFrame();
  ExpectPixel(120, 100, kPicture, kRounding);
}

TEST_F(LightningDevice, WithoutAPictureTheMasksAreDrawnUntextured) {
  // The masks are drawn with no texture bound, as the fireworks' are: the bolt still
  // changes the picture along its line, and only there.
  DS_LightningGN d = Straight();
  d.m_Images.clear();
  DS_ParticlesObj& runtime = AddBolt(d);
  runtime.UpdateFrame(0.1f);
  ASSERT_EQ(runtime.Count(DS_LightningGN::kCoreBatch), 3u);
  DrawFrame();
  for (UINT x : {45u, 120u, 195u}) {
    SCOPED_TRACE(testing::Message() << "x " << x);
    const Rgb core = Pixel(x, 100);
    const int change = std::abs(core.r - kPicture.r) + std::abs(core.g - kPicture.g) + std::abs(core.b - kPicture.b);
    EXPECT_GT(change, 3 * kRounding) << "the core left the picture as it was";
    ExpectPixel(x, 60, kPicture, kRounding);
    ExpectPixel(x, 140, kPicture, kRounding);
  }
  ExpectPixel(20, 100, kPicture, kRounding);
  ExpectPixel(240, 100, kPicture, kRounding);
}

TEST_F(LightningDevice, ZeroCoreWidthAndCoincidentPointsGiveFiniteQuads) {
  // A core width of 0 advances the texture by nothing instead of dividing by zero; end
  // points in one place give caps without a direction, not NaN corners.
  DS_LightningGN narrow = Straight();
  narrow.m_CoreWidth.Store(0u);
  narrow.m_Subdivisions.Store(2u);
  narrow.m_Displacement.Set(50u);
  DS_LightningGN point = Straight();
  point.m_End.Store(point.m_Start.Get());
  point.m_Subdivisions.Store(2u);
  point.m_FirstForks.Store(2u);
  for (DS_LightningGN* d : {&narrow, &point}) {
    DS_ParticlesObj& runtime = AddBolt(*d);
    runtime.UpdateFrame(0.1f);
    for (size_t batch = 0; batch < DS_LightningGN::kBatchCount; ++batch) {
      ASSERT_GT(runtime.Count(batch), 0u);
      for (const DX_V::PCT& v : Vertices(runtime, batch)) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v))
            << "batch " << batch;
      }
    }
  }
  // Every core u of the narrow bolt stays at 0 (caps add 0.5 and 0.7 of the picture).
  for (const DX_V::PCT& v : Vertices(Object(0), DS_LightningGN::kGlowBatch)) EXPECT_EQ(v.u, 0.0f);
  DrawFrame();
  ExpectPixel(120, 60, kPicture, kRounding);
}

}  // namespace
