/*
 * Every writer reaches a quad's four vertices through Quad, which maps a global index to its chunk
 * and slot and returns null past the count or past the chunk's array, so out-of-range writes are
 * dropped. Resize rebuilds all chunks from scratch and keeps only the old first chunk's texture.
 * Release drops the buffers and texture but keeps the arrays, and Draw skips any chunk that lacks
 * them.
 */
#include "layers/DS_QuadChunkList.h"

#include "core/render/D3DUtil.h"
#include "core/render/Device.h"
#include "core/render/QuadList.h"

#include <algorithm>
#include <cstring>

void DS_QuadChunkList::Resize(UINT quads) {
  quads = std::min(quads, kMaxQuads);
  ComRef<IDirect3DTexture9> texture = m_Chunks.empty() ? ComRef<IDirect3DTexture9>() : m_Chunks.front().texture;
  // A count that is an exact multiple of the chunk size fills its last chunk: no empty
  // chunk after it. An empty list keeps one empty chunk.
  const UINT chunks = std::max<UINT>(1, (quads + kQuadsPerChunk - 1) / kQuadsPerChunk);
  m_Chunks.clear();
  m_Chunks.resize(chunks);
  static const float kCornerUV[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (UINT k = 0; k < chunks; ++k) {
    DS_QuadChunk& chunk = m_Chunks[k];
    // The inner min stops the unsigned subtraction from wrapping. For 20000 quads, chunk 0 holds
    // 16383 and chunk 1 holds 20000 - 16383 = 3617.
    chunk.quads = std::min(quads - std::min(quads, kQuadsPerChunk * k), kQuadsPerChunk);
    chunk.vertices.assign(size_t(chunk.quads) * 4, DX_V::PCT{});
    for (size_t v = 0; v < chunk.vertices.size(); ++v) {
      // The corner coordinates follow SetQuad's corner order, so an untouched quad shows the whole
      // texture.
      chunk.vertices[v].u = kCornerUV[v % 4][0];
      chunk.vertices[v].v = kCornerUV[v % 4][1];
    }
    chunk.texture = texture;
    // Buffers are made only for a non-empty chunk when a device exists, and the initial vertices
    // are copied in straight away.
    if (chunk.quads > 0 && g_Device && CreateQuadListBuffers(chunk, chunk.quads)) {
      if (void* p = LockVertexBuffer(chunk.vertexBuffer)) {
        std::memcpy(p, chunk.vertices.data(), chunk.vertices.size() * sizeof(DX_V::PCT));
        chunk.vertexBuffer->Unlock();
      }
    }
  }
  m_Total = quads;
}

void DS_QuadChunkList::Lock() { m_Locked = true; }

void DS_QuadChunkList::Unlock() {
  m_Locked = false;
  for (DS_QuadChunk& chunk : m_Chunks) {
    // A buffer holding fewer vertices than the array is skipped, so the copy never writes past its
    // end.
    if (!chunk.vertexBuffer || chunk.vertices.empty() || chunk.vertexCount < chunk.vertices.size()) continue;
    void* p = nullptr;
    if (FAILED(chunk.vertexBuffer->Lock(0, 0, &p, 0)) || !p) continue;
    std::memcpy(p, chunk.vertices.data(), chunk.vertices.size() * sizeof(DX_V::PCT));
    chunk.vertexBuffer->Unlock();
  }
}

DX_V::PCT* DS_QuadChunkList::Quad(UINT i) {
  if (i >= m_Total) return nullptr;
  // Example: i = 20000 falls in chunk 1 at slot 3617.
  DS_QuadChunk& chunk = m_Chunks[i / kQuadsPerChunk];
  const size_t slot = i % kQuadsPerChunk;
  if (slot * 4 + 4 > chunk.vertices.size()) return nullptr;
  return &chunk.vertices[slot * 4];
}

const DX_V::PCT* DS_QuadChunkList::QuadVertices(UINT i) const {
  return const_cast<DS_QuadChunkList*>(this)->Quad(i);
}

void DS_QuadChunkList::SetQuad(UINT i, const D3DXVECTOR3& c, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  DX_V::PCT* v = Quad(i);
  if (!v) return;
  const D3DXVECTOR3 p[4] = {c - a + b, c - a - b, c + a + b, c + a - b};
  for (int k = 0; k < 4; ++k) {
    v[k].x = p[k].x;
    v[k].y = p[k].y;
    v[k].z = p[k].z;
  }
}

void DS_QuadChunkList::SetQuadColor(UINT i, D3DCOLOR color) {
  DX_V::PCT* v = Quad(i);
  if (!v) return;
  for (int k = 0; k < 4; ++k) v[k].color = color;
}

void DS_QuadChunkList::SetQuadUV(UINT i, float uLeft, float uRight, float vTop, float vBottom) {
  DX_V::PCT* v = Quad(i);
  if (!v) return;
  // The pairs follow the same corner order as SetQuad's positions: left-bottom, left-top,
  // right-bottom, right-top.
  const float uv[4][2] = {{uLeft, vBottom}, {uLeft, vTop}, {uRight, vBottom}, {uRight, vTop}};
  for (int k = 0; k < 4; ++k) {
    v[k].u = uv[k][0];
    v[k].v = uv[k][1];
  }
}

void DS_QuadChunkList::SetTexture(IDirect3DTexture9* texture) {
  for (DS_QuadChunk& chunk : m_Chunks) chunk.texture.Assign(texture);
}

void DS_QuadChunkList::Draw() const {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  for (const DS_QuadChunk& chunk : m_Chunks) {
    if (!chunk.texture || !chunk.vertexBuffer || !chunk.indexBuffer || chunk.indexedPrimitiveCount == 0) continue;
    d->SetTexture(0, chunk.texture);
    d->SetIndices(chunk.indexBuffer);
    // Fixed-function drawing with the PCT vertex format. No shader is bound.
    d->SetVertexShader(nullptr);
    d->SetFVF(DX_V::PCT::FVF);
    d->SetStreamSource(0, chunk.vertexBuffer, 0, UINT(sizeof(DX_V::PCT)));
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, chunk.vertexCount, 0, chunk.indexedPrimitiveCount);
  }
}

void DS_QuadChunkList::Release() {
  for (DS_QuadChunk& chunk : m_Chunks) {
    chunk.vertexBuffer.Reset();
    chunk.indexBuffer.Reset();
    chunk.vertexCount = 0;
    chunk.indexedPrimitiveCount = 0;
    chunk.texture.Reset();
  }
}
