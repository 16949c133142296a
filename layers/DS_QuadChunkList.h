#pragma once
// A list of textured quads in chunks of at most 16383 quads, so that every chunk is drawn
// with 16-bit indices. The vertices of each chunk are kept as a plain array that SetQuad,
// SetQuadColor and SetQuadUV write; Unlock copies every chunk into its vertex buffer under
// one lock. Without a device the arrays still work (the buffers are simply absent).
#include "core/render/SimpleMesh.h"
#include "core/render/Vertex.h"
#include "platform/ComPtr.h"

#include <d3d9.h>
#include <d3dx9math.h>

#include <vector>

// One chunk: its buffers (managed pool), its vertices as a plain array, and the texture.
struct DS_QuadChunk : DS_IndexedMesh<DX_V::PCT> {
  UINT quads = 0;
  std::vector<DX_V::PCT> vertices;
  ComRef<IDirect3DTexture9> texture;
};

class DS_QuadChunkList {
public:
  static constexpr UINT kQuadsPerChunk = 16383;
  // The most quads the list takes: the glyph grid's most cells, which it never exceeds.
  static constexpr UINT kMaxQuads = 1u << 18;

  DS_QuadChunkList() : m_Chunks(1) {}

  // Room for `quads` quads (capped): as many chunks as the count needs and at least one,
  // the vertices zeroed with the corner texture coordinates, buffers made when there is a
  // device. The texture of the first chunk passes to every chunk.
  void Resize(UINT quads);
  // Opens the chunks for writing (the arrays are always open); Unlock copies them into
  // the vertex buffers.
  void Lock();
  void Unlock();
  // Quad i with centre c and half axes a (along its x) and b (along its y):
  // c - a + b, c - a - b, c + a + b, c + a - b.
  void SetQuad(UINT i, const D3DXVECTOR3& c, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
  void SetQuadColor(UINT i, D3DCOLOR color);
  // u from uLeft to uRight, v from vTop to vBottom.
  void SetQuadUV(UINT i, float uLeft, float uRight, float vTop, float vBottom);
  void SetTexture(IDirect3DTexture9* texture);
  // Every chunk with buffers and a texture; a list without a texture draws nothing.
  void Draw() const;
  // Gives every buffer and the texture up (the arrays stay).
  void Release();

  UINT QuadCount() const { return m_Total; }
  const std::vector<DS_QuadChunk>& Chunks() const { return m_Chunks; }
  // The four vertices of quad i (null past the count).
  const DX_V::PCT* QuadVertices(UINT i) const;

private:
  DX_V::PCT* Quad(UINT i);

  UINT m_Total = 0;
  std::vector<DS_QuadChunk> m_Chunks;
  bool m_Locked = false;
};
