// The lake layer on a real device under Wine, checked by reading the back buffer: with its
// switches off it draws what the plain layer draws; with them on, the band above the
// horizon shows mirrored in the lake, under the tint and the haze, and the bump texture
// moves the picture by the turning ripple matrix. The bump texture's regeneration and the
// reset are checked on the device objects themselves.
#include "core/document/DocResManager.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_2D_Light.h"
#include "layers/FakeLake2D.h"
#include "tests/support/SceneDevice.h"

#include <d3d9.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

constexpr UINT kW = 160, kH = 100;

using tw_test::Rgb;

// Ten bands of ten rows, each its own colour.
Rgb Band(int i) { return Rgb{20 + 23 * i, 230 - 20 * i, i % 2 ? 200 : 40}; }
D3DCOLOR Banded(UINT, UINT y) {
  const Rgb c = Band(int(y / 10));
  return 0xFF000000u | (D3DCOLOR(c.r) << 16) | (D3DCOLOR(c.g) << 8) | D3DCOLOR(c.b);
}
const Rgb kLeft{200, 100, 50}, kRight{40, 200, 120};
D3DCOLOR Halves(UINT x, UINT) { return x < kW / 2 ? 0xFFC86432u : 0xFF28C878u; }

class LakeDeviceTest : public tw_test::SceneDeviceTest {
protected:
  LakeDeviceTest() : SceneDeviceTest(kW, kH) {}

  // A lake over the picture filed under `picture`, filling the target; `set` adjusts the
  // stored values before the device objects are made.
  FakeLake2D* MakeLake(const std::wstring& picture, const std::function<void(FakeLake2D&)>& set = nullptr) {
    auto* lake = new FakeLake2D();
    if (set) set(*lake);
    lake->PictureLink().StoreKey(picture, 1);
    m_Layer.reset(lake);
    lake->CreateDeviceObjects();
    lake->Resize(kW, kH);
    lake->SetViewMode(0);
    lake->OnDeviceReset();
    return lake;
  }

  void DrawLayer() {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_Device->BeginScene(), D3D_OK);
    m_Layer->DrawPicture(false);
    m_Device->EndScene();
    ReadBack();
  }

  bool DeviceHasV8U8() {
    IDirect3D9* d3d = nullptr;
    m_Device->GetDirect3D(&d3d);
    const bool ok = SUCCEEDED(
        d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_V8U8));
    d3d->Release();
    return ok;
  }

  // A managed V8U8 texture with the same du, dv everywhere.
  IDirect3DTexture9* ConstantDuDv(signed char du, signed char dv) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(m_Device->CreateTexture(16, 16, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < 16; ++y) {
      auto* row = static_cast<signed char*>(lr.pBits) + y * lr.Pitch;
      for (UINT x = 0; x < 16; ++x) {
        row[2 * x] = du;
        row[2 * x + 1] = dv;
      }
    }
    t->UnlockRect(0);
    return t;
  }
};

