/*
 * Simulates and draws a water surface as a grid of cells that each carry a height and a vertical
 * velocity. SetSize picks an even grid size, clears the cells and creates two buffers: a 16-bit
 * index buffer holding one triangle strip that spirals from the border inward, and a dynamic
 * vertex buffer. Drop pushes down the velocity of a random interior 3 by 3 patch. Update runs the
 * frame's Step passes, then ComputeVertices and the upload, and Draw issues the strip through the
 * fixed-function pipeline. Texture coordinates come from the eye ray bent through a refraction
 * table that every grid shares and that is filled on first use.
 */
#include "layers/DS_WaterGrid.h"

#include "core/render/Device.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kRefractiveIndex = 1.333f;
// The four diagonal and four edge weights sum to 4 × 0.0833 + 4 × 0.1667 = 1, so a flat
// neighbourhood gives Step an average equal to the cell's own height.
constexpr float kDiagonalWeight = 0.083333336f;
constexpr float kEdgeWeight = 0.16666667f;
// The sphere the refracted ray is traced to: radius 35 about (0, 20, 0).
constexpr float kSphereCentreY = 20.0f;
constexpr float kSphereRadiusSquared = 1225.0f;

// FillRefractionTable fills this once, and every grid then shares it through
// SharedRefractionTable; the flag below is the only guard.
std::array<DS_RefractionEntry, 256> g_RefractionTable;
bool g_RefractionTableFilled = false;

inline float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  const float length = std::sqrt(Dot(v, v));
  // A zero or NaN length returns the vector unchanged instead of dividing by it.
  if (!(length > 0.0f)) return v;
  return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

void FillRefractionTable() {
  for (unsigned i = 0; i < 256; ++i) {
    // a runs from 0 to 255/256 and never reaches 1, so b, the sine of incidence, stays above 0 and
    // the divisions below are defined.
    const double a = double(i) / 256.0;  // cosine of the angle of incidence
    const double b = std::sin(std::acos(a));
    const double c = b / double(kRefractiveIndex);  // sine of the angle of refraction
    const double d = std::cos(std::asin(c));
    DS_RefractionEntry& e = g_RefractionTable[i];
    e.x = float((b / c) * d - a);
    // Since c is b divided by the index, y is -1/1.333, about -0.75, for every entry; only x
    // changes with the angle.
    e.y = float(-c / b);
    // The colour's top byte is bits 16 to 23 of the cube. For i = 0 the cube is 255³ = 0xFD02FF,
    // which gives an alpha of 0xFD; for i = 255 the colour is 0.
    const uint32_t cube = (255u - i) * (255u - i) * (255u - i);
    e.colour = (cube & 0xFFFF0000u) << 8;
  }
  g_RefractionTableFilled = true;
}

// Even, and at least the smallest side.
unsigned EvenSide(double n, unsigned largest) {
  if (!(n >= double(DS_WaterGrid::kMinSide))) return DS_WaterGrid::kMinSide;  // NaN too
  // Clamping before the cast keeps a huge n from overflowing unsigned. Clearing the low bit then
  // makes the side even, so 127 becomes 126, and the even minimum of 4 survives it.
  if (n > double(largest)) n = double(largest);
  return unsigned(n) & ~1u;
}

}  // namespace

DS_WaterGrid::~DS_WaterGrid() {
  m_Cells.clear();
  m_VertexBuffer.Reset();
  m_IndexBuffer.Reset();
}

// ---------------------------------------------------------------------------------------
// Refraction table

const DS_RefractionEntry* DS_WaterGrid::SharedRefractionTable() {
  if (!g_RefractionTableFilled) FillRefractionTable();
  return g_RefractionTable.data();
}

void DS_WaterGrid::BuildRefractionTable() {
  // A grid that already points at the table keeps it.
  if (m_RefractionTable) return;
  m_RefractionTable = SharedRefractionTable();
}

const DS_RefractionEntry& DS_WaterGrid::RefractionEntry(float k) {
  const DS_RefractionEntry* table = SharedRefractionTable();
  // Below 0 reads entry 0; a NaN (a surface gone to NaN) too. Unit vectors keep k at most
  // 255, but rounding may not.
  if (!(k > 0.0f)) return table[0];
  // Infinity also reads entry 255.
  if (k >= 255.0f) return table[255];
  return table[unsigned(std::nearbyint(k))];
}

// ---------------------------------------------------------------------------------------
// Size and buffers

