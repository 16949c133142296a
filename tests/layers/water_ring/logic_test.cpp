// The water surface grid and the water ring layer without a device: the grid's sizes, a
// drop, one simulation step, the refraction table, the vertices and the strip, worked out
// by hand from the grid's rules; the layer's record versions, damping, drop timing and
// projection.
#include "core/archive/DS_IOF.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_WaterGrid.h"
#include "layers/DS_WaterRingLight.h"
#include "tests/support/CrtRand.h"
#include "tests/support/RecordRead.h"

#include "water_ring_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Grid size

TEST(WaterGridSize, ColumnsFromDensityRowsFromProportionsEvenAndBounded) {
  struct Case {
    const char* name;
    float width, height, rowFactor, density;
    unsigned columns, rows;
  };
  const Case cases[] = {
      // The layer's defaults over a 16:9 picture: W = 30 / 0.5625.
      {"16:9 defaults", 30.0f / 0.5625f, 30.0f, 1.0f, 1.0f, 128, 72},
      {"square", 30.0f, 30.0f, 1.0f, 1.0f, 128, 128},
      // The largest grid: 256 x 256 = 65,536 cells, no cap.
      {"d = 2 square", 30.0f, 30.0f, 1.0f, 2.0f, 256, 256},
      // 384 rows leave 65,536 / 384 = 170 columns: 65,280 cells.
      {"d = 2, c = 1.5", 30.0f, 30.0f, 1.5f, 2.0f, 170, 384},
      // n = 101 is odd: both sides lose their lowest bit.
      {"odd n", 30.0f, 30.0f, 1.0f, 101.0f / 128.0f, 100, 100},
      // Too few rows or columns would divide by zero in a drop: at least 4.
      {"tiny density", 30.0f, 30.0f, 1.0f, 0.01f, 4, 4},
      {"very wide picture", 3000.0f, 30.0f, 1.0f, 1.0f, 128, 4},
      {"no row factor", 30.0f, 30.0f, 0.0f, 1.0f, 128, 4},
      {"negative density", 30.0f, 30.0f, 1.0f, -3.0f, 4, 4},
      {"NaN density", 30.0f, 30.0f, 1.0f, std::nanf(""), 4, 4},
      // 15,360 rows leave 65,536 / 15,360 = 4 columns.
      {"very tall picture", 0.25f, 30.0f, 1.0f, 1.0f, 4, 15360},
      // Rows beyond 65,536 / 4 cannot keep 4 columns: 16,384 rows at most.
      {"extremely tall picture", 0.0003f, 30.0f, 1.0f, 1.0f, 4, 16384},
      {"zero width", 0.0f, 30.0f, 1.0f, 1.0f, 4, 16384},
      {"huge density", 30.0f, 30.0f, 1.0f, 1.0e9f, 4, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DS_WaterGrid::Size s = DS_WaterGrid::ComputeSize(c.width, c.height, c.rowFactor, c.density);
    EXPECT_EQ(s.columns, c.columns);
    EXPECT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.columns % 2, 0u);
    EXPECT_EQ(s.rows % 2, 0u);
    EXPECT_LE(s.columns * s.rows, 65536u);
  }
}

