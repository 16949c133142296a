// The flame and underwater layers on a real device under Wine: one-slide documents from
// the document builder, drawn through the slide show as the host draws them and read
// back. Every document shows the same 160 x 100 picture (left half (200, 100, 50), right
// half (40, 200, 120)) over a 160 x 100 back buffer, so picture pixels are back-buffer
// pixels; what a layer draws is compared with the plain layer's frame of the same picture.
#include "layers/DS_FlameLight.h"
#include "layers/FakeUndervater.h"

#include "core/document/DocResManager.h"
#include "core/document/TextureCache.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "flame_underwater_fixtures.h"
#include "layers/DS_SlideShow_Light.h"
#include "layers/DocumentLoader.h"
#include "layers/SceneDeviceCycle.h"
#include "tests/support/HostGlobals.h"
#include "tests/support/TestDevice.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

constexpr int kW = 160, kH = 100;
constexpr float kTime = 100.0f;

struct Rgb {
  int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

struct Frame {
  std::vector<D3DCOLOR> pixels;
  Rgb At(int x, int y) const {
    const D3DCOLOR p = pixels.at(size_t(y) * kW + x);
    return Rgb{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  bool operator==(const Frame& o) const {
    if (pixels.size() != o.pixels.size()) return false;
    for (size_t i = 0; i < pixels.size(); ++i)
      if ((pixels[i] & 0xFFFFFF) != (o.pixels[i] & 0xFFFFFF)) return false;
    return true;
  }
};

// A document loaded on a device of its own, as the player starts a scene: the device
// globals, the document's store, every slide's runtime objects, the picture position
// "fit". Gone again at the end of the scope, when nothing may be left on the device.
class Scene {
public:
  Scene(const unsigned char* bytes, size_t size) {
    if (!m_Dev.Create(kW, kH)) {
      ADD_FAILURE() << m_Dev.error;
      return;
    }
    m_Globals.Set(m_Dev.device);
    try {
      m_Show.reset(LoadDocumentFromMemory(bytes, size));
    } catch (unsigned) {
    }
    if (!m_Show) {
      ADD_FAILURE() << "the document did not load";
      return;
    }
    for (const auto& slide : m_Show->Slides())
      if (slide.get()) slide.get()->BuildRuntimeObjects();
    m_Show->SetPicturePosition(1);
  }
  ~Scene() {
    m_Show.reset();
    m_Globals.Clear();
    if (IDirect3DDevice9* device = m_Dev.device) {
      m_Dev.device = nullptr;
      EXPECT_EQ(device->Release(), 0u) << "device objects leaked";
    }
  }

  bool Loaded() const { return m_Show != nullptr; }
  DS_SlideShow_Light& Show() { return *m_Show; }
  tw_test::TestDevice& Device() { return m_Dev; }
  DS_2D_Light* Layer() const {
    return m_Show && !m_Show->Slides().empty() ? m_Show->Slides()[0].get()->Layer() : nullptr;
  }

  // One frame as the host draws it: black clear, the show at zoom 1; the back buffer read
  // back. The first update makes the slide current (its layer's reset runs then).
  Frame Draw(float time, bool update = true) {
    Frame f;
    if (!m_Show) return f;
    IDirect3DDevice9* d = m_Dev.device;
    if (update) m_Show->UpdateFrame(time);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    g_StageView->SetZoomPan(1.0f, 0.0f, 0.0f);
    m_Show->Render(false);
    d->EndScene();
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (back) {
      EXPECT_TRUE(m_Dev.ReadSurfaceRect(back, RECT{0, 0, kW, kH}, &f.pixels));
      back->Release();
    }
    return f;
  }

private:
  tw_test::TestDevice m_Dev;
  tw_test::HostGlobals m_Globals;
  std::unique_ptr<DS_SlideShow_Light> m_Show;
};

#define DOCUMENT(name) kFixture##name, kFixture##name##Size

// The plain layer's first frame of the picture.
Frame PlainFrame() {
  Scene plain(DOCUMENT(PlainDocument));
  return plain.Draw(kTime);
}

// Every pixel of `got` within the tolerance of want(x, y), except where skip(x, y); the
// first few misses are reported.
void ExpectPixels(const Frame& got, const std::function<Rgb(int, int)>& want, int tolerance,
                  const std::function<bool(int, int)>& skip = nullptr) {
  ASSERT_EQ(got.pixels.size(), size_t(kW * kH));
  int misses = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (skip && skip(x, y)) continue;
      const Rgb g = got.At(x, y), w = want(x, y);
      if (Near(g, w, tolerance)) continue;
      if (++misses <= 5) ADD_FAILURE() << "at (" << x << ", " << y << ") got " << g << " want " << w;
    }
  }
  EXPECT_EQ(misses, 0);
}

// Near the halves' edge (x 80) linear filtering mixes the two colours.
bool NearTheEdge(int sourceX) { return std::abs(sourceX - 80) <= 2; }

// The fire adds (0.502, 0.252, 0) of full strength to the picture (see
// make_device_life_documents.py): 128 and 64.
Rgb Fired(Rgb p) { return Rgb{std::min(255, p.r + 128), std::min(255, p.g + 64), p.b}; }

TEST(FlameLayerDevice, WithItsSwitchesOffItIsThePlainLayer) {
  const Frame plain = PlainFrame();
  Scene flame(DOCUMENT(FlameOffDocument));
  ASSERT_TRUE(flame.Loaded());
  const Frame off = flame.Draw(kTime);
  EXPECT_FALSE(flame.Layer()->NeedsSceneTexture());
  EXPECT_TRUE(off == plain) << "the flame layer with fire and distortion off differs from the plain layer";
  EXPECT_TRUE(Near(off.At(40, 50), Rgb{200, 100, 50}, 0)) << off.At(40, 50);
}

// The fire covers the picture from 35 % of its height down (offset 0), or from 85 %
// (offset 100, half the height lower); above it the picture is untouched.
TEST(FlameLayerDevice, TheFireBurnsInTheLowerPartOnly) {
  const Frame plain = PlainFrame();
  struct Case {
    const char* name;
    const unsigned char* bytes;
    size_t size;
    int firstRow;
  };
  const Case cases[] = {{"offset 0", DOCUMENT(FlameFireDocument), 35}, {"offset 100", DOCUMENT(FlameFireOffset100Document), 85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene flame(c.bytes, c.size);
    ASSERT_TRUE(flame.Loaded());
    const Frame f = flame.Draw(kTime);
    ExpectPixels(f, [&](int x, int y) { return plain.At(x, y); }, 0, [&](int, int y) { return y >= c.firstRow - 1; });
    ExpectPixels(f, [&](int x, int y) { return Fired(plain.At(x, y)); }, 2, [&](int, int y) { return y <= c.firstRow; });
  }
}

// The hot air with a bump map of red 1.0 and "stenght" 0.1: every pixel shows the one 16
// pixels to its right (the right edge's column past the end).
TEST(FlameLayerDevice, TheDistortionMovesThePixels) {
  const Frame plain = PlainFrame();
  Scene flame(DOCUMENT(FlameShimmerDocument));
  ASSERT_TRUE(flame.Loaded());
  const Frame f = flame.Draw(kTime);
  EXPECT_TRUE(flame.Layer()->NeedsSceneTexture());
  const auto source = [](int x) { return std::min(x + 16, kW - 1); };
  ExpectPixels(f, [&](int x, int y) { return plain.At(source(x), y); }, 2,
               [&](int x, int) { return NearTheEdge(source(x)) || x >= kW - 17; });
  EXPECT_TRUE(Near(f.At(70, 50), Rgb{40, 200, 120}, 2)) << "the left half's (70, 50) shows the right half";
}

// The underwater effect at "time" 1.568 moves the whole scene by amplitude 0.1 in each
// direction: every pixel shows the one 16 to its right and 10 below, clamped at the
// edges. The scene goes off screen on every frame, objects or none: a second frame drawn
// at the same time wobbles the same.
TEST(UnderwaterLayerDevice, TheWholeSceneWobblesOnEveryFrame) {
  const Frame plain = PlainFrame();
  Scene water(DOCUMENT(UnderwaterDocument));
  ASSERT_TRUE(water.Loaded());
  const auto sx = [](int x) { return std::min(x + 16, kW - 1); };
  const auto sy = [](int y) { return std::min(y + 10, kH - 1); };
  for (bool update : {true, false}) {
    SCOPED_TRACE(update ? "first frame" : "second frame");
    const Frame f = water.Draw(kTime, update);
    EXPECT_TRUE(water.Layer()->NeedsSceneTexture());
    ExpectPixels(f, [&](int x, int y) { return plain.At(sx(x), sy(y)); }, 3,
                 [&](int x, int y) { return NearTheEdge(sx(x)) || x >= kW - 18 || y >= kH - 12; });
    EXPECT_FALSE(f == plain);
  }
}

// Without an off-screen pass (the layer's targets gone, as after a failed reset) the
// scene goes straight to the back buffer, and the layer must leave it there: a
// composite from the targets would cover it with a black or stale frame.
TEST(FlameAndUnderwaterDevice, WithoutAnOffscreenPassTheFrameStaysAsDrawn) {
  const Frame plain = PlainFrame();
  struct Case {
    const char* name;
    const unsigned char* bytes;
    size_t size;
  };
  const Case cases[] = {{"flame", DOCUMENT(FlameShimmerDocument)}, {"underwater", DOCUMENT(UnderwaterDocument)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.bytes, c.size);
    ASSERT_TRUE(scene.Loaded());
    const Frame composited = scene.Draw(kTime);
    EXPECT_FALSE(composited == plain);
    scene.Layer()->OnDeviceLost();
    const Frame direct = scene.Draw(kTime, false);
    ExpectPixels(direct, [&](int x, int y) { return plain.At(x, y); }, 0);
  }
}

// A fire whose effect object could not be had (its source is nowhere) draws nothing: the
// frame is the plain picture, and nothing is called on a missing effect.
TEST(FlameLayerDevice, WithoutAFireEffectTheFireIsSkipped) {
  const Frame plain = PlainFrame();
  Scene flame(DOCUMENT(FlameNoFireEffectDocument));
  ASSERT_TRUE(flame.Loaded());
  auto* layer = dynamic_cast<DS_FlameLight*>(flame.Layer());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->m_Fire.GetEffect(), nullptr);
  EXPECT_EQ(layer->m_FireEnabled.Get(), 1);
  const Frame f = flame.Draw(kTime);
  EXPECT_TRUE(f == plain);
}

// The flame layer's reset replaces the base's, and must still ask the store to restore
// what it gave up: here a render-target pair of the store (an object's glow target) and
// the fire's effect, which draws the same frame after the reset.
TEST(FlameLayerDevice, AResetRestoresTheStoresObjects) {
  Scene flame(DOCUMENT(FlameFireDocument));
  ASSERT_TRUE(flame.Loaded());
  const Frame before = flame.Draw(kTime);
  const GUID guid = {0x5a1e0b7c, 0x41d2, 0x4c3e, {0x9a, 0x51, 0x0e, 0x6d, 0x2b, 0x7f, 0x11, 0x23}};
  DS_RenderTargetPair* glow = g_DocResManager->GetRenderTargetPair(DS_GuidKey(guid));
  ASSERT_NE(glow, nullptr);
  ASSERT_TRUE(glow->IsValid());

  ReleaseSceneDeviceObjects(&flame.Show());
  EXPECT_FALSE(glow->IsValid());
  ASSERT_EQ(flame.Device().Reset(), D3D_OK);
  RestoreSceneDeviceObjects(&flame.Show());
  EXPECT_TRUE(glow->IsValid()) << "the store's render-target pair stayed released";
  const Frame after = flame.Draw(kTime, false);
  ExpectPixels(after, [&](int x, int y) { return before.At(x, y); }, 2);
}

}  // namespace