DS_WaterGrid::Size DS_WaterGrid::ComputeSize(float width, float height, float rowFactor, float density) {
  // At least 4 rows, so no side may be above 65,536 / 4.
  const unsigned largest = kMaxCells / kMinSide;
  // A density of 1 gives 128 columns. A 16 by 9 surface with a row factor of 1 then gets trunc(128
  // × 0.5625) = 72 rows, or 9,216 cells.
  const float n = std::trunc(density * 128.0f);
  Size s;
  s.columns = EvenSide(n, largest);
  s.rows = EvenSide(std::trunc(n * (height / width) * rowFactor), largest);
  // Both sides are at most 16,384, so the product cannot wrap. When it is over 65,536 the columns
  // shrink to fit: 16,384 rows leave 4 columns.
  if (s.columns * s.rows > kMaxCells) s.columns = (kMaxCells / s.rows) & ~1u;
  return s;
}

HRESULT DS_WaterGrid::SetSize(float width, float height, float rowFactor, float density) {
  const Size s = ComputeSize(width, height, rowFactor, density);
  m_Columns = s.columns;
  m_Rows = s.rows;
  m_CellCount = s.columns * s.rows;
  m_Width = width;
  m_Height = height;
  m_VertexCount = m_CellCount;
  // Two indices per cell, because WriteSpiral emits one pair for each cell it visits.
  m_IndexCount = 2 * m_CellCount;
  m_InverseWidth = 1.0f / width;
  m_InverseHeight = 1.0f / height;
  m_Cells.assign(m_CellCount, DS_WaterCell{0.0f, 0.0f});
  m_Vertices.assign(m_CellCount, DS_WaterVertex{});
  // CreateBuffers only creates buffers that are missing, so releasing them first makes it build
  // both at the new size.
  ReleaseBuffers();
  return CreateBuffers();
}

void DS_WaterGrid::ReleaseBuffers() {
  m_IndexBuffer.Reset();
  m_VertexBuffer.Reset();
}

void DS_WaterGrid::WriteSpiral(unsigned rows, unsigned columns, uint16_t* out, unsigned count) {
  unsigned written = 0;
  const unsigned cells = rows * columns;
  // Each pair is one strip step across the ring: a cell on the ring's outer edge, then its
  // neighbour one cell inward.
  auto pair = [&](unsigned r1, unsigned c1, unsigned r2, unsigned c2) {
    for (unsigned index : {r1 * columns + c1, r2 * columns + c2}) {
      if (written < count) out[written++] = uint16_t(index < cells ? index : 0);
    }
  };
  // On a 4 by 4 grid, ring 0 gives 8 + 6 + 6 + 4 = 24 indices and ring 1 gives 4 + 2 + 2 = 8.
  // Together that is exactly the 32 that count asks for.
  for (unsigned k = 0; written < count && 2 * k < columns && 2 * k < rows; ++k) {
    const unsigned w = columns - 2 * k, h = rows - 2 * k;
    for (unsigned c = k; c < k + w; ++c) pair(k, c, k + 1, c);
    if (h > 1) {
      for (unsigned r = k + 1; r < k + h; ++r) pair(r, k + w - 1, r, k + w - 2);
    }
    if (w > 1) {
      for (unsigned c = k + w - 1; c-- > k;) pair(k + h - 1, c, k + h - 2, c);
    }
    if (h > 2) {
      for (unsigned r = k + h - 1; --r > k;) pair(r, k, r, k + 1);
    }
  }
  // Odd sizes leave the centre short; the rest points at vertex 0.
  while (written < count) out[written++] = 0;
}

HRESULT DS_WaterGrid::FillIndexBuffer(ComRef<IDirect3DIndexBuffer9>& buffer, unsigned rows, unsigned columns) {
  if (!buffer) return D3DERR_INVALIDCALL;
  const unsigned count = 2 * rows * columns;
  void* p = nullptr;
  // The lock size is in bytes, two per 16-bit index.
  const HRESULT hr = buffer->Lock(0, count * 2, &p, 0);
  if (FAILED(hr) || !p) {
    buffer.Reset();
    return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
  }
  WriteSpiral(rows, columns, static_cast<uint16_t*>(p), count);
  buffer->Unlock();
  return D3D_OK;
}

