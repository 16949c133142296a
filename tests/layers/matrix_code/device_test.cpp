// The matrix code layer on a real device under Wine, read back pixel by pixel: with its
// glyphs hidden it is the plain picture layer; with glyphs in the grid they show in their
// cells in the head or glyph colour, over the picture (mode 0) or over black with the
// picture's brightness (mode 1); a glyph image that cannot be used draws no glyphs.
#include "core/document/DocResManager.h"
#include "core/render/TextureSet.h"
#include "layers/DS_MatrixCodeLight.h"
#include "tests/support/SceneDevice.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>

namespace {

using tw_test::Rgb;
using Grid = DS_GlyphRainGrid;

constexpr UINT kW = 160, kH = 100;
const Rgb kLeft{200, 100, 50}, kRight{40, 200, 120}, kBlack{0, 0, 0};
// Stored red lowest: head (64, 128, 255), glyphs (0, 255, 0).
constexpr unsigned long kHeadStored = 0xFF8040, kGlyphStored = 0x00FF00;
const Rgb kHead{64, 128, 255};

const wchar_t kPicture[] = L"test\\picture.png";
const wchar_t kGlyphs[] = L"test\\glyphs.png";

std::uint32_t MakeCell(unsigned glyph, int counter) { return Grid::WithCounter(Grid::WithGlyph(0, glyph), counter); }

class MatrixCodeDeviceTest : public tw_test::SceneDeviceTest {
protected:
  MatrixCodeDeviceTest() : SceneDeviceTest(kW, kH) {}

  void SetUp() override {
    SceneDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    StorePicture(kPicture, MakeTexture(kW, kH, [](UINT x, UINT) { return x < kW / 2 ? 0xFFC86432 : 0xFF28C878; }));
    // One opaque white 16 x 16 glyph: three glyphs (16 / 16 + 2), all white.
    StorePicture(kGlyphs, Solid(16, 16, 0xFFFFFFFF));
  }

  // The matrix code layer over the whole target, cells of 20 (9 x 6 cells), set up as the
  // slide does, with `configure` applied to its fields first. Speed 1 and one mutating
  // count: the first step writes nothing below row 0.
  DS_MatrixCodeLight* MakeMatrixLayer(const std::function<void(DS_MatrixCodeLight&)>& configure) {
    auto* layer = new DS_MatrixCodeLight();
    m_Layer.reset(layer);
    layer->PictureLink().StoreKey(kPicture, 1);
    layer->m_GlyphLink.StoreKey(kGlyphs, 1);
    layer->m_CellSize.Store(20);
    layer->m_Speed.Store(1);
    layer->m_MutatingCells.Store(1);
    layer->m_GlyphColour.Store(kGlyphStored);
    layer->m_HeadColour.Store(kHeadStored);
    configure(*layer);
    layer->CreateDeviceObjects();
    layer->Resize(kW, kH);
    layer->SetViewMode(0);
    layer->OnDeviceReset();
    return layer;
  }

  // Glyphs in three cells: (3, 2) bright, (6, 4) ordinary, (1, 3) fading.
  static void PlaceGlyphs(DS_MatrixCodeLight& layer) {
    Grid& grid = layer.Grid();
    ASSERT_EQ(grid.Columns(), 9u);
    ASSERT_EQ(grid.Rows(), 6u);
    grid.Cell(3, 2) = MakeCell(1, 1);
    grid.Cell(6, 4) = MakeCell(1, 0);
    grid.Cell(1, 3) = MakeCell(1, -2);
  }

