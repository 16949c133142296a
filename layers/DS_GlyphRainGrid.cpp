#include "layers/DS_GlyphRainGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void DS_GlyphRainGrid::Create(const DS_GlyphGridParams& params, unsigned width, unsigned height) {
  m_Width = width;
  m_Height = height;
  unsigned cell = params.cellSize > 0 ? unsigned(params.cellSize) : 1u;
  // The smallest cell that can fit: (w / c + 1)(h / c + 1) exceeds w h / c^2.
  const double least = std::floor(std::sqrt(double(width) * double(height) / double(kMaxCells)));
  if (least > double(cell)) cell = unsigned(least);
  while ((std::uint64_t(width / cell) + 1) * (std::uint64_t(height / cell) + 1) > kMaxCells) ++cell;
  m_CellSize = cell;
  m_Columns = width / cell + 1;
  m_Rows = height / cell + 1;
  m_Speed = params.speed;
  m_MutatingCells = params.mutatingCells;
  m_Twinkle = params.twinkle;
  m_TrailStyle = params.trailStyle;
  m_Inside = params.trailStyle != 0;
  m_Random = params.trailStyle != 1;
  m_TailFade = true;
  m_RestartBusyColumns = false;
  m_GlyphCount = std::clamp(params.glyphCount, 1, kMaxGlyphs);
  m_Cells.assign(std::size_t(m_Columns) * m_Rows, 0u);
  m_ColumnStates.assign(m_Columns, ColumnState{});
  PickMutatingCells();
}

void DS_GlyphRainGrid::PickMutatingCells() {
  for (std::uint32_t& c : m_Cells) c &= ~kMutatingBit;
  // The count is one more than the cells to pick: 0 (or a negative stored value) picks
  // none instead of counting down from four billion. Picks land with replacement, so more
  // picks than cells still mark more cells, and every pick's two draws shape the trails
  // after it; only a damaged count beyond kMaxMutatingPicks is cut, to bound the time.
  if (m_MutatingCells <= 1) return;
  const unsigned picks = std::min(unsigned(m_MutatingCells - 1), kMaxMutatingPicks);
  for (unsigned i = 0; i < picks; ++i) {
    const unsigned column = unsigned(std::rand()) % m_Columns;
    const unsigned row = unsigned(std::rand()) % m_Rows;
    Cell(column, row) |= kMutatingBit;
  }
}

void DS_GlyphRainGrid::WriteCell(int row, unsigned glyph, unsigned column) {
  if (column >= m_Columns) return;
  if (row >= 0 && unsigned(row) >= m_Rows) return;
  const bool scrolling = row < 0;
  std::uint32_t* target = nullptr;
  if (scrolling) {
    for (unsigned k = m_Rows - 1; k >= 1; --k) {
      std::uint32_t& below = Cell(column, k);
      const std::uint32_t above = Cell(column, k - 1);
      if (m_TailFade && Glyph(below) != 0 && Glyph(above) == 0) {
        below = WithCounter(below, -1);
      } else {
        below = WithCounter(WithGlyph(below, Glyph(above)), Counter(above));
      }
      below |= kChangedBit;
    }
    target = &Cell(column, 0);
  } else {
    target = &Cell(column, unsigned(row));
  }
  *target = WithGlyph(*target, glyph) | kChangedBit;
  if (glyph != 0) *target = WithCounter(*target, scrolling ? 0 : 1 + std::rand() % 2);
}

void DS_GlyphRainGrid::AdvanceColumns(bool full) {
  for (unsigned c = 0; c < m_Columns; ++c) {
    ColumnState& s = m_ColumnStates[c];
    if (s.delay > 0) {
      --s.delay;
    } else {
      if (s.length <= 0) {
        WriteCell(s.head, 0, c);
      } else {
        WriteCell(s.head, full ? 0u : unsigned(1 + std::rand() % m_GlyphCount), c);
        --s.length;
      }
      // A head below the last row writes nothing whether it moves on or not; stopping it
      // there keeps it from overflowing after years of frames.
      if (s.head >= 0 && unsigned(s.head) < m_Rows) ++s.head;
    }
    if (std::rand() % 10 == 0) {
      const int a = std::rand() % 5;
      s.delay = a + std::rand() % 5;
    }
  }
}