HRESULT DS_WaterGrid::CreateBuffers() {
  if (!g_Device) return D3DERR_INVALIDCALL;
  // Each buffer is made only when absent, so a call after a partial failure creates just the
  // missing one. A failed fill leaves the index buffer reset, so the next call tries it again.
  if (!m_IndexBuffer) {
    HRESULT hr = g_Device->CreateIndexBuffer(m_IndexCount * 2, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                             m_IndexBuffer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) {
      m_IndexBuffer.Reset();
      return hr;
    }
    hr = FillIndexBuffer(m_IndexBuffer, m_Rows, m_Columns);
    if (FAILED(hr)) return hr;
  }
  if (!m_VertexBuffer) {
    const HRESULT hr = g_Device->CreateVertexBuffer(m_VertexCount * sizeof(DS_WaterVertex), D3DUSAGE_DYNAMIC,
                                                    DS_WaterVertex::FVF, D3DPOOL_DEFAULT,
                                                    m_VertexBuffer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) {
      m_VertexBuffer.Reset();
      return hr;
    }
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// Simulation

void DS_WaterGrid::Drop() {
  // Both draws come first: stored scenes rely on the order of rand() calls.
  const int columnDraw = std::rand();
  const int rowDraw = std::rand();
  if (m_Columns < 3 || m_Rows < 3 || m_Cells.size() != size_t(m_Columns) * m_Rows) return;
  // The modulo keeps the centre within 1..C-2 and 1..R-2, so the 3 by 3 patch around it stays
  // inside the grid.
  const unsigned column = unsigned(columnDraw) % (m_Columns - 2) + 1;
  const unsigned row = unsigned(rowDraw) % (m_Rows - 2) + 1;
  const float s = m_DropStrength;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const int ring = (dr != 0) + (dc != 0);  // 0 centre, 1 edge, 2 diagonal
      // The nine shares sum to 0.25 + 4 × 0.125 + 4 × 0.0625 = 1, so a drop takes exactly s off
      // the patch's total velocity.
      const float share = ring == 0 ? 0.25f : ring == 1 ? 0.125f : 0.0625f;
      At(unsigned(int(row) + dr), unsigned(int(column) + dc)).velocity -= s * share;
    }
  }
}

void DS_WaterGrid::Step() {
  const unsigned R = m_Rows, C = m_Columns;
  if (m_Cells.size() != size_t(R) * C || R < 3 || C < 3) return;
  // A negative or NaN damping becomes 0, and a damping at or above the limit becomes kMaxDamping.
  const float damping = (m_Damping >= 0.0f && m_Damping < kMaxDamping) ? m_Damping
                        : (m_Damping >= kMaxDamping ? kMaxDamping : 0.0f);
  float sum = 0.0f;
  // In place, row by row: a border cell is zeroed as it is reached, so the interior cells
  // after it read it as 0, and those before it read what the last step left there.
  for (unsigned r = 0; r < R; ++r) {
    for (unsigned c = 0; c < C; ++c) {
      DS_WaterCell& cell = At(r, c);
      float a = 0.0f;
      if (r == 0 || c == 0 || r == R - 1 || c == C - 1) {
        cell.height = 0.0f;
        cell.velocity = 0.0f;
      } else {
        const float diagonal = HeightAt(r - 1, c - 1) + HeightAt(r - 1, c + 1) + HeightAt(r + 1, c - 1) +
                               HeightAt(r + 1, c + 1);
        const float edge = HeightAt(r - 1, c) + HeightAt(r + 1, c) + HeightAt(r, c - 1) + HeightAt(r, c + 1);
        a = diagonal * kDiagonalWeight + edge * kEdgeWeight;
      }
      // A border cell reaches this line with a, height and velocity all 0, so its velocity stays
      // 0.
      cell.velocity = cell.velocity * damping + (a - cell.height) * 0.25f;
      sum += cell.velocity + cell.height;
    }
  }
  // The mean is taken over velocity plus height. With a velocity factor of 1, the heights after
  // the update therefore sum to 0. The border cells are left holding minus the mean until the next
  // step zeroes them.
  m_Mean = sum / float(m_CellCount);
  for (DS_WaterCell& cell : m_Cells) cell.height += cell.velocity * m_VelocityFactor - m_Mean;
}

void DS_WaterGrid::Simulate() {
  // Each step updates the whole grid in place.
  for (unsigned i = 0; i < kStepsPerFrame; ++i) Step();
}

// ---------------------------------------------------------------------------------------
// Vertices and drawing

