#pragma once
// The glyph rain's simulation: a grid of square cells over the picture, trails of glyphs
// falling down its columns, mutating and flashing cells, fading trail ends. Plain code over
// plain arrays (no device), stepped once per drawn frame by the matrix code layer.
//
// Every random draw is the C runtime's rand, in a fixed order: stored documents that
// reseed rand rely on the rain looking the same.
#include <cstdint>
#include <vector>

// What the grid is built from.
struct DS_GlyphGridParams {
  int cellSize = 16;
  int speed = 20;
  int mutatingCells = 10;
  int twinkle = 0;
  int trailStyle = 0;
  int glyphCount = 1;
};

// The walk over the cells that NextGlyph makes, with the glyphs it found.
struct DS_GlyphIterator {
  unsigned column = 0;
  unsigned row = 0;
  unsigned lastCount = 0;  // glyphs found in the last complete pass
  unsigned count = 0;      // glyphs found in this pass
};

// A cell reported by NextGlyph.
struct DS_GlyphQuad {
  float x = 0, y = 0, z = 0;        // centre in picture pixels
  float uLeft = 0, uRight = 1;
  float vTop = 0, vBottom = 1;
  int brightness = 0;               // 2 bright, 1 ordinary, 0 fading
  unsigned column = 0, row = 0;
  unsigned glyph = 0;
};

class DS_GlyphRainGrid {
public:
  // Cell word layout.
  static constexpr std::uint32_t kGlyphMask = 0xFFu;
  static constexpr std::uint32_t kChangedBit = 1u << 16;
  static constexpr std::uint32_t kMutatingBit = 1u << 17;
  // The glyph field has 8 bits; glyph 0 is the empty cell.
  static constexpr int kMaxGlyphs = 255;
  // At most this many cells (quads), so that a damaged cell size of 1 over a large picture
  // cannot ask for millions of quads (some 300 bytes each with their buffers, and a walk
  // over every cell each frame). 2^18 leaves every cell of 3 or more over 1920 x 1080 and
  // of 6 or more over 3840 x 2160 as stored; only a smaller cell grows until the grid fits.
  static constexpr unsigned kMaxCells = 1u << 18;
  // At most this many mutating-cell picks (two draws each, at creation and now and then
  // while running): about two million draws, a few milliseconds.
  static constexpr unsigned kMaxMutatingPicks = 1u << 20;

  struct ColumnState {
    std::int32_t length = 0;  // trail length still to write
    std::int32_t delay = 0;   // steps to wait
    std::int32_t head = 0;    // head row; -1 scrolls the column
  };

  // A new grid for a picture of width x height: every cell empty, every column idle.
  void Create(const DS_GlyphGridParams& params, unsigned width, unsigned height);

  void PickMutatingCells();
  // row < 0 scrolls the column down one row and writes row 0.
  void WriteCell(int row, unsigned glyph, unsigned column);
  void AdvanceColumns(bool full);
  // The divisor d: a trail starts in an idle column with probability 1 / d per step.
  static int StartChance(int speed);
  void SpawnTrails();
  // The next cell that holds a glyph from the iterator's position on; false (the quad
  // left as it was) when none is left.
  bool NextGlyph(DS_GlyphIterator& it, DS_GlyphQuad& quad);

  unsigned Columns() const { return m_Columns; }
  unsigned Rows() const { return m_Rows; }
  unsigned CellCount() const { return m_Columns * m_Rows; }
  unsigned CellSize() const { return m_CellSize; }
  int GlyphCount() const { return m_GlyphCount; }
  int Speed() const { return m_Speed; }
  bool MayStartInside() const { return m_Inside; }
  bool RandomStart() const { return m_Random; }

  std::uint32_t& Cell(unsigned column, unsigned row) { return m_Cells[std::size_t(row) * m_Columns + column]; }
  std::uint32_t Cell(unsigned column, unsigned row) const { return m_Cells[std::size_t(row) * m_Columns + column]; }
  ColumnState& Column(unsigned column) { return m_ColumnStates[column]; }

  static unsigned Glyph(std::uint32_t cell) { return cell & kGlyphMask; }
  static int Counter(std::uint32_t cell) { return int(std::int8_t((cell >> 8) & 0xFFu)); }
  static std::uint32_t WithCounter(std::uint32_t cell, int counter) {
    return (cell & ~0xFF00u) | ((std::uint32_t(counter) & 0xFFu) << 8);
  }
  static std::uint32_t WithGlyph(std::uint32_t cell, unsigned glyph) {
    return (cell & ~kGlyphMask) | (glyph & kGlyphMask);
  }

private:
  unsigned m_Width = 0, m_Height = 0;
  unsigned m_Columns = 1, m_Rows = 1;
  unsigned m_CellSize = 16;
  int m_Speed = 20;
  int m_MutatingCells = 0;
  int m_Twinkle = 0;
  int m_TrailStyle = 0;
  bool m_Inside = false;
  bool m_Random = true;
  bool m_TailFade = true;
  bool m_RestartBusyColumns = false;
  int m_GlyphCount = 1;
  std::vector<std::uint32_t> m_Cells = std::vector<std::uint32_t>(1, 0u);
  std::vector<ColumnState> m_ColumnStates = std::vector<ColumnState>(1);
};