int DS_GlyphRainGrid::StartChance(int s) {
  if (s < 10) return 85;
  if (s < 15) return 60;
  if (s < 20) return 45;
  if (s < 25) return 25;
  if (s < 30) return 20;
  if (s < 35) return 15;
  if (s < 45) return 10;
  if (s < 50) return 8;
  if (s < 55) return 7;
  if (s <= 64) return 5;
  if (s < 80) return 3;
  if (s < 90) return 2;
  return 1;
}

void DS_GlyphRainGrid::SpawnTrails() {
  if (m_Twinkle) {
    // A grid of one column has no span to draw from; the draw is still made, so that the
    // draws after it come in their usual order, and nothing flashes.
    const int span = int(m_Columns / 2) * 10;
    const int draw = std::rand();
    int k = span > 0 ? (draw % span) / 10 - 1 : -1;
    while (k > 0) {
      --k;
      const unsigned column = unsigned(std::rand()) % m_Columns;
      const unsigned row = unsigned(std::rand()) % m_Rows;
      std::uint32_t& cell = Cell(column, row);
      if (Glyph(cell) != 0 && Counter(cell) == 0) cell = WithCounter(cell, std::rand() % 20) | kChangedBit;
    }
  }
  const int d = StartChance(m_Speed);
  for (unsigned c = 0; c < m_Columns; ++c) {
    ColumnState& s = m_ColumnStates[c];
    if (s.length > 0 && !m_RestartBusyColumns) continue;
    if (std::rand() % d != 0) continue;
    s.length = std::rand() % int(m_Rows) + 3;
    const int a = std::rand() % 5;
    s.delay = a + std::rand() % 5;
    // Three trails in four are erasers that write empty cells.
    if (std::rand() % 4 != 0) s.length = 0;
    if (m_Inside && (!m_Random || (std::rand() & 1))) {
      // A grid of one row has no upper half to start in: the draw is made and the trail
      // starts in row 0.
      const int half = int(m_Rows / 2);
      const int draw = std::rand();
      s.head = half > 0 ? draw % half : 0;
    } else {
      s.head = -1;
    }
  }
  if (std::rand() % 500 == 0) PickMutatingCells();
}

bool DS_GlyphRainGrid::NextGlyph(DS_GlyphIterator& it, DS_GlyphQuad& quad) {
  const float h = float(m_CellSize) / 2.0f;
  while (it.row < m_Rows) {
    const unsigned column = it.column, row = it.row;
    if (++it.column >= m_Columns) {
      it.column = 0;
      ++it.row;
    }
    std::uint32_t& cell = Cell(column, row);
    const unsigned glyph = Glyph(cell);
    const int counter = Counter(cell);
    const bool mutating = (cell & kMutatingBit) != 0;
    if (glyph != 0) {
      quad.x = h + 2.0f * h * float(column);
      quad.y = h + 2.0f * h * float(row);
      quad.z = 0.0f;
      quad.uLeft = 0.0f;
      quad.uRight = 1.0f;
      quad.vTop = float(glyph - 1) / float(m_GlyphCount);
      quad.vBottom = float(glyph) / float(m_GlyphCount);
      quad.brightness = (counter > 0 || mutating) ? 2 : (counter == 0 ? 1 : 0);
      quad.column = column;
      quad.row = row;
      quad.glyph = glyph;
    }
    if (cell & kChangedBit) {
      cell &= ~kChangedBit;
      if (counter > 0) {
        cell = WithCounter(cell, counter - 1) | kChangedBit;
      } else if (counter < 0) {
        cell = WithCounter(cell, counter + 1) | kChangedBit;
        if (counter == -1) cell = WithGlyph(cell, 0);
      }
    }
    if (mutating && Glyph(cell) != 0) cell = WithGlyph(cell, unsigned(std::rand() % m_GlyphCount)) | kChangedBit;
    if (glyph != 0) {
      ++it.count;
      return true;
    }
  }
  return false;
}