void DS_WaterGrid::ComputeVertices(const D3DXVECTOR3& eye) {
  const unsigned R = m_Rows, C = m_Columns;
  if (m_Cells.size() != size_t(R) * C || R < 2 || C < 2) return;
  m_Vertices.resize(m_Cells.size());
  const DS_RefractionEntry* table = m_RefractionTable ? m_RefractionTable : SharedRefractionTable();
  // Vertex positions span -W/2..W/2 and -H/2..H/2, and the last row and column land on the far
  // edge.
  const float dx = m_Width / float(C - 1), dz = m_Height / float(R - 1);
  // This scales texture coordinates about the centre; the default depth of 0.2 gives 0.99.
  const float shrink = 1.0f - m_Depth * 0.05f;
  float z = -m_Height / 2.0f;
  for (unsigned r = 0; r < R; ++r, z += dz) {
    // Neighbour rows and columns wrap around, so a border vertex reads the opposite edge for its
    // normal.
    const unsigned rp = (r + R - 1) % R, rn = (r + 1) % R;
    float x = -m_Width / 2.0f;
    for (unsigned c = 0; c < C; ++c, x += dx) {
      const unsigned cp = (c + C - 1) % C, cn = (c + 1) % C;
      const float h = HeightAt(r, c);
      const float left = HeightAt(rp, cp) + HeightAt(r, cp) + HeightAt(rn, cp);
      const float right = HeightAt(rp, cn) + HeightAt(r, cn) + HeightAt(rn, cn);
      const float before = HeightAt(rp, cp) + HeightAt(rp, c) + HeightAt(rp, cn);
      const float after = HeightAt(rn, cp) + HeightAt(rn, c) + HeightAt(rn, cn);
      // The normal tilts away from the higher side. Its x and z are the left-minus-right and
      // before-minus-after differences of three-height sums, set against an up component of 1.
      const D3DXVECTOR3 n = Normalised(D3DXVECTOR3(left - right, 1.0f, before - after));
      const D3DXVECTOR3 e = Normalised(D3DXVECTOR3(eye.x - x, eye.y - h, eye.z - z));
      // k is 255 times the cosine between the unit eye direction and the normal, which is the
      // table's index.
      const float k = Dot(e, n) * 255.0f;
      // The common in-range case indexes the table directly. A value at or beyond either end, or a
      // NaN, goes through the clamping in RefractionEntry.
      const DS_RefractionEntry& T = (k > 0.0f && k < 255.0f) ? table[unsigned(std::nearbyint(k))]
                                                             : RefractionEntry(k);
      const D3DXVECTOR3 refracted(T.y * (e.x + T.x * n.x), T.y * (e.y + T.x * n.y), T.y * (e.z + T.x * n.z));
      const D3DXVECTOR3 p(x, h - kSphereCentreY, z);
      // With p the vertex relative to the sphere's centre, t below is the larger root of t² + b t
      // + c2 = 0, scaled by the depth.
      const float b = 2.0f * Dot(refracted, p);
      const float c2 = Dot(p, p) - kSphereRadiusSquared;
      const float discriminant = b * b - 4.0f * c2;
      // A ray that misses the sphere (a corner of a very wide surface) has no real
      // distance: it samples where it stands, without displacement.
      const float t = discriminant >= 0.0f ? (std::sqrt(discriminant) - b) / 2.0f * m_Depth : 0.0f;
      DS_WaterVertex& v = m_Vertices[size_t(r) * C + c];
      v.x = x;
      v.y = h;
      v.z = z;
      v.nx = n.x;
      v.ny = n.y;
      v.nz = n.z;
      v.diffuse = T.colour;
      // u maps x from -W/2..W/2 onto 0..1, shifted along the refracted ray. For example, x = W/2
      // with t = 0 and a shrink of 0.99 gives 0.995.
      v.u = shrink * ((x + t * refracted.x) * m_InverseWidth) + 0.5f;
      v.v = shrink * ((z + t * refracted.z) * m_InverseHeight) + 0.5f;
    }
  }
}

HRESULT DS_WaterGrid::Update(const D3DXVECTOR3& eye) {
  Simulate();
  return WriteVertices(eye);
}

HRESULT DS_WaterGrid::WriteVertices(const D3DXVECTOR3& eye) {
  // A buffer that was never made (a failed creation, a lost device) is not locked.
  if (!m_VertexBuffer) return D3DERR_INVALIDCALL;
  // The vertices are computed before the lock, so the buffer is held only for the copy.
  ComputeVertices(eye);
  void* p = nullptr;
  const UINT bytes = m_VertexCount * sizeof(DS_WaterVertex);
  const HRESULT hr = m_VertexBuffer->Lock(0, bytes, &p, 0);
  if (FAILED(hr)) return hr;
  if (!p) return D3DERR_INVALIDCALL;
  // If the vertex vector has another size, the locked buffer keeps its previous contents.
  if (m_Vertices.size() == m_VertexCount) std::memcpy(p, m_Vertices.data(), bytes);
  m_VertexBuffer->Unlock();
  return D3D_OK;
}

HRESULT DS_WaterGrid::Draw() {
  // A strip needs three indices for its first triangle; fewer would ask for a negative
  // (wrapped) primitive count.
  if (!g_Device || !m_VertexBuffer || !m_IndexBuffer || m_IndexCount < 3) return D3DERR_INVALIDCALL;
  IDirect3DDevice9* d = g_Device;
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetFVF(DS_WaterVertex::FVF);
  HRESULT hr = d->SetStreamSource(0, m_VertexBuffer, 0, sizeof(DS_WaterVertex));
  if (FAILED(hr)) return hr;
  hr = d->SetIndices(m_IndexBuffer);
  if (FAILED(hr)) return hr;
  // A strip of n indices makes n - 2 triangles, so the 32 indices of a 4 by 4 grid give 30.
  return d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, m_VertexCount, 0, m_IndexCount - 2);
}
