// The matrix code layer without a device: its records, the glyph grid and the order of its
// rand draws, the quad chunks and the glyphs' vertex colours. Expected values are worked
// out by hand from the rain's rules; the rand values after srand(1) are the C runtime's
// 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464, 5705, 28145, 23281,
// 16827, 9961, 491, 2995, 11942, 4827, 5436, 32391, ... (tests/support/CrtRand.h).
#include "core/archive/DS_IOF.h"
#include "core/archive/DS_IOF_Writer.h"
#include "core/archive/ReaderRegistry.h"
#include "layers/DS_GlyphRainGrid.h"
#include "layers/DS_MatrixCodeLight.h"
#include "layers/DS_QuadChunkList.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"

#include "matrix_code_fixtures.h"
#include "tests/support/LayerRecordRead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Grid = DS_GlyphRainGrid;

// The next rand() after srand(1) and `drawn` draws.
int DrawAfter(int drawn) {
  tw_test::CrtRand model;
  model.Skip(drawn);
  return model.Next();
}

DS_GlyphGridParams Params(int cell, int speed, int mutating, int twinkle, int style, int glyphs) {
  DS_GlyphGridParams p;
  p.cellSize = cell;
  p.speed = speed;
  p.mutatingCells = mutating;
  p.twinkle = twinkle;
  p.trailStyle = style;
  p.glyphCount = glyphs;
  return p;
}

std::uint32_t MakeCell(unsigned glyph, int counter, bool changed = false, bool mutating = false) {
  std::uint32_t c = Grid::WithCounter(Grid::WithGlyph(0, glyph), counter);
  if (changed) c |= Grid::kChangedBit;
  if (mutating) c |= Grid::kMutatingBit;
  return c;
}

// ---------------------------------------------------------------------------------------
// Records

tw_test::LayerReadResult ReadLayer(const tw_test::Fixture& f) { return tw_test::ReadLayerRecord(f.data, f.size); }

