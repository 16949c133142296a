#pragma once
// The water surface of the water ring layer: a grid of cells in the x-z plane, each with a
// height and a vertical velocity. Drops start rings that spread, lose energy and reflect
// from the held border; every frame the grid takes four simulation steps and rewrites its
// vertices, whose texture coordinates follow the eye ray refracted into the water. The
// simulation and the vertex computation are plain code over plain arrays and need no
// device; only the buffers, their upload and the draw touch g_Device.
#include "platform/ComPtr.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <cstdint>
#include <vector>

// XYZ|NORMAL|DIFFUSE|TEX1, 36 bytes.
struct DS_WaterVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u, v;
  static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
};
static_assert(sizeof(DS_WaterVertex) == 36, "the grid's vertex is 36 bytes");

// One entry of the refraction table, indexed by k ~ 255 x cos(angle of incidence): the
// factors of the refracted direction y x (e + x x n), and the grazing-angle alpha.
struct DS_RefractionEntry {
  float x, y;
  D3DCOLOR colour;
};

struct DS_WaterCell {
  float height;
  float velocity;
};

class DS_WaterGrid {
public:
  // Every vertex index must fit 16 bits, so that one buffer and one strip draw the grid.
  static constexpr unsigned kMaxCells = 65536;
  // Drops need interior cells, and the strip and the normals need two rows and columns on
  // each side of them.
  static constexpr unsigned kMinSide = 4;
  static constexpr unsigned kStepsPerFrame = 4;
  // A damping of 1 or more lets the waves grow without bound (to infinity, then NaN).
  static constexpr float kMaxDamping = 0.9999f;

  struct Size {
    unsigned columns, rows;
  };

  DS_WaterGrid() = default;
  DS_WaterGrid(const DS_WaterGrid&) = delete;
  DS_WaterGrid& operator=(const DS_WaterGrid&) = delete;
  ~DS_WaterGrid();

  // Points the grid at the shared table, filling it on first use.
  void BuildRefractionTable();
  static const DS_RefractionEntry* SharedRefractionTable();
  // The table entry for k, clamped to 0..255 (NaN reads entry 0).
  static const DS_RefractionEntry& RefractionEntry(float k);

  // The grid's columns and rows for a W x H surface, row factor c and density d: both even,
  // at least 4, and a product of at most 65,536.
  static Size ComputeSize(float width, float height, float rowFactor, float density);
  // New size, cleared cells, new buffers. Returns the buffers' result.
  HRESULT SetSize(float width, float height, float rowFactor, float density);
  // Creates and fills the index buffer, and creates the vertex buffer, where absent.
  HRESULT CreateBuffers();
  void ReleaseBuffers();
  // Writes the strip into a locked index buffer and unlocks it. A failed lock releases the
  // buffer: a buffer kept unfilled would draw garbage indices.
  static HRESULT FillIndexBuffer(ComRef<IDirect3DIndexBuffer9>& buffer, unsigned rows, unsigned columns);
  // The strip that spirals ring by ring from the border to the centre, count indices;
  // indices that are not below rows x columns are 0.
  static void WriteSpiral(unsigned rows, unsigned columns, uint16_t* out, unsigned count);

  // One drop at a random interior cell (two rand() calls: column, then row).
  void Drop();
  // One simulation step, and the four of a frame.
  void Step();
  void Simulate();
  // The vertices for the eye position into Vertices().
  void ComputeVertices(const D3DXVECTOR3& eye);
  // Four steps, the vertices, and their upload. Returns the failing Lock's result, or
  // D3DERR_INVALIDCALL without a vertex buffer.
  HRESULT Update(const D3DXVECTOR3& eye);
  // The vertices of the surface as it stands, into the vertex buffer (no step).
  HRESULT WriteVertices(const D3DXVECTOR3& eye);
  // One indexed strip. Returns the first failing call's result.
  HRESULT Draw();

  // The tuning fields, written directly by the owner.
  float m_VelocityFactor = 1.0f;
  float m_DropStrength = 0.5f;
  float m_Damping = 0.99f;
  float m_Depth = 0.2f;

  float Width() const { return m_Width; }
  float Height() const { return m_Height; }
  unsigned Columns() const { return m_Columns; }
  unsigned Rows() const { return m_Rows; }
  unsigned CellCount() const { return m_CellCount; }
  unsigned VertexCount() const { return m_VertexCount; }
  unsigned IndexCount() const { return m_IndexCount; }
  float Mean() const { return m_Mean; }
  std::vector<DS_WaterCell>& Cells() { return m_Cells; }
  const std::vector<DS_WaterVertex>& Vertices() const { return m_Vertices; }
  const DS_RefractionEntry* RefractionTable() const { return m_RefractionTable; }
  IDirect3DVertexBuffer9* VertexBuffer() const { return m_VertexBuffer; }
  IDirect3DIndexBuffer9* IndexBuffer() const { return m_IndexBuffer; }

private:
  DS_WaterCell& At(unsigned row, unsigned column) { return m_Cells[size_t(row) * m_Columns + column]; }
  float HeightAt(unsigned row, unsigned column) const { return m_Cells[size_t(row) * m_Columns + column].height; }

  float m_Width = 0.0f;
  float m_Height = 0.0f;
  float m_InverseWidth = 1.0f;
  float m_InverseHeight = 1.0f;
  float m_Mean = 0.0f;
  unsigned m_IndexCount = 0;
  unsigned m_VertexCount = 0;
  std::vector<DS_WaterCell> m_Cells;
  const DS_RefractionEntry* m_RefractionTable = nullptr;
  unsigned m_Columns = 4;
  unsigned m_Rows = 4;
  unsigned m_CellCount = 16;
  ComRef<IDirect3DIndexBuffer9> m_IndexBuffer;
  ComRef<IDirect3DVertexBuffer9> m_VertexBuffer;
  std::vector<DS_WaterVertex> m_Vertices;
};