  std::vector<DWORD> PlainFrame() {
    MakeLayer(kPicture);
    DrawFrame();
    return m_Pixels;
  }
};

TEST_F(MatrixCodeDeviceTest, HiddenGlyphsLeaveThePlainPicture) {
  const std::vector<DWORD> plain = PlainFrame();
  // Opacity stored 100: every glyph quad has alpha 0, however busy the rain.
  DS_MatrixCodeLight* layer = MakeMatrixLayer([](DS_MatrixCodeLight& l) {
    l.m_Opacity.Set(100);
    l.m_Speed.Store(100);
    l.m_Twinkle.Store(1);
    l.m_MutatingCells.Store(20);
  });
  for (unsigned c = 0; c < 9; ++c)
    for (unsigned r = 1; r < 6; ++r) layer->Grid().Cell(c, r) = MakeCell(1, int(r) - 2);
  for (int frame = 0; frame < 3; ++frame) DrawFrame();
  ASSERT_EQ(m_Pixels.size(), plain.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if ((m_Pixels[i] & 0xFFFFFF) != (plain[i] & 0xFFFFFF)) ++differing;
  EXPECT_EQ(differing, 0u);
}

TEST_F(MatrixCodeDeviceTest, GlyphsShowInTheirCellsOverThePicture) {
  DS_MatrixCodeLight* layer = MakeMatrixLayer([](DS_MatrixCodeLight&) {});
  PlaceGlyphs(*layer);
  DrawFrame();
  ExpectPixel(70, 50, kHead, 2);  // cell (3, 2): x 60..79, y 40..59
  ExpectPixel(61, 41, kHead, 2);
  ExpectPixel(78, 58, kHead, 2);
  ExpectPixel(57, 50, kLeft, 2);  // just outside it
  ExpectPixel(70, 62, kLeft, 2);
  ExpectPixel(130, 90, Rgb{0, 255, 0}, 2);  // cell (6, 4), opaque glyph colour
  // Cell (1, 3) fades: alpha 127 over the left half: 200 x 128 / 255, 127 + 100 x 128 /
  // 255, 50 x 128 / 255.
  ExpectPixel(30, 70, Rgb{100, 177, 25}, 3);
  ExpectPixel(50, 50, kLeft, 2);   // empty cells show the picture
  ExpectPixel(150, 20, kRight, 2);
}

TEST_F(MatrixCodeDeviceTest, BackgroundMode1IsBlackWithGlyphsAsBrightAsThePicture) {
  DS_MatrixCodeLight* layer = MakeMatrixLayer([](DS_MatrixCodeLight& l) { l.m_BackgroundMode.Store(1); });
  ASSERT_EQ(layer->LuminanceMap().size(), 256u * 256u);
  // Brightness of the halves: (0.299 x 200 + 0.587 x 100 + 0.114 x 50) / 255 and
  // (0.299 x 40 + 0.587 x 200 + 0.114 x 120) / 255.
  EXPECT_NEAR(layer->LuminanceMap()[10 * 256 + 20], 124.2f / 255.0f, 0.01f);
  EXPECT_NEAR(layer->LuminanceMap()[200 * 256 + 230], 143.04f / 255.0f, 0.01f);
  PlaceGlyphs(*layer);
  DrawFrame();
  ExpectPixel(70, 50, kHead, 2);  // bright glyphs keep the opacity
  // Ordinary and fading glyphs take the brightness beneath (not halved): alpha 143 on
  // the right half, 124 on the left.
  ExpectPixel(130, 90, Rgb{0, 143, 0}, 3);
  ExpectPixel(30, 70, Rgb{0, 124, 0}, 3);
  ExpectPixel(50, 50, kBlack, 0);
  ExpectPixel(150, 20, kBlack, 0);
  ExpectPixel(57, 50, kBlack, 0);
}

TEST_F(MatrixCodeDeviceTest, OpacityAbove100HidesTheGlyphs) {
  // 1 - 150 / 100 is below 0: without the clamp the alpha would wrap to a bright one.
  DS_MatrixCodeLight* layer = MakeMatrixLayer([](DS_MatrixCodeLight& l) {
    l.m_BackgroundMode.Store(1);
    l.m_Opacity.Set(150);
  });
  PlaceGlyphs(*layer);
  DrawFrame();
  ExpectPixel(70, 50, kBlack, 0);
  ExpectPixel(130, 90, kBlack, 0);
  ExpectPixel(30, 70, kBlack, 0);
}

TEST_F(MatrixCodeDeviceTest, GlyphCountFromTheStripAndItsFallbacks) {
  StorePicture(L"test\\strip10.png", Solid(32, 320, 0xFFFFFFFF));
  StorePicture(L"test\\tall.png", Solid(8, 4096, 0xFFFFFFFF));
  {
    // A record that claims a width of 0 (its glyph count would divide by zero).
    DS_TextureRecord zero;
    IDirect3DTexture9* t = Solid(16, 16, 0xFFFFFFFF);
    zero.Assign(t, 0, 64);
    t->Release();
    g_DocResManager->Tables().textureSets[DS_LinkKey(L"test\\zero.png", 1)].AddTexture(zero);
  }
  struct Case {
    const wchar_t* link;
    int glyphs;
    bool texture;
  };
  const Case cases[] = {
      {kGlyphs, 3, true},
      {L"test\\strip10.png", 12, true},  // 320 / 32 + 2: glyphs 11 and 12 sample past v = 1
      {L"test\\tall.png", 255, true},    // 4096 / 8 + 2 = 514, more than the glyph field holds
      {L"test\\zero.png", 1, false},
      {L"test\\missing.png", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "link " << std::string(c.link, c.link + wcslen(c.link)));
    DS_MatrixCodeLight* layer = MakeMatrixLayer([&](DS_MatrixCodeLight& l) { l.m_GlyphLink.StoreKey(c.link, 1); });
    EXPECT_EQ(layer->GlyphCount(), c.glyphs);
    EXPECT_EQ(layer->Grid().GlyphCount(), c.glyphs);
    EXPECT_EQ(layer->GlyphTexture() != nullptr, c.texture);
  }
}

TEST_F(MatrixCodeDeviceTest, NoGlyphImageDrawsNoGlyphs) {
  DS_MatrixCodeLight* layer = MakeMatrixLayer([](DS_MatrixCodeLight& l) {
    l.m_BackgroundMode.Store(1);
    l.m_GlyphLink.StoreKey(L"test\\missing.png", 1);
  });
  PlaceGlyphs(*layer);
  DrawFrame();
  ExpectPixel(70, 50, kBlack, 0);
  ExpectPixel(130, 90, kBlack, 0);
}

TEST_F(MatrixCodeDeviceTest, LargeGridsKeepTheirCellAndSplitIntoChunksThatAllDraw) {
  struct Case {
    const wchar_t* picture;
    UINT width, height;
    unsigned cell, columns, rows;
    size_t chunks;
    unsigned lastChunkQuads;
    unsigned firstRow, firstColumn;  // a block of bright glyphs from here to the corner
    UINT x, y, leftX, aboveY;        // a target pixel in the block, one left of it, one above
  };
  const Case cases[] = {
      // Cells of 1 over 400 x 100: 401 x 101 = 40,501 cells in chunks of 16383, 16383 and
      // 7735. The picture is stretched into the 160 x 100 target (x 0.4); the block from
      // cell 85 x 401 + 375 = 34,460 on (the last chunk) covers target x 150..160, y 85..100.
      {L"test\\wide.png", 400, 100, 1, 401, 101, 3, 7735, 85, 375, 155, 92, 140, 80},
      // Cells of 6 over 3840 x 2160 keep their size: 641 x 361 = 231,401 cells, 14 chunks
      // of 16383 and one of 2039. The target shrinks the picture (x 1/24, x 1/21.6); the
      // block from row 340, column 580 covers target x 145..160, y 94..100.
      {L"test\\uhd.png", 3840, 2160, 6, 641, 361, 15, 2039, 340, 580, 155, 97, 140, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " cell " << c.cell);
    StorePicture(c.picture, Solid(c.width, c.height, 0xFF000000));
    DS_MatrixCodeLight* layer = MakeMatrixLayer([&c](DS_MatrixCodeLight& l) {
      l.PictureLink().StoreKey(c.picture, 1);
      l.m_CellSize.Store(c.cell);
    });
    Grid& grid = layer->Grid();
    ASSERT_EQ(grid.CellSize(), c.cell);
    ASSERT_EQ(grid.Columns(), c.columns);
    ASSERT_EQ(grid.Rows(), c.rows);
    ASSERT_EQ(layer->Chunks().Chunks().size(), c.chunks);
    EXPECT_EQ(layer->Chunks().Chunks().back().quads, c.lastChunkQuads);
    for (unsigned r = c.firstRow; r < c.rows; ++r)
      for (unsigned col = c.firstColumn; col < c.columns; ++col) grid.Cell(col, r) = MakeCell(1, 1);
    DrawFrame();
    // Each glyph covers one cell of the picture.
    const DX_V::PCT* quad = layer->Chunks().QuadVertices(0);
    ASSERT_NE(quad, nullptr);
    EXPECT_FLOAT_EQ(quad[2].x - quad[0].x, float(c.cell));
    EXPECT_FLOAT_EQ(quad[0].y - quad[1].y, float(c.cell));
    ExpectPixel(c.x, c.y, kHead, 2);
    ExpectPixel(c.leftX, c.y, kBlack, 0);
    ExpectPixel(c.x, c.aboveY, kBlack, 0);
  }
}

}  // namespace