TEST(WaterGridSize, SetSizeClearsCellsAndCountsWithoutDevice) {
  g_Device = nullptr;
  DS_WaterGrid grid;
  EXPECT_EQ(grid.Columns(), 4u);
  EXPECT_EQ(grid.Rows(), 4u);
  EXPECT_TRUE(grid.Cells().empty());
  // No device: the buffers cannot be made, and that is reported.
  EXPECT_TRUE(FAILED(grid.SetSize(48.0f, 30.0f, 1.0f, 1.0f)));
  EXPECT_EQ(grid.Columns(), 128u);
  EXPECT_EQ(grid.Rows(), 80u);  // 128 x 30 / 48
  EXPECT_EQ(grid.CellCount(), 10240u);
  EXPECT_EQ(grid.VertexCount(), 10240u);
  EXPECT_EQ(grid.IndexCount(), 20480u);
  ASSERT_EQ(grid.Cells().size(), 10240u);
  grid.Cells()[77] = {3.0f, 4.0f};
  grid.SetSize(48.0f, 30.0f, 1.0f, 1.0f);
  for (const DS_WaterCell& c : grid.Cells()) {
    ASSERT_EQ(c.height, 0.0f);
    ASSERT_EQ(c.velocity, 0.0f);
  }
  EXPECT_EQ(grid.VertexBuffer(), nullptr);
  EXPECT_EQ(grid.IndexBuffer(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Drops and simulation

DS_WaterGrid* SmallGrid(std::unique_ptr<DS_WaterGrid>& holder) {
  holder.reset(new DS_WaterGrid());
  holder->SetSize(30.0f, 30.0f, 1.0f, 0.01f);  // 4 x 4
  return holder.get();
}

TEST(WaterGridDrop, AfterSrand1TheDropFallsOnCell22AndTouchesAll16Velocities) {
  std::unique_ptr<DS_WaterGrid> holder;
  DS_WaterGrid& grid = *SmallGrid(holder);
  ASSERT_EQ(grid.CellCount(), 16u);
  grid.m_DropStrength = 0.5f;
  // rand() after srand(1): 41, then 18467. Column 41 % 2 + 1 = 2, row 18467 % 2 + 1 = 2.
  std::srand(1);
  grid.Drop();
  const float expected[4][4] = {
      {-0.03125f, -0.0625f, -0.03125f, 0.0f},
      {-0.0625f, -0.125f, -0.0625f, 0.0f},
      {-0.03125f, -0.0625f, -0.03125f, 0.0f},
      {0.0f, 0.0f, 0.0f, 0.0f},
  };
  // Rows and columns 1 to 3 around (2, 2).
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      const float want = (r >= 1 && c >= 1) ? expected[r - 1][c - 1] : 0.0f;
      EXPECT_FLOAT_EQ(grid.Cells()[r * 4 + c].velocity, want) << "cell (" << r << ", " << c << ")";
      EXPECT_EQ(grid.Cells()[r * 4 + c].height, 0.0f);
    }
  }
  // Both draws were taken, no more.
  tw_test::CrtRand model{1};
  model.Skip(2);
  EXPECT_EQ(std::rand(), model.Next());
}

TEST(WaterGridDrop, OnTheLayersDefaultGridTheDropLandsWhereTheRandSequenceSays) {
  DS_WaterGrid grid;
  grid.SetSize(30.0f / 0.5625f, 30.0f, 1.0f, 1.0f);  // 128 columns x 72 rows
  grid.m_DropStrength = 0.45f;
  std::srand(1);
  grid.Drop();
  // Column 41 % 126 + 1 = 42; row 18467 % 70 + 1 = 57 + 1 = 58.
  const unsigned row = 58, column = 42;
  float total = 0.0f;
  unsigned touched = 0;
  for (unsigned i = 0; i < grid.CellCount(); ++i) {
    const float v = grid.Cells()[i].velocity;
    total += v;
    if (v != 0.0f) {
      ++touched;
      EXPECT_LE(std::abs(int(i / 128) - int(row)), 1) << "cell " << i;
      EXPECT_LE(std::abs(int(i % 128) - int(column)), 1) << "cell " << i;
    }
  }
  EXPECT_EQ(touched, 9u);
  EXPECT_FLOAT_EQ(grid.Cells()[row * 128 + column].velocity, -0.45f * 0.25f);
  // The shares sum to the whole strength: 0.25 + 4 x 0.125 + 4 x 0.0625 = 1.
  EXPECT_NEAR(total, -0.45f, 1e-6f);
}

TEST(WaterGridDrop, ManyDropsOnTheSmallestGridStayInside) {
  DS_WaterGrid grid;
  grid.SetSize(3000.0f, 30.0f, 1.0f, 1.0f);  // a very wide picture: 128 x 4
  ASSERT_EQ(grid.Rows(), 4u);
  grid.m_DropStrength = 1.0f;
  std::srand(7);
  for (int i = 0; i < 200; ++i) grid.Drop();
  // Each drop's nine shares sum to its strength: all of them landed in the grid's cells.
  ASSERT_EQ(grid.Cells().size(), 512u);
  double total = 0.0;
  for (const DS_WaterCell& c : grid.Cells()) total += c.velocity;
  EXPECT_NEAR(total, -200.0, 1e-3);
}

TEST(WaterGridStep, OneStepOnA4x4GridAsWorkedOut) {
  std::unique_ptr<DS_WaterGrid> holder;
  DS_WaterGrid& grid = *SmallGrid(holder);
  grid.m_Damping = 0.5f;
  grid.m_VelocityFactor = 2.0f;
  auto cell = [&](unsigned r, unsigned c) -> DS_WaterCell& { return grid.Cells()[r * 4 + c]; };
  cell(1, 1).height = 1.0f;
  cell(0, 1).height = 0.9f;  // top border: zeroed before (1, 1) and (1, 2) read it
  cell(1, 3).height = 0.6f;  // right border: (1, 2) reads it before it is reached
  cell(3, 2).height = 0.3f;  // bottom border: (2, 1) and (2, 2) read it before it is reached
  cell(2, 2).velocity = 0.4f;
  grid.Step();
  // (1, 1): a = 0, v = (0 - 1) x 0.25 = -0.25.
  // (1, 2): a = (1 + 0.6) / 6 = 0.26666668, v = 0.06666667.
  // (2, 1): a = 0.3 / 12 + 1 / 6 = 0.19166667, v = 0.04791667.
  // (2, 2): a = 1 / 12 + 0.3 / 6 = 0.13333334, v = 0.4 x 0.5 + 0.03333333 = 0.23333334.
  // sum = 0.75 + 0.06666667 + 0.04791667 + 0.23333334 = 1.09791668; mean = sum / 16.
  const float mean = 0.068619792f;
  EXPECT_NEAR(grid.Mean(), mean, 1e-6f);
  struct Want {
    unsigned r, c;
    float height, velocity;
  };
  const Want wants[] = {
      {1, 1, 1.0f - 0.5f - mean, -0.25f},
      {1, 2, 0.13333334f - mean, 0.06666667f},
      {2, 1, 0.09583334f - mean, 0.04791667f},
      {2, 2, 0.46666668f - mean, 0.23333334f},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(testing::Message() << "cell (" << w.r << ", " << w.c << ")");
    EXPECT_NEAR(cell(w.r, w.c).height, w.height, 1e-6f);
    EXPECT_NEAR(cell(w.r, w.c).velocity, w.velocity, 1e-6f);
  }
  // Every border cell ends the step at -mean with no velocity.
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      if (r != 0 && r != 3 && c != 0 && c != 3) continue;
      EXPECT_NEAR(cell(r, c).height, -mean, 1e-6f) << "border (" << r << ", " << c << ")";
      EXPECT_EQ(cell(r, c).velocity, 0.0f);
    }
  }
}