TEST(MatrixCodeRecord, EveryVersionReadsItsFieldsAndTheNewestWritesBack) {
  struct Case {
    tw_test::Fixture fixture;
    bool current;
    const wchar_t* glyphPath;
    long long glyphStamp;
  };
  const Case cases[] = {
      {TW_FIXTURE(MatrixCodeV2), true, L"glyphs\\katakana.png", 19},
      // Version 1 has no glyph link: the module's glyph strip stays.
      {TW_FIXTURE(MatrixCodeV1), false, L"velmora.dll", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture.name);
    tw_test::LayerReadResult r = ReadLayer(c.fixture);
    auto* layer = dynamic_cast<DS_MatrixCodeLight*>(r.layer.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_EQ(layer->m_CellSize.Get(), 12u);
    EXPECT_EQ(layer->m_Speed.Get(), 65u);
    EXPECT_EQ(layer->m_MutatingCells.Get(), 7u);
    EXPECT_EQ(layer->m_Twinkle.Get(), 1);
    EXPECT_EQ(layer->m_BackgroundMode.Get(), 1);
    EXPECT_EQ(layer->m_TrailStyle.Get(), 0);
    EXPECT_EQ(layer->m_GlyphColour.Get(), 0x336699ul);
    EXPECT_EQ(layer->m_HeadColour.Get(), 0xC0E0F0ul);
    EXPECT_EQ(layer->m_Opacity.Get(), 25u);
    EXPECT_FLOAT_EQ(layer->GlyphOpacity(), 0.75f);  // the derived value follows the read
    EXPECT_EQ(layer->m_GlyphLink.Path(), c.glyphPath);
    EXPECT_EQ(layer->m_GlyphLink.Stamp(), c.glyphStamp);
    // The base part at the end.
    EXPECT_EQ(layer->PictureLink().Path(), L"pictures\\night.png");
    EXPECT_EQ(layer->Camera().borderImage.Path(), L"pictures\\frame.png");
    EXPECT_EQ(layer->Camera().zoom.Get(), 130u);
    if (c.current) {
      EXPECT_EQ(tw_test::Written(*layer), tw_test::Bytes(c.fixture));
    }
  }
}

TEST(MatrixCodeRecord, DefaultsAreThoseOfANewLayer) {
  DS_MatrixCodeLight layer;
  EXPECT_EQ(layer.m_CellSize.Get(), 16u);
  EXPECT_EQ(layer.m_Speed.Get(), 20u);
  EXPECT_EQ(layer.m_MutatingCells.Get(), 50u);
  EXPECT_EQ(layer.m_TrailStyle.Get(), 2);
  EXPECT_EQ(layer.m_BackgroundMode.Get(), 0);
  EXPECT_FLOAT_EQ(layer.GlyphOpacity(), 1.0f);
  EXPECT_EQ(layer.m_GlyphLink.Path(), L"velmora.dll");
  EXPECT_EQ(layer.m_GlyphLink.Stamp(), 40);
}

// ---------------------------------------------------------------------------------------
// Grid size and chunks

TEST(GlyphRainGrid, SizeFollowsThePictureAndTheCellWithinTheCap) {
  struct Case {
    unsigned width, height;
    int cell;
    unsigned columns, rows, cellSize;
  };
  const Case cases[] = {
      {1152, 720, 16, 73, 46, 16},  // 1152 / 16 + 1, 720 / 16 + 1: 3358 cells
      {160, 100, 16, 11, 7, 16},
      {0, 0, 16, 1, 1, 16},        // no picture: one cell
      {10, 10, 0, 11, 11, 1},      // cell size 0 is taken as 1
      // Cells an author may store keep their size: 3 over 1920 x 1080 is 641 x 361 =
      // 231,401 cells, and so is 6 over 3840 x 2160; 8 to 11 there stay as they are.
      {1920, 1080, 3, 641, 361, 3},
      {3840, 2160, 6, 641, 361, 6},
      {3840, 2160, 8, 481, 271, 8},
      {3840, 2160, 11, 350, 197, 11},
      // Smaller cells grow to the smallest that fits 2^18 = 262,144 cells. Cell size 1
      // would ask for 1921 x 1081 = 2,076,601; 2 gives 961 x 541 = 519,901: both grow to 3.
      {1920, 1080, 1, 641, 361, 3},
      {1920, 1080, 2, 641, 361, 3},
      // 5 over 3840 x 2160 gives 769 x 433 = 332,977: it grows to 6.
      {3840, 2160, 5, 641, 361, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " cell " << c.cell);
    Grid grid;
    grid.Create(Params(c.cell, 20, 1, 0, 0, 3), c.width, c.height);
    EXPECT_EQ(grid.Columns(), c.columns);
    EXPECT_EQ(grid.Rows(), c.rows);
    EXPECT_EQ(grid.CellSize(), c.cellSize);
    EXPECT_LE(grid.CellCount(), Grid::kMaxCells);
    for (unsigned r = 0; r < grid.Rows(); r += 7)
      for (unsigned col = 0; col < grid.Columns(); col += 5) EXPECT_EQ(grid.Cell(col, r), 0u);
  }
}

TEST(QuadChunkList, CountsSplitIntoChunksOf16383WithoutAnEmptyOne) {
  struct Case {
    unsigned quads;
    std::vector<unsigned> chunks;
  };
  const Case cases[] = {
      {3358, {3358}},
      {20000, {16383, 3617}},
      {16383, {16383}},  // an exact multiple gets no extra empty chunk
      {32766, {16383, 16383}},
      {0, {0}},          // an empty list keeps one empty chunk
      {70000, {16383, 16383, 16383, 16383, 4468}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quads);
    DS_QuadChunkList list;
    list.Resize(c.quads);
    std::vector<unsigned> got;
    for (const DS_QuadChunk& chunk : list.Chunks()) got.push_back(chunk.quads);
    EXPECT_EQ(got, c.chunks);
    EXPECT_EQ(list.QuadCount(), c.quads);
  }
  // Beyond 2^18 = 262,144 = 16 x 16383 + 16 quads the list is capped.
  DS_QuadChunkList list;
  list.Resize(300000);
  EXPECT_EQ(list.QuadCount(), 262144u);
  ASSERT_EQ(list.Chunks().size(), 17u);
  EXPECT_EQ(list.Chunks()[15].quads, 16383u);
  EXPECT_EQ(list.Chunks()[16].quads, 16u);
}

TEST(QuadChunkList, QuadCornersColoursAndTextureCoordinates) {
  DS_QuadChunkList list;
  list.Resize(20000);
  // New quads: colour 0 and the corner coordinates (0,1), (0,0), (1,1), (1,0).
  const DX_V::PCT* fresh = list.QuadVertices(5);
  ASSERT_NE(fresh, nullptr);
  const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(fresh[k].color, 0u);
    EXPECT_EQ(fresh[k].u, corners[k][0]);
    EXPECT_EQ(fresh[k].v, corners[k][1]);
  }
  // Quad 16383 is the first of the second chunk.
  list.Lock();
  list.SetQuad(16383, D3DXVECTOR3(24, 8, 0), D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(0, 8, 0));
  list.SetQuadColor(16383, 0x80112233);
  list.SetQuadUV(16383, 0.0f, 1.0f, 0.25f, 0.5f);
  list.Unlock();
  const DX_V::PCT* v = list.Chunks()[1].vertices.data();
  // C - A + B, C - A - B, C + A + B, C + A - B.
  const float want[4][4] = {{16, 16, 0, 0.5f}, {16, 0, 0, 0.25f}, {32, 16, 1, 0.5f}, {32, 0, 1, 0.25f}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].x, want[k][0]);
    EXPECT_EQ(v[k].y, want[k][1]);
    EXPECT_EQ(v[k].u, want[k][2]);
    EXPECT_EQ(v[k].v, want[k][3]);
    EXPECT_EQ(v[k].color, 0x80112233u);
  }
  // Past the count nothing is written.
  list.SetQuadColor(20000, 0xFFFFFFFF);
  EXPECT_EQ(list.QuadVertices(20000), nullptr);
}