TEST_F(LakeDeviceTest, WithItsSwitchesOffTheLakeDrawsThePlainLayer) {
  StorePicture(L"banded.png", MakeTexture(kW, kH, Banded));
  MakeLayer(L"banded.png");
  DrawLayer();
  const std::vector<DWORD> plain = m_Pixels;

  // Lake height 100 leaves no lake; 160 (clamped) no lake either, where it would otherwise
  // turn the lake upside down over the picture. A bump texture is at hand in both.
  const struct {
    const char* name;
    unsigned height, tintAlpha;
  } cases[] = {{"height 100", 100, 31}, {"height 160, no tint", 160, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLake2D* lake = MakeLake(L"banded.png", [&](FakeLake2D& l) {
      l.m_LakeHeight.Set(c.height);
      l.m_TintAlpha.Set(c.tintAlpha);
      StoreGuidPicture(l.BumpKey(), Solid(16, 16, 0xFF808080));
    });
    ASSERT_NE(lake->BumpTexture(), nullptr);
    lake->UpdateFrame(0.5f);
    DrawLayer();
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) differing += (plain[i] & 0xFFFFFF) != (m_Pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(LakeDeviceTest, TheLakeMirrorsTheBandAboveTheHorizon) {
  // No bump texture and no tint: the lake's pixel row y shows picture row 2 (1 - x) H - y.
  StorePicture(L"banded.png", MakeTexture(kW, kH, Banded));
  const struct {
    unsigned stored;
    std::vector<std::pair<UINT, int>> rows;  // back-buffer row, band it shows
  } cases[] = {
      // x = 0.375: lake from 62.5; row y shows 125 - y.
      {25, {{15, 1}, {45, 4}, {58, 5}, {70, 5}, {80, 4}, {90, 3}}},
      // x = 0.5: lake from 50; row y shows 100 - y.
      {0, {{15, 1}, {45, 4}, {55, 4}, {75, 2}, {95, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    MakeLake(L"banded.png", [&](FakeLake2D& l) {
      l.m_LakeHeight.Set(c.stored);
      l.m_TintAlpha.Set(0);
    });
    DrawLayer();
    for (const auto& row : c.rows)
      for (UINT x : {5u, 80u, 150u}) ExpectPixel(x, row.first, Band(row.second), 3);
  }
}

// The copy is 128 x 2^k a side, and no larger than the first such side that holds the
// picture (160 wide: 256), however large a damaged k.
TEST_F(LakeDeviceTest, PictureCopyIsASquareOfTheCopySizeWithinThePicture) {
  StorePicture(L"banded.png", MakeTexture(kW, kH, Banded));
  const struct {
    int copySize;
    UINT side;
  } cases[] = {{1, 256}, {0, 128}, {2, 256}, {INT_MAX, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copySize);
    FakeLake2D* lake = MakeLake(L"banded.png", [&](FakeLake2D& l) { l.m_CopySize.Set(c.copySize); });
    ASSERT_NE(lake->PictureCopy(), nullptr);
    D3DSURFACE_DESC desc{};
    lake->PictureCopy()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.side);
    EXPECT_EQ(desc.Height, c.side);
  }
}

TEST_F(LakeDeviceTest, TintOverTheLakeAndHazeAboveItsHorizon) {
  StorePicture(L"white.png", Solid(kW, kH, 0xFFFFFFFF));
  const struct {
    const char* name;
    unsigned tintAlpha, tintFade;
    std::vector<std::pair<std::pair<UINT, UINT>, Rgb>> probes;
  } cases[] = {
      // a = 0.248 (byte 63) at the bottom, 0.10416 (byte 26) at the horizon (62.5). Row 81:
      // alpha 26 + 37 x 18.5 / 37.5 = 44.3 of 255 of (0, 128, 64) over white. The haze, from
      // 55.5 (alpha 0) to the horizon (26): row 59 about 14 of 255. Row 50 is clear.
      {"defaults", 31, 58, {{{80, 81}, {210, 233, 222}}, {{80, 59}, {241, 248, 245}}, {{80, 50}, {255, 255, 255}}}},
      // Tint alpha 1 without fade: the lake is the tint colour, stored 0x408000.
      {"opaque", 125, 0, {{{80, 80}, {0, 128, 64}}, {{10, 97}, {0, 128, 64}}, {{80, 40}, {255, 255, 255}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeLake(L"white.png", [&](FakeLake2D& l) {
      l.m_TintAlpha.Set(c.tintAlpha);
      l.m_TintFade.Set(c.tintFade);
    });
    DrawLayer();
    for (const auto& p : c.probes) ExpectPixel(p.first.first, p.first.second, p.second, 3);
  }
}

TEST_F(LakeDeviceTest, RippleMatrixMovesThePictureByTheBumpTexture) {
  if (!DeviceHasV8U8()) GTEST_SKIP() << "the device has no V8U8 textures";
  // du = 1, dv = 0 everywhere. Clock 0: u + 0.04 (6.4 pixels to the right); clock pi / 9: a
  // quarter turn, v - 0.04 and u as it is; clock 2 pi / 9: u - 0.04. Probes in the lake at
  // row 85 beside the halves' boundary (x = 80).
  StorePicture(L"halves.png", MakeTexture(kW, kH, Halves));
  FakeLake2D* lake = MakeLake(L"halves.png", [&](FakeLake2D& l) {
    l.m_TintAlpha.Set(0);
    StoreGuidPicture(l.BumpKey(), ConstantDuDv(127, 0));
  });
  ASSERT_NE(lake->BumpTexture(), nullptr);
  const struct {
    std::vector<float> updates;
    Rgb at70, at76, at84;
  } cases[] = {
      {{0.0f}, kLeft, kRight, kRight},
      {{0.2f, 0.3490659f}, kLeft, kLeft, kRight},
      {{0.5490659f, 0.6981317f}, kLeft, kLeft, kLeft},
  };
  for (const auto& c : cases) {
    for (float t : c.updates) lake->UpdateFrame(t);
    SCOPED_TRACE(testing::Message() << "clock " << c.updates.back());
    DrawLayer();
    ExpectPixel(70, 85, c.at70, 3);
    ExpectPixel(76, 85, c.at76, 3);
    ExpectPixel(84, 85, c.at84, 3);
    ExpectPixel(76, 40, kLeft, 3);  // above the lake nothing moves
  }
}

TEST_F(LakeDeviceTest, RegenerationFilesItsTextureWithoutLeaks) {
  StorePicture(L"halves.png", MakeTexture(kW, kH, Halves));
  IDirect3DTexture9* stored = Solid(16, 16, 0xFF000000);
  stored->AddRef();  // the test's own, to see what the others give back
  FakeLake2D* lake = MakeLake(L"halves.png", [&](FakeLake2D& l) { StoreGuidPicture(l.BumpKey(), stored); });
  EXPECT_EQ(lake->BumpTexture(), stored) << "the first creation takes the document's texture";
  lake->CreateDeviceObjects();  // a later creation makes it from the picture

  IDirect3DTexture9* made = (*g_DocResManager)[lake->BumpKey()];
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, stored);
  EXPECT_EQ(lake->BumpTexture(), made);
  made->AddRef();
  EXPECT_EQ(made->Release(), 2u) << "the table and the layer hold it";
  EXPECT_EQ(stored->Release(), 0u) << "the table and the layer gave the old one back";

  D3DSURFACE_DESC desc{};
  made->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, kW);
  EXPECT_EQ(desc.Height, kH);
  if (desc.Format == D3DFMT_V8U8) {
    // At (79, 97), left of the boundary: the grey overlay (alpha 1 - (y + 0.5) / 100)
    // makes the reds of (78, 97), (80, 97), (79, 96), (79, 98) 198, 42, 197 and 199;
    // dx = -156 / 255 x 12.5, dy = 2 / 255 x 12.5: du 126, dv -2. Far from the boundary
    // and away from the wrapped top and bottom rows the field is flat.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(made->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&](UINT x, UINT y) { return static_cast<const signed char*>(lr.pBits) + y * lr.Pitch + 2 * x; };
    EXPECT_EQ(at(79, 97)[0], 126);
    EXPECT_EQ(at(79, 97)[1], -2);
    EXPECT_EQ(at(40, 50)[0], 0);
    made->UnlockRect(0);
  } else {
    ADD_FAILURE() << "no V8U8 bump texture; format " << desc.Format;
  }
  DrawLayer();  // draws with the new texture
  ExpectPixel(40, 30, kLeft, 3);
}

TEST_F(LakeDeviceTest, RegenerationWithoutAPictureKeepsTheDocumentsTexture) {
  IDirect3DTexture9* stored = Solid(16, 16, 0xFF000000);
  stored->AddRef();
  FakeLake2D* lake = MakeLake(L"missing.png", [&](FakeLake2D& l) { StoreGuidPicture(l.BumpKey(), stored); });
  lake->CreateDeviceObjects();
  EXPECT_EQ((*g_DocResManager)[lake->BumpKey()].Get(), stored);
  EXPECT_EQ(lake->BumpTexture(), stored);
  EXPECT_EQ(stored->Release(), 2u);
}

TEST_F(LakeDeviceTest, ResetRestoresTheStoresTargetsAndTheLake) {
  StorePicture(L"banded.png", MakeTexture(kW, kH, Banded));
  FakeLake2D* lake = MakeLake(L"banded.png", [](FakeLake2D& l) { l.m_TintAlpha.Set(0); });
  GUID key{};
  key.Data1 = 0x6C616B65;
  DS_RenderTargetPair* glow = g_DocResManager->GetRenderTargetPair(DS_GuidKey(key));
  ASSERT_NE(glow, nullptr);
  ASSERT_TRUE(glow->IsValid());

  lake->OnDeviceLost();
  g_DocResManager->OnDeviceLost();
  ASSERT_EQ(m_Dev.Reset(), D3D_OK);
  lake->OnDeviceReset();
  EXPECT_TRUE(glow->IsValid()) << "the store's render-target pair stayed released";
  EXPECT_TRUE(lake->RenderTargets().IsValid());
  DrawLayer();
  ExpectPixel(80, 80, Band(4), 3);
  ExpectPixel(80, 15, Band(1), 3);
}

}  // namespace
