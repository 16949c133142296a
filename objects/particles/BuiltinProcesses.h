#pragma once
// The bodies of the built-in processes and the walk that runs them, inline so that a
// frame's update over tens of thousands of particles makes no call per particle for them.
// Particle.h includes this at its end, where every class it needs is complete.
#include "objects/particles/Particle.h"

#include "core/params/CompositeParams.h"

#include <cmath>
#include <cstdlib>

// The process of a built-in kind at its place in the arena.
template <class T>
inline T* ParticleInlineAt(unsigned char* at) {
  return std::launder(reinterpret_cast<T*>(at));
}

inline bool Particle::RunProcesses(float dt) {
  bool alive = true;
  // Every process runs, also after one voted for the end: a dying particle still moves
  // on its last step. The built-in kinds are final, so these calls are direct (and
  // inlined); they do exactly what the virtual call would.
  for (int i = 0; i < m_ProcessCount; ++i) {
    const unsigned char slot = m_Slots[i];
    unsigned char* at = m_Inline + SlotOffset(slot);
    bool vote;
    switch (SlotKind(slot)) {
      case PProcess::kLifeConst: vote = ParticleInlineAt<PLifeConst>(at)->Process(dt, *this); break;
      case PProcess::kAgeConst: vote = ParticleInlineAt<PAgeConst>(at)->Process(dt, *this); break;
      case PProcess::kFade: vote = ParticleInlineAt<PFade>(at)->Process(dt, *this); break;
      case PProcess::kSteady: vote = ParticleInlineAt<PSteady>(at)->Process(dt, *this); break;
      case PProcess::kTwinkle: vote = ParticleInlineAt<PTwinkle>(at)->Process(dt, *this); break;
      case PProcess::kKinetic: vote = ParticleInlineAt<PKinetic>(at)->Process(dt, *this); break;
      case PProcess::kSpin: vote = ParticleInlineAt<PSpin>(at)->Process(dt, *this); break;
      case PProcess::kBrownian: vote = ParticleInlineAt<PBrownian>(at)->Process(dt, *this); break;
      default: vote = (*ParticleInlineAt<PProcess*>(at))->Process(dt, *this); break;
    }
    alive = vote && alive;
  }
  return alive;
}

inline bool PLifeConst::Process(float dt, Particle& p) {
  p.channels[Particle::kLife] += rate * dt;
  return p.channels[Particle::kLife] < 1.0f;
}

inline bool PAgeConst::Process(float dt, Particle& p) {
  p.channels[Particle::kAge] += dt;
  return p.channels[Particle::kAge] < maxAge;
}

inline bool PFade::Process(float, Particle& p) {
  if (remaining == 0.0f) return true;
  const float age = p.channels[Particle::kAge];
  if (startAge > age) return true;
  float* value = ParticleChannel(p, channel);
  // Past the end the whole remaining change is added, so a window of no length (end at
  // or before start) never divides.
  if (age >= endAge) {
    if (value) *value += remaining;
    remaining = 0.0f;
    return true;
  }
  // One division a step stays: the remaining change and the window's start both move every
  // step, so no quotient carries over to the next, and a reciprocal times the product
  // would round differently from the quotient that stored documents have always shown.
  const float step = remaining * (age - startAge) / (endAge - startAge);
  if (value) *value += step;
  remaining -= step;
  startAge = age;
  return true;
}

inline bool PSteady::Process(float dt, Particle& p) {
  const float life = p.channels[Particle::kLife];
  if (lifeFrom < life && life < lifeTo) {
    if (float* value = ParticleChannel(p, channel)) *value += rate * dt;
  }
  return true;
}

inline bool PTwinkle::Process(float dt, Particle& p) {
  timer += dt;
  if (timer > period) {
    float* value = ParticleChannel(p, channel);
    // Stored documents rely on this order of draws.
    if (std::rand() % 3 == 0) {
      const float flash = base * RandomFloat(1.0f, 1.5f);
      if (value) *value = flash;
      period = 0.2f;
    } else {
      if (value) *value = base;
      period = RandomFloat(0.2f, 2.5f);
    }
    timer = 0.0f;
  }
  return true;
}

inline bool PKinetic::Process(float dt, Particle& p) {
  const float half = dt * dt * 0.5f;
  p.position.x += velocity.x * dt + acceleration.x * half;
  p.position.y += velocity.y * dt + acceleration.y * half;
  p.position.z += velocity.z * dt + acceleration.z * half;
  velocity.x += acceleration.x * dt;
  velocity.y += acceleration.y * dt;
  velocity.z += acceleration.z * dt;
  return true;
}

inline bool PSpin::Process(float dt, Particle& p) {
  p.channels[Particle::kAngle] += rate * dt;
  return true;
}

// A draw in 0..1, as the wandering process takes its random times.
inline float ParticleUnitDraw() { return float(std::rand()) / 32767.0f; }

inline bool PBrownian::Process(float dt, Particle& p) {
  if (!settings) return true;
  const BrownianSettings& s = *settings;
  const bool within = s.x0 <= p.position.x && p.position.x <= s.x1 && s.y0 <= p.position.y && p.position.y <= s.y1;
  if (!within) {
    const bool still = acceleration.x == 0.0f && acceleration.y == 0.0f && acceleration.z == 0.0f;
    if (inside || still) {
      const D3DXVECTOR3 centre((s.x0 + s.x1) * 0.5f, (s.y0 + s.y1) * 0.5f, 0.0f);
      D3DXVECTOR3 toCentre = centre - p.position;
      const float length =
          std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z);
      // A particle exactly at the centre of a rectangle it is outside of (an inverted
      // rectangle) has no direction to go: it stops.
      toCentre = length > 0.0f ? toCentre * (100.0f / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      SetTarget(toCentre);
    }
    inside = 0;
  } else {
    inside = 1;
  }

  retargetTimeLeft -= dt;
  if (retargetTimeLeft < 0.0f) {
    retargetTimeLeft = s.retargetPeriod * (0.5f + ParticleUnitDraw());
    if (inside) {
      const float x = RandomFloat(-100.0f, 100.0f);
      const float y = RandomFloat(-100.0f, 100.0f);
      SetTarget(D3DXVECTOR3(x, y, 0.0f));
    }
  }

  accelerationTimeLeft -= dt;
  if (accelerationTimeLeft < 0.0f) {
    acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    accelerationTimeLeft = 0.0f;
  }

  const float half = dt * dt * 0.5f;
  p.position += s.speed * (velocity * dt + acceleration * half);
  velocity += acceleration * dt;
  return true;
}
