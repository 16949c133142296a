#pragma once
// The particle sprite written straight into a locked batch, for generators that fill tens
// of thousands a frame: what a batch shares (its slots, the colour, the sprite size and
// alpha factor) is worked out once, and each particle then costs a few inline stores.
#include "objects/particles/ParticleGenerator.h"

#include <algorithm>
#include <cmath>

// The alpha byte of ParticleColor from the colour's alpha already multiplied by the alpha
// factor, without its division by 255: ParticleColor takes trunc(scaled / 255 x 255 +
// 0.5), clamped to 0..255, and for every float (all 2^32 of them were tried) the rounded
// quotient times 255 rounds to the same byte as scaled itself does, although it is not
// always scaled again.
inline DWORD ParticleAlphaByte(float scaled) {
  // Not a number counts as nothing.
  if (!(scaled > 0.0f)) return 0u;
  if (scaled >= 255.0f) return 255u;
  return DWORD(scaled + 0.5f);
}

// Writes BuildParticleSprite's vertices, bounds and covered areas for one batch:
// FromCenter at the particle with width = height = channel 1 x size, colour ParticleColor
// with alpha factor channel 2 x alphaFactor. A batch that is not locked, or a slot beyond
// the reserved ones, is ignored.
class ParticleSpriteWriter {
public:
  ParticleSpriteWriter(DS_ParticlesObj& runtime, size_t batch, const MediaColor& color, float size, float alphaFactor)
      : m_Rgb(MediaColor::ColorToARGB(color.Get(), 0)), m_Alpha(float(color.Alpha())), m_Size(size),
        m_AlphaFactor(alphaFactor) {
    m_Vertices = runtime.QuadSlots(batch, m_Records, m_Slots);
  }

  void Write(const Particle& particle, size_t slot) const {
    if (slot >= m_Slots) return;
    // The fill walks the list in the order the pools laid it down: a node a few ahead is
    // asked for now (measured: about a tenth off the fill).
    PrefetchParticleAhead(particle);
    DX_V::PCT* v = m_Vertices + slot * 4;
    const float side = particle.channels[Particle::kSize] * m_Size;
    const float halfWidth = side / 2.0f;
    const D3DXVECTOR3& c = particle.position;
    const float left = c.x - halfWidth, right = c.x + halfWidth, top = c.y - halfWidth, bottom = c.y + halfWidth;
    const D3DCOLOR colour =
        ParticleAlphaByte(m_Alpha * (particle.channels[Particle::kOpacity] * m_AlphaFactor)) << 24 | m_Rgb;
    v[0] = DX_V::PCT{left, bottom, c.z, colour, 0.0f, 1.0f};
    v[1] = DX_V::PCT{left, top, c.z, colour, 0.0f, 0.0f};
    v[2] = DX_V::PCT{right, bottom, c.z, colour, 1.0f, 1.0f};
    v[3] = DX_V::PCT{right, top, c.z, colour, 1.0f, 0.0f};
    // As SpriteQuad::Bounds takes them, corner by corner (so that NaN sides agree too).
    const float minX = std::min(std::min(std::min(left, left), right), right);
    const float maxX = std::max(std::max(std::max(left, left), right), right);
    const float minY = std::min(std::min(std::min(bottom, top), bottom), top);
    const float maxY = std::max(std::max(std::max(bottom, top), bottom), top);
    m_Records.bounds[slot] = DS_BoundsRect{minX, minY, maxX - minX, maxY - minY};
    // QuadCoveredArea of these corners: each triangle of an upright quad is half of it.
    // Worked out from the values in hand, not read back from the locked buffer.
    m_Records.areas[slot] = std::fabs((right - left) * (bottom - top));
  }

private:
  DX_V::PCT* m_Vertices = nullptr;
  DS_ParticlesObj::SlotRecords m_Records;
  size_t m_Slots = 0;
  DWORD m_Rgb;
  float m_Alpha, m_Size, m_AlphaFactor;
};