TEST(WaterGridStep, HeightsSumToAboutZeroAfterEveryStep) {
  DS_WaterGrid grid;
  grid.SetSize(48.0f, 30.0f, 1.0f, 0.25f);  // 32 x 20
  grid.m_DropStrength = 0.8f;
  std::srand(3);
  grid.Drop();
  grid.Drop();
  for (int step = 0; step < 40; ++step) {
    grid.Step();
    double sum = 0.0;
    for (const DS_WaterCell& c : grid.Cells()) sum += c.height;
    ASSERT_NEAR(sum, 0.0, 1e-3) << "after step " << step;
  }
}

TEST(WaterGridStep, ADampingOfOneOrMoreStaysFinite) {
  for (float damping : {1.0f, 1.5f, 40.0f, std::nanf("")}) {
    SCOPED_TRACE(testing::Message() << "damping " << damping);
    DS_WaterGrid grid;
    grid.SetSize(30.0f, 30.0f, 1.0f, 0.125f);  // 16 x 16
    grid.m_Damping = damping;
    grid.m_DropStrength = 0.8f;
    std::srand(11);
    grid.Drop();
    for (int frame = 0; frame < 250; ++frame) grid.Simulate();
    for (const DS_WaterCell& c : grid.Cells()) {
      ASSERT_TRUE(std::isfinite(c.height));
      ASSERT_LT(std::abs(c.height), 10.0f);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Refraction table

TEST(WaterGridRefraction, TableEntriesAsWorkedOut) {
  DS_WaterGrid grid;
  EXPECT_EQ(grid.RefractionTable(), nullptr);
  grid.BuildRefractionTable();
  const DS_RefractionEntry* table = grid.RefractionTable();
  ASSERT_NE(table, nullptr);
  // The table is shared: a second grid points at the same one.
  DS_WaterGrid other;
  other.BuildRefractionTable();
  EXPECT_EQ(other.RefractionTable(), table);

  struct Case {
    unsigned i;
    float x;
    unsigned alpha;
  };
  // x = 1.333 cos(refraction) - i / 256; alpha = (255 - i)^3 / 65536, truncated.
  const Case cases[] = {
      {0, 0.881413f, 253}, {100, 0.573469f, 56}, {128, 0.513355f, 31},
      {214, 0.378838f, 1}, {215, 0.377623f, 0},  {255, 0.333978f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.i);
    EXPECT_NEAR(table[c.i].x, c.x, 2e-6f);
    EXPECT_NEAR(table[c.i].y, -0.750188f, 1e-6f);  // -1 / 1.333 for every entry
    EXPECT_EQ(table[c.i].colour, c.alpha << 24) << "red, green and blue stay 0";
  }
}

TEST(WaterGridRefraction, IndexIsClampedAndNaNReadsEntryZero) {
  const DS_RefractionEntry* table = DS_WaterGrid::SharedRefractionTable();
  struct Case {
    float k;
    unsigned entry;
  };
  const Case cases[] = {{-3.0f, 0}, {-1000.0f, 0}, {0.4f, 0}, {99.6f, 100}, {254.4f, 254},
                        {255.0f, 255}, {300.0f, 255}, {std::nanf(""), 0}, {INFINITY, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k = " << c.k);
    EXPECT_EQ(&DS_WaterGrid::RefractionEntry(c.k), &table[c.entry]);
  }
}

// ---------------------------------------------------------------------------------------
// Vertices

TEST(WaterGridVertices, FlatSurfaceNormalsUpAndCornerRefraction) {
  std::unique_ptr<DS_WaterGrid> holder;
  DS_WaterGrid& grid = *SmallGrid(holder);  // 4 x 4 over 30 x 30: x, z = -15, -5, 5, 15
  grid.BuildRefractionTable();
  grid.ComputeVertices(D3DXVECTOR3(0.0f, 120.0f, 0.0f));
  const std::vector<DS_WaterVertex>& v = grid.Vertices();
  ASSERT_EQ(v.size(), 16u);
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, -15.0f + 10.0f * float(i % 4));
    EXPECT_FLOAT_EQ(v[i].z, -15.0f + 10.0f * float(i / 4));
    EXPECT_EQ(v[i].y, 0.0f);
    EXPECT_EQ(v[i].nx, 0.0f);
    EXPECT_EQ(v[i].ny, 1.0f);
    EXPECT_EQ(v[i].nz, 0.0f);
  }
  // Corner (-15, 0, -15): e = (15, 120, 15) / 121.8606, k = 251.107 -> entry 251 (x =
  // 0.337942); R = -0.750188 (e + 0.337942 n) = (-0.092342, -0.992244, -0.092342); the
  // sphere gives t = (59.5464 - 45.2303) / 2 x 0.2 = 1.431607; u = 0.99 (-15 - 0.132198) /
  // 30 + 0.5 = 0.000637.
  EXPECT_NEAR(v[0].u, 0.000637f, 2e-6f);
  EXPECT_NEAR(v[0].v, 0.000637f, 2e-6f);
  EXPECT_EQ(v[0].diffuse, 0u);  // (255 - 251)^3 = 64: alpha 0
  // The opposite corner mirrors it.
  EXPECT_NEAR(v[15].u, 0.999363f, 2e-6f);
  EXPECT_NEAR(v[15].v, 0.999363f, 2e-6f);
}

TEST(WaterGridVertices, WithoutDepthTheTextureSpansTheSurfaceExactly) {
  DS_WaterGrid grid;
  grid.SetSize(48.0f, 30.0f, 1.0f, 1.0f);
  grid.m_Depth = 0.0f;
  grid.m_DropStrength = 0.8f;
  std::srand(5);
  grid.Drop();
  grid.Simulate();
  grid.ComputeVertices(D3DXVECTOR3(0.0f, 120.0f, 0.0f));
  const unsigned C = grid.Columns(), R = grid.Rows();
  const std::vector<DS_WaterVertex>& v = grid.Vertices();
  for (unsigned r = 0; r < R; r += 7) {
    for (unsigned c = 0; c < C; c += 9) {
      const DS_WaterVertex& x = v[r * C + c];
      ASSERT_NEAR(x.u, float(c) / float(C - 1), 1e-5f);
      ASSERT_NEAR(x.v, float(r) / float(R - 1), 1e-5f);
    }
  }
  EXPECT_NEAR(v.back().u, 1.0f, 1e-5f);
}

TEST(WaterGridVertices, RayMissingTheSphereSamplesWhereItStands) {
  DS_WaterGrid grid;
  grid.SetSize(3000.0f, 30.0f, 1.0f, 1.0f);  // 128 x 4, corners at x = -1500 and 1500
  grid.ComputeVertices(D3DXVECTOR3(0.0f, 120.0f, 0.0f));
  // At (-1500, 0, -15) the refracted ray misses the sphere (b^2 - 4c < 0): no displacement,
  // u = 0.99 x (-1500 / 3000) + 0.5 = 0.005 and v = 0.99 x (-15 / 30) + 0.5 = 0.005.
  const DS_WaterVertex& corner = grid.Vertices()[0];
  EXPECT_NEAR(corner.u, 0.005f, 1e-6f);
  EXPECT_NEAR(corner.v, 0.005f, 1e-6f);
  for (const DS_WaterVertex& x : grid.Vertices()) {
    ASSERT_TRUE(std::isfinite(x.u) && std::isfinite(x.v));
  }
}

TEST(WaterGridVertices, NaNHeightReadsTableEntryZero) {
  std::unique_ptr<DS_WaterGrid> holder;
  DS_WaterGrid& grid = *SmallGrid(holder);
  grid.Cells()[5].height = std::nanf("");
  grid.ComputeVertices(D3DXVECTOR3(0.0f, 120.0f, 0.0f));
  EXPECT_EQ(grid.Vertices()[5].diffuse, 0xFD000000u);  // entry 0's alpha, 253
}

// ---------------------------------------------------------------------------------------
// Index strip

TEST(WaterGridStrip, Spiral4x4AsWorkedOut) {
  const uint16_t want[32] = {0, 4, 1, 5, 2, 6, 3, 7, 7, 6, 11, 10, 15, 14, 14, 10,
                             13, 9, 12, 8, 8, 9, 4, 5, 5, 9, 6, 10, 10, 9, 9, 5};
  uint16_t got[32];
  DS_WaterGrid::WriteSpiral(4, 4, got, 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(got[i], want[i]) << "index " << i;
}

TEST(WaterGridStrip, EvenSizesFillExactlyAndVisitEveryCell) {
  struct Case {
    unsigned rows, columns;
  };
  const Case cases[] = {{4, 6}, {6, 4}, {8, 8}, {72, 128}, {4, 16384}, {384, 170}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    const unsigned count = 2 * c.rows * c.columns;
    std::vector<uint16_t> strip(count + 8, 0xBEEF);
    DS_WaterGrid::WriteSpiral(c.rows, c.columns, strip.data(), count);
    std::set<unsigned> seen;
    for (unsigned i = 0; i < count; ++i) {
      ASSERT_LT(strip[i], c.rows * c.columns);
      seen.insert(strip[i]);
    }
    EXPECT_EQ(seen.size(), size_t(c.rows) * c.columns);
    for (unsigned i = count; i < count + 8; ++i) ASSERT_EQ(strip[i], 0xBEEF) << "written past the end";
  }
}

// An index buffer whose Lock fails or hands out memory, counting its references.
class FakeIndexBuffer : public IDirect3DIndexBuffer9 {
public:
  explicit FakeIndexBuffer(bool lockFails) : m_LockFails(lockFails) {}
  ULONG refs = 1;
  std::vector<uint16_t> memory;
  HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG WINAPI AddRef() override { return ++refs; }
  ULONG WINAPI Release() override { return --refs; }
  HRESULT WINAPI GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
  HRESULT WINAPI SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT WINAPI GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI FreePrivateData(REFGUID) override { return E_NOTIMPL; }
  DWORD WINAPI SetPriority(DWORD) override { return 0; }
  DWORD WINAPI GetPriority() override { return 0; }
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT WINAPI Lock(UINT, UINT size, void** data, DWORD) override {
    if (m_LockFails) return D3DERR_INVALIDCALL;
    memory.assign(size / 2, 0xBEEF);
    *data = memory.data();
    return D3D_OK;
  }
  HRESULT WINAPI Unlock() override { return D3D_OK; }
  HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC*) override { return E_NOTIMPL; }

private:
  bool m_LockFails;
};

TEST(WaterGridBuffers, AFailedIndexLockReleasesTheBuffer) {
  FakeIndexBuffer failing(true);
  ComRef<IDirect3DIndexBuffer9> slot;
  slot.Attach(&failing);
  EXPECT_EQ(DS_WaterGrid::FillIndexBuffer(slot, 4, 4), D3DERR_INVALIDCALL);
  EXPECT_FALSE(slot) << "an unfilled index buffer must not stay to be drawn";
  EXPECT_EQ(failing.refs, 0u);

  FakeIndexBuffer locking(false);
  slot.Attach(&locking);
  EXPECT_EQ(DS_WaterGrid::FillIndexBuffer(slot, 4, 4), D3D_OK);
  EXPECT_TRUE(slot);
  ASSERT_EQ(locking.memory.size(), 32u);
  EXPECT_EQ(locking.memory[8], 7u);
  EXPECT_EQ(locking.memory[31], 5u);
  slot.Reset();
  EXPECT_EQ(locking.refs, 0u);
}

TEST(WaterGridBuffers, NoBuffersNothingLockedOrDrawn) {
  g_Device = nullptr;
  std::unique_ptr<DS_WaterGrid> holder;
  DS_WaterGrid& grid = *SmallGrid(holder);
  EXPECT_EQ(grid.Update(D3DXVECTOR3(0.0f, 120.0f, 0.0f)), D3DERR_INVALIDCALL);
  EXPECT_EQ(grid.Draw(), D3DERR_INVALIDCALL);
  // A grid never sized has no cells: a drop and a frame touch nothing.
  DS_WaterGrid fresh;
  fresh.Drop();
  EXPECT_EQ(fresh.Update(D3DXVECTOR3(0.0f, 120.0f, 0.0f)), D3DERR_INVALIDCALL);
  EXPECT_TRUE(fresh.Cells().empty());
}

// ---------------------------------------------------------------------------------------
// The layer

class WaterRingLayerTest : public testing::Test {
protected:
  void SetUp() override {
    g_Device = nullptr;
    g_StageView = new DS_StageView();
  }
  void TearDown() override {
    delete g_StageView;
    g_StageView = nullptr;
  }
};

// Gives the test the picture's size, which the layer otherwise takes from its link.
class SizedWaterRing : public DS_WaterRingLight {
public:
  void SetPictureSize(UINT w, UINT h) { m_Picture.Assign(nullptr, w, h); }
};

TEST_F(WaterRingLayerTest, DampingFromStored) {
  struct Case {
    unsigned stored;
    float damping;
  };
  const Case cases[] = {{0, 0.9f}, {25, 0.945f}, {49, 0.9882f}, {50, 0.99f}, {75, 0.9945f}, {100, 0.999f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(DS_WaterRingLight::DampingFromStored(c.stored), c.damping, 1e-6f) << "stored " << c.stored;
  }
}

TEST_F(WaterRingLayerTest, DefaultsAndRecordVersions) {
  DS_WaterRingLight defaults;
  EXPECT_EQ(defaults.renderMode.Get(), 0);
  EXPECT_NEAR(defaults.dropRate.Derived(), 0.5f, 1e-6f);
  EXPECT_NEAR(defaults.specularLevel.Derived(), 0.9f, 1e-6f);
  EXPECT_NEAR(defaults.specularPower.Derived(), 40.0f, 1e-5f);
  EXPECT_FALSE(defaults.NeedsSceneTexture());

  struct Case {
    tw_test::Fixture fixture;
    bool current;
    int mode;
    unsigned ripple, stretch, density, strength, damping, depth;
    float rate, level, power;
  };
  const Case cases[] = {
      {TW_FIXTURE(WaterRingV2), true, 1, 25, 10, 30, 100, 0, 40, 2.0f, 0.7f, 28.0f},
      {TW_FIXTURE(WaterRingV1), false, 1, 0, 0, 0, 50, 50, 20, 0.5f, 0.9f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture.name);
    ResourceBuffer source(c.fixture.data, c.fixture.size);
    DS_IOF_R<ResourceBuffer> archive(&source);
    std::unique_ptr<DS_2D_Light> read(ReadLightObject(archive));
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(archive.Failed());
    EXPECT_EQ(archive.RemainingBytes(), 0u);
    auto* layer = dynamic_cast<DS_WaterRingLight*>(read.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->renderMode.Get(), c.mode);
    EXPECT_TRUE(layer->NeedsSceneTexture());
    EXPECT_EQ(layer->rippleSpeed.Get(), c.ripple);
    EXPECT_EQ(layer->rowStretch.Get(), c.stretch);
    EXPECT_EQ(layer->gridDensity.Get(), c.density);
    EXPECT_EQ(layer->dropStrength.Get(), c.strength);
    EXPECT_EQ(layer->damping.Get(), c.damping);
    EXPECT_EQ(layer->refractionDepth.Get(), c.depth);
    EXPECT_NEAR(layer->dropRate.Derived(), c.rate, 1e-5f);
    EXPECT_NEAR(layer->specularLevel.Derived(), c.level, 1e-6f);
    EXPECT_NEAR(layer->specularPower.Derived(), c.power, 1e-4f);
    // The base part follows.
    EXPECT_EQ(layer->PictureLink().Path(), L"pictures\\coast.png");
    EXPECT_EQ(layer->PictureLink().Stamp(), 41);
    EXPECT_EQ(layer->Camera().zoom.Get(), 130u);
    if (c.current) {
      DS_IOF_W w;
      layer->Write(w);
      EXPECT_EQ(w.Bytes(), tw_test::Bytes(c.fixture));
    }
  }
}

// rand() after srand(1): 41, 18467, 6334, 26500, ... A drop takes two.
int NextRandAfter(int draws) {
  tw_test::CrtRand model{1};
  model.Skip(draws);
  return model.Next();
}

TEST_F(WaterRingLayerTest, DropTiming) {
  DS_WaterRingLight layer;
  layer.Grid().SetSize(30.0f, 30.0f, 1.0f, 0.01f);
  struct Frame {
    float time;
    bool drop;
    float lastDrop;
  };
  // The default rate, 0.5 per second: a drop more than 2 s after the previous one.
  const Frame frames[] = {
      {1.9f, false, 0.0f}, {2.1f, true, 2.1f},  {3.0f, false, 2.1f}, {4.2f, true, 4.2f},
      {4.3f, false, 4.2f},
      // Backwards (a restarted slide): the last drop time follows, and the next drop falls
      // 2 s after the new time.
      {1.0f, false, 1.0f}, {2.9f, false, 1.0f}, {3.1f, true, 3.1f},
      // A long pause lets only one drop fall.
      {50.0f, true, 50.0f}, {50.5f, false, 50.0f},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << "t = " << f.time);
    std::srand(1);
    layer.UpdateFrame(f.time);
    EXPECT_EQ(std::rand(), NextRandAfter(f.drop ? 2 : 0));
    EXPECT_FLOAT_EQ(layer.LastDropTime(), f.lastDrop);
  }
  // A rate of 0: no drop, however long the wait.
  layer.dropRate.Set(0);
  for (float t : {100.0f, 1000.0f, 1.0e6f}) {
    std::srand(1);
    layer.UpdateFrame(t);
    EXPECT_EQ(std::rand(), NextRandAfter(0)) << "t = " << t;
  }
}

TEST_F(WaterRingLayerTest, ProjectionFitsTheSurfaceIntoTheTarget) {
  struct Case {
    const char* name;
    UINT pictureW, pictureH, w, h;
    float f, e;
  };
  const Case cases[] = {
      // The picture's own proportions: both branches give f = 15 / a, e = 15.
      {"own proportions", 160, 100, 320, 200, 24.0f, 15.0f},
      {"wider target", 160, 100, 400, 200, 30.0f, 15.0f},
      {"square target", 160, 100, 200, 200, 24.0f, 24.0f},
      {"tall picture", 100, 200, 320, 200, 24.0f, 15.0f},
      // No picture: the aspect stays 1 instead of dividing by zero.
      {"0 x 0 picture", 0, 0, 320, 200, 24.0f, 15.0f},
      {"no height", 160, 0, 320, 200, 24.0f, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizedWaterRing layer;
    layer.SetPictureSize(c.pictureW, c.pictureH);
    layer.Resize(c.w, c.h);
    const D3DXMATRIX& p = layer.ProjectionMatrix();
    EXPECT_NEAR(p._11, 1.0f / c.f, 1e-6f);
    EXPECT_NEAR(p._22, 1.0f / c.e, 1e-6f);
    // The surface lies about 120 units behind the eye: inside the depth range.
    D3DXVECTOR4 out;
    const D3DXVECTOR4 surface(0.0f, 0.0f, -120.0f, 1.0f);
    D3DXVec4Transform(&out, &surface, &p);
    EXPECT_GT(out.z / out.w, 0.0f);
    EXPECT_LT(out.z / out.w, 1.0f);
  }
  // A side of 0 is stored and changes nothing else.
  SizedWaterRing layer;
  layer.SetPictureSize(160, 100);
  layer.Resize(320, 200);
  const D3DXMATRIX before = layer.ProjectionMatrix();
  layer.Resize(0, 200);
  EXPECT_EQ(layer.RenderWidth(), 0u);
  EXPECT_EQ(layer.RenderHeight(), 200u);
  EXPECT_EQ(layer.ProjectionMatrix(), before);
}

TEST_F(WaterRingLayerTest, GridSizeFollowsThePicture) {
  struct Case {
    const char* name;
    UINT w, h;
    unsigned stretch, density;
    unsigned columns, rows;
    float width;
  };
  const Case cases[] = {
      {"16:9", 1920, 1080, 0, 0, 128, 72, 30.0f / 0.5625f},
      {"0 x 0 picture", 0, 0, 0, 0, 128, 128, 30.0f},
      {"density 100 square", 100, 100, 0, 100, 256, 256, 30.0f},
      {"stretch 50, density 100 square", 100, 100, 50, 100, 170, 384, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizedWaterRing layer;
    layer.SetPictureSize(c.w, c.h);
    layer.rowStretch.Store(c.stretch);
    layer.gridDensity.Store(c.density);
    std::srand(1);
    layer.ResizeGrid();
    EXPECT_EQ(layer.Grid().Columns(), c.columns);
    EXPECT_EQ(layer.Grid().Rows(), c.rows);
    EXPECT_FLOAT_EQ(layer.Grid().Width(), c.width);
    EXPECT_FLOAT_EQ(layer.Grid().Height(), 30.0f);
    EXPECT_EQ(std::rand(), NextRandAfter(2)) << "one drop comes with the resize";
  }
}

TEST_F(WaterRingLayerTest, OffscreenPassInRenderMode0SwitchesTheViewModeAndReprojects) {
  SizedWaterRing layer;
  layer.SetPictureSize(160, 100);
  layer.Resize(400, 200);
  layer.SetViewMode(2);
  // The pass begins in view mode 0 and is resolved in view mode 1, the surface projected
  // again each time (the same fit here: f = 30, e = 15).
  layer.BeginOffscreen();
  EXPECT_EQ(layer.ViewMode(), 0);
  EXPECT_NEAR(layer.ProjectionMatrix()._11, 1.0f / 30.0f, 1e-6f);
  layer.ResolveOffscreen(false);
  EXPECT_EQ(layer.ViewMode(), 1);
  EXPECT_NEAR(layer.ProjectionMatrix()._22, 1.0f / 15.0f, 1e-6f);
  // Render mode 1 keeps the stage's mode: the layer composites the pass itself.
  layer.renderMode.Store(1);
  layer.SetViewMode(2);
  layer.BeginOffscreen();
  EXPECT_EQ(layer.ViewMode(), 2);
  layer.ResolveOffscreen(false);
  EXPECT_EQ(layer.ViewMode(), 2);
}

TEST_F(WaterRingLayerTest, BoundsAreThePicture) {
  SizedWaterRing layer;
  layer.SetPictureSize(640, 360);
  DS_BoundsList bounds;
  EXPECT_TRUE(layer.CollectBounds(bounds));
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds.front().width, 640.0f);
  EXPECT_EQ(bounds.front().height, 360.0f);
}

}  // namespace