// ---------------------------------------------------------------------------------------
// The rand draws

TEST(GlyphRainGrid, StartChanceTable) {
  const int table[][2] = {{1, 85},  {9, 85},  {10, 60}, {14, 60}, {15, 45}, {19, 45}, {20, 25}, {24, 25},
                          {25, 20}, {29, 20}, {30, 15}, {34, 15}, {35, 10}, {44, 10}, {45, 8},  {49, 8},
                          {50, 7},  {54, 7},  {55, 5},  {64, 5},  {65, 3},  {79, 3},  {80, 2},  {89, 2},
                          {90, 1},  {100, 1}};
  for (const auto& row : table) EXPECT_EQ(Grid::StartChance(row[0]), row[1]) << "speed " << row[0];
}

TEST(GlyphRainGrid, MutatingCellsArePickedColumnFirst) {
  struct Case {
    int mutating;
    std::vector<std::pair<unsigned, unsigned>> cells;
    int draws;
  };
  const Case cases[] = {
      {1, {}, 0},  // one more than the cells to pick: none
      {0, {}, 0},  // none, instead of four billion picks
      {-5, {}, 0},
      // 11 x 7 grid: (41 % 11, 18467 % 7) = (8, 1), (6334 % 11, 26500 % 7) = (9, 5).
      {3, {{8, 1}, {9, 5}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutating);
    std::srand(1);
    Grid grid;
    grid.Create(Params(16, 20, c.mutating, 0, 0, 3), 160, 100);
    EXPECT_EQ(std::rand(), DrawAfter(c.draws));
    unsigned marked = 0;
    for (unsigned r = 0; r < grid.Rows(); ++r)
      for (unsigned col = 0; col < grid.Columns(); ++col)
        if (grid.Cell(col, r) & Grid::kMutatingBit) ++marked;
    EXPECT_EQ(marked, c.cells.size());
    for (const auto& cell : c.cells) EXPECT_TRUE(grid.Cell(cell.first, cell.second) & Grid::kMutatingBit);
  }
}

TEST(GlyphRainGrid, PicksBeyondTheCellCountStillDrawOnlyADamagedCountIsCut) {
  struct Case {
    int mutating;
    int draws;
  };
  const Case cases[] = {
      {21, 40},  // 20 picks over 3 x 2 cells: two draws each, with replacement
      // A huge stored count (a negative value read as unsigned) would spin for minutes:
      // it is cut to 2^20 picks.
      {0x7FFFFFFF, 2 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutating);
    std::srand(1);
    Grid grid;
    grid.Create(Params(16, 20, c.mutating, 0, 0, 3), 40, 20);  // 3 x 2 cells
    EXPECT_EQ(std::rand(), DrawAfter(c.draws));
  }
}

TEST(GlyphRainGrid, TrailsSpawnedAfterSrand1) {
  // A 3 x 7 grid (40 x 100, cell 16) at speed 100: every idle column starts (rand() % 1).
  // Per column: start, length = rand() % 7 + 3, delay = rand() % 5 + rand() % 5, eraser
  // when rand() % 4 != 0, then the head row; last rand() % 500 for a new pick.
  struct Case {
    int style;
    Grid::ColumnState want[3];
    int draws;
  };
  const Case cases[] = {
      // Style 0 scrolls (head -1, no draw for it). Column 1: 24464 % 4 = 0 keeps length
      // 11478 % 7 + 3 = 8, delay 29358 % 5 + 26962 % 5 = 5.
      {0, {{0, 4, -1}, {8, 5, -1}, {0, 3, -1}}, 16},
      // Style 1 starts inside: head = rand() % (7 / 2).
      {1, {{0, 4, 1}, {0, 6, 2}, {0, 2, 2}}, 19},
      // Style 2: inside when rand() is odd (15724 even; 28145, 4827 odd).
      {2, {{0, 4, -1}, {0, 6, 1}, {0, 1, 0}}, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Grid grid;
    grid.Create(Params(16, 100, 1, 0, c.style, 3), 40, 100);
    std::srand(1);
    grid.SpawnTrails();
    for (unsigned col = 0; col < 3; ++col) {
      SCOPED_TRACE(col);
      EXPECT_EQ(grid.Column(col).length, c.want[col].length);
      EXPECT_EQ(grid.Column(col).delay, c.want[col].delay);
      EXPECT_EQ(grid.Column(col).head, c.want[col].head);
    }
    EXPECT_EQ(std::rand(), DrawAfter(c.draws));
  }
}

TEST(GlyphRainGrid, BusyColumnsAndSlowSpeedsStartNothing) {
  // Speed 1: 41 % 85 and 18467 % 85 are not 0 (column 1, still writing, is skipped
  // without a draw); then 6334 % 500.
  Grid grid;
  grid.Create(Params(16, 1, 1, 0, 0, 3), 40, 100);
  grid.Column(1).length = 2;  // still writing: skipped without a draw
  std::srand(1);
  grid.SpawnTrails();
  EXPECT_EQ(grid.Column(0).length, 0);
  EXPECT_EQ(grid.Column(1).length, 2);
  EXPECT_EQ(std::rand(), DrawAfter(3));
}

TEST(GlyphRainGrid, OneColumnOrOneRowKeepsTheDrawOrderWithoutDividingByZero) {
  // One column: twinkling draws once and flashes nothing; then 18467 % 85, 6334 % 500.
  {
    Grid grid;
    grid.Create(Params(16, 1, 1, 1, 0, 3), 10, 100);
    ASSERT_EQ(grid.Columns(), 1u);
    std::srand(1);
    grid.SpawnTrails();
    EXPECT_EQ(std::rand(), DrawAfter(3));
  }
  // One row, style 1, speed 100: start, length 18467 % 1 + 3, delay 4, eraser
  // (19169 % 4 = 1), and the head's draw taken as row 0; then the % 500.
  {
    Grid grid;
    grid.Create(Params(16, 100, 1, 0, 1, 3), 10, 10);
    ASSERT_EQ(grid.Rows(), 1u);
    std::srand(1);
    grid.SpawnTrails();
    EXPECT_EQ(grid.Column(0).length, 0);
    EXPECT_EQ(grid.Column(0).delay, 4);
    EXPECT_EQ(grid.Column(0).head, 0);
    EXPECT_EQ(std::rand(), DrawAfter(7));
  }
}

TEST(GlyphRainGrid, AColumnWritesItsTrailThenErasesAndWaits) {
  Grid grid;
  grid.Create(Params(16, 20, 1, 0, 0, 4), 10, 100);  // one column of 7 rows, 4 glyphs
  grid.Column(0) = Grid::ColumnState{2, 0, 1};
  std::srand(1);
  // Glyph 1 + 41 % 4 = 2 at row 1, counter 1 + 18467 % 2 = 2; 6334 % 10 != 0.
  grid.AdvanceColumns(false);
  EXPECT_EQ(grid.Cell(0, 1), MakeCell(2, 2, true));
  EXPECT_EQ(grid.Column(0).length, 1);
  EXPECT_EQ(grid.Column(0).head, 2);
  // A full grid writes an empty cell instead (no draw); 26500 % 10 = 0: delay
  // 19169 % 5 + 15724 % 5 = 8.
  grid.Cell(0, 2) = MakeCell(3, 0);
  grid.AdvanceColumns(true);
  EXPECT_EQ(grid.Cell(0, 2), MakeCell(0, 0, true));
  EXPECT_EQ(grid.Column(0).length, 0);
  EXPECT_EQ(grid.Column(0).head, 3);
  EXPECT_EQ(grid.Column(0).delay, 8);
  // While the delay lasts nothing is written.
  grid.Cell(0, 3) = MakeCell(1, 0);
  grid.AdvanceColumns(false);
  EXPECT_EQ(grid.Column(0).delay, 7);
  EXPECT_EQ(grid.Cell(0, 3), MakeCell(1, 0));
}

TEST(GlyphRainGrid, ScrollingMovesTheColumnDownAndFadesTrailEnds) {
  Grid grid;
  grid.Create(Params(16, 20, 1, 0, 0, 8), 10, 60);  // one column of 4 rows
  grid.Cell(0, 0) = MakeCell(3, 0);
  grid.Cell(0, 1) = MakeCell(0, 0);
  grid.Cell(0, 2) = MakeCell(5, 1);
  grid.Cell(0, 3) = MakeCell(7, 0);
  std::srand(1);
  grid.WriteCell(-1, 2, 0);
  EXPECT_EQ(grid.Cell(0, 0), MakeCell(2, 0, true));  // scrolled in with counter 0
  EXPECT_EQ(grid.Cell(0, 1), MakeCell(3, 0, true));
  EXPECT_EQ(grid.Cell(0, 2), MakeCell(5, -1, true));  // a glyph under an empty cell starts to fade
  EXPECT_EQ(grid.Cell(0, 3), MakeCell(5, 1, true));
  EXPECT_EQ(std::rand(), DrawAfter(0));  // scrolling draws nothing
  // A row past the last writes nothing.
  grid.WriteCell(4, 6, 0);
  EXPECT_EQ(grid.Cell(0, 3), MakeCell(5, 1, true));
}

TEST(GlyphRainGrid, NextGlyphWalksRowsReportsAndThenAgesTheCells) {
  Grid grid;
  grid.Create(Params(16, 20, 1, 0, 0, 4), 32, 16);  // 3 x 2 cells, 4 glyphs
  grid.Cell(1, 0) = MakeCell(2, 1, true);
  grid.Cell(0, 1) = MakeCell(4, 0);
  grid.Cell(2, 1) = MakeCell(1, -1, true);
  DS_GlyphIterator it;
  DS_GlyphQuad q;
  struct Want {
    float x, y, vTop, vBottom;
    int brightness;
  };
  const Want want[] = {
      {24, 8, 0.25f, 0.5f, 2},  // counter 1: bright
      {8, 24, 0.75f, 1.0f, 1},
      {40, 24, 0.0f, 0.25f, 0},  // fading
  };
  for (const Want& w : want) {
    ASSERT_TRUE(grid.NextGlyph(it, q));
    EXPECT_EQ(q.x, w.x);
    EXPECT_EQ(q.y, w.y);
    EXPECT_FLOAT_EQ(q.vTop, w.vTop);
    EXPECT_FLOAT_EQ(q.vBottom, w.vBottom);
    EXPECT_EQ(q.brightness, w.brightness);
  }
  EXPECT_FALSE(grid.NextGlyph(it, q));
  EXPECT_EQ(it.count, 3u);
  EXPECT_EQ(grid.Cell(1, 0), MakeCell(2, 0, true));  // counted down, changed again
  EXPECT_EQ(grid.Cell(0, 1), MakeCell(4, 0));
  EXPECT_EQ(grid.Cell(2, 1), MakeCell(0, 0, true));  // faded out
}

TEST(GlyphRainGrid, MutatingCellsAreBrightAndTakeANewGlyph) {
  Grid grid;
  grid.Create(Params(16, 20, 1, 0, 0, 4), 32, 16);
  grid.Cell(2, 0) = MakeCell(3, 0, false, true);
  grid.Cell(0, 1) = MakeCell(0, 0, false, true);  // empty: stays empty, no draw
  std::srand(1);
  DS_GlyphIterator it;
  DS_GlyphQuad q;
  ASSERT_TRUE(grid.NextGlyph(it, q));
  EXPECT_EQ(q.brightness, 2);
  EXPECT_EQ(q.glyph, 3u);
  EXPECT_FALSE(grid.NextGlyph(it, q));
  EXPECT_EQ(grid.Cell(2, 0), MakeCell(41 % 4, 0, true, true));
  EXPECT_EQ(grid.Cell(0, 1), MakeCell(0, 0, false, true));
  EXPECT_EQ(std::rand(), DrawAfter(1));
}

// ---------------------------------------------------------------------------------------
// Vertex colours

TEST(MatrixCodeColours, AlphaOverRedGreenBlueFromColoursStoredRedLowest) {
  DS_MatrixCodeLight layer;
  layer.m_GlyphColour.Store(0x336699);  // red 0x99, green 0x66, blue 0x33
  layer.m_HeadColour.Store(0xC0E0F0);   // red 0xF0, green 0xE0, blue 0xC0
  struct Case {
    unsigned opacity;
    int brightness;
    bool found;
    D3DCOLOR want;
  };
  const Case cases[] = {
      {0, 1, true, 0xFF996633},
      {0, 2, true, 0xFFF0E0C0},   // head colour
      {0, 0, true, 0x7F996633},   // fading: 255 / 2 = 127.5, truncated
      {50, 1, true, 0x7F996633},  // 1 - 50 / 100
      {50, 0, true, 0x3F996633},  // 63.75
      {100, 2, true, 0x00F0E0C0},
      {150, 1, true, 0x00996633},  // above 100: clamped, not wrapped round to a bright alpha
      {0, 2, false, 0x00F0E0C0},   // no glyph left: alpha 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << " class " << c.brightness);
    layer.m_Opacity.Set(c.opacity);
    DS_GlyphQuad q;
    q.brightness = c.brightness;
    EXPECT_EQ(layer.GlyphVertexColour(q, c.found), c.want);
  }
}

TEST(MatrixCodeColours, GridParametersClampTheStoredValues) {
  DS_MatrixCodeLight layer;
  layer.m_CellSize.Store(0);
  layer.m_Speed.Store(0);
  EXPECT_EQ(layer.GridParameters().cellSize, 1);
  EXPECT_EQ(layer.GridParameters().speed, 1);
  layer.m_Speed.Store(250);
  EXPECT_EQ(layer.GridParameters().speed, 100);
  layer.m_MutatingCells.Store(0xFFFFFFFBu);  // -5 stored
  EXPECT_GT(layer.GridParameters().mutatingCells, 1);
  EXPECT_EQ(layer.GridParameters().glyphCount, 1);  // no glyph image loaded
}

TEST(MatrixCodeColours, LuminanceWeighsRedGreenBlue) {
  EXPECT_NEAR(DS_MatrixCodeLight::Luminance(0xFF000000), 0.0f, 1e-6f);
  EXPECT_NEAR(DS_MatrixCodeLight::Luminance(0xFFFFFFFF), 1.0f, 1e-5f);
  EXPECT_NEAR(DS_MatrixCodeLight::Luminance(0xFFC86432), 124.2f / 255.0f, 1e-5f);  // (200, 100, 50)
}

}  // namespace
