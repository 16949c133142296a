#pragma once
// Sprite geometry: the sprite batch that keeps one record (SpriteState.h) per sprite and
// writes their quads (four XYZ|DIFFUSE|TEX1 vertices each) into one managed
// vertex buffer, and the batch with an animated texture set.
//
// The simulation works on the plain array of records; WriteVertices is plain code over
// a vertex array (tests and benchmarks call it without a device); FillVertices is the
// thin step that locks the buffer once and calls it.

#include "core/params/MediaParam.h"
#include "core/render/QuadList.h"
#include "core/render/SimpleMesh.h"
#include "core/render/TextureSet.h"
#include "core/render/Vertex.h"
#include "objects/DS_ViewObjCtrl.h"
#include "objects/sprites/SpriteState.h"

#include <d3dx9math.h>

#include <cmath>
#include <vector>

class DS_BaseSpriteProp;

// How many sprites, from the first, a frame draws when it draws each `passes` times: those
// within the quad lists' fill budget (FillBudget, kMaxFillPictures pictures), a budget of
// their own.
UINT SpritesWithinFillBudget(const DS_SpriteState* sprites, UINT count, float pictureArea, float passes = 1.0f);

// The sprite batch of one sprite system.
class ParticleGeomArray : public DS_IndexedMesh<DX_V::PCT> {
public:
  ParticleGeomArray();
  ParticleGeomArray(const ParticleGeomArray&) = delete;
  ParticleGeomArray& operator=(const ParticleGeomArray&) = delete;
  // The count listener goes first, while the description it listens to still exists.
  ~ParticleGeomArray() override;

  // Listens to the description's sprite count and builds the sprites for its value now.
  void BindCount(MediaParamT<unsigned>& count);
  // Detaches the count listener (runtime objects call it before deleting the description).
  void UnbindCount() { m_CountBinder.Clear(); }
  // A count of 0 changes nothing. Otherwise the buffers are made for the count (capped
  // at kMaxQuadsPerBuffer) and records are added up to it; records are never removed.
  void OnCountChanged(unsigned count);
  // Timing, animation clock, then every record's UpdateSprite, in order.
  void Update(double t) {
    UpdateClocks(t);
    UpdateSprites();
  }
  // The description's timing and animation clock.
  void UpdateClocks(double t);
  // Every record's UpdateSprite, in order.
  void UpdateSprites();
  // Locks the buffer once and writes the first count sprites. Nothing without a buffer,
  // or when the buffer does not hold the description's (capped) count.
  void FillVertices(DS_BaseSpriteProp& d);
  // The vertices of the first `count` sprites into out (4 x count vertices).
  void WriteVertices(DS_BaseSpriteProp& d, DX_V::PCT* out, UINT count);
  // UpdateSprites, then FillVertices(d); a system that updates in blocks has each block's
  // quads written while its records are still in the cache.
  void UpdateSpritesAndFillVertices(DS_BaseSpriteProp& d);
  // Update(t), then WriteVertices(d, out, count), in one pass where the system allows.
  void UpdateAndWriteVertices(double t, DS_BaseSpriteProp& d, DX_V::PCT* out, UINT count);
  static void SetSpriteTexCoords(DX_V::PCT* quad, const float u[2], const float v[2]);
  // Sprites the buffers hold (vertex count / 4).
  UINT BufferSprites() const { return vertexCount / 4; }
  // The sprites a draw of the whole batch takes: those the buffers hold and the records
  // describe, no more than the frame's fill budget lets through when the object draws
  // them `passes` times a frame.
  UINT DrawableSprites(float passes = 1.0f) const;

  DS_BaseSpriteProp* m_Description = nullptr;  // not owned
  std::vector<DS_SpriteState> m_Sprites;       // in creation order
  DS_ParamBinder m_CountBinder;
  double m_StripSwitchTime = 0.0;
  unsigned m_StripFrame = 0;
  // Fills that reached the current buffers (0 again when the buffers are remade), so an
  // object that refreshes only on texture frames still fills a still image once.
  unsigned m_FillCount = 0;

private:
  // The locked buffer and the count FillVertices writes; null when it writes nothing.
  DX_V::PCT* LockForFill(DS_BaseSpriteProp& d, UINT& count);
  // The system's update in blocks, each block's quads (of the first count records) written
  // as soon as the block is finished.
  void UpdateSpritesWritingVertices(DS_BaseSpriteProp& d, DX_V::PCT* out, UINT count);
};

// A sprite batch with an animated texture set.
template <class Base>
class AnimatedTexture : public Base {
public:
  AnimatedTexture() = default;
  // With at least one delay: when c - last switch >= the current frame's delay, steps to
  // the next frame (modulo the frames that have both a texture and a delay) and returns
  // true. It never rewinds.
  bool AdvanceFrame(double c) {
    const size_t frames = m_TextureSet.delays.size() < m_TextureSet.textures.size()
                              ? m_TextureSet.delays.size()
                              : m_TextureSet.textures.size();
    if (frames == 0) return false;
    if (m_CurrentFrame >= frames) m_CurrentFrame = 0;
    if (float(c - m_LastSwitch) >= m_TextureSet.delays[m_CurrentFrame]) {
      m_LastSwitch = c;
      m_CurrentFrame = unsigned((m_CurrentFrame + 1) % frames);
      return true;
    }
    return false;
  }
  // The current frame's texture (no reference added); null for an empty set.
  IDirect3DTexture9* CurrentFrameTexture() const {
    if (m_TextureSet.textures.empty()) return nullptr;
    const size_t i = m_CurrentFrame < m_TextureSet.textures.size() ? m_CurrentFrame : 0;
    return m_TextureSet.textures[i].Get();
  }

  DS_TextureSet m_TextureSet;
  unsigned m_CurrentFrame = 0;
  double m_LastSwitch = 0.0;
};
