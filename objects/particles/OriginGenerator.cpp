#include "objects/particles/OriginGenerator.h"

#include "core/params/StoredParams.h"
#include "core/render/RenderMath.h"
#include "layers/RecordHead.h"

#include <algorithm>
#include <cmath>

// =======================================================================================
// Origin particles

void OriginParticle::AddAction(Action action, std::initializer_list<float> params) {
  if (!action || actionCount >= kMaxActions) return;
  ActionEntry& entry = actions[actionCount++];
  entry.action = action;
  entry.paramCount = 0;
  for (float value : params) {
    if (entry.paramCount >= kMaxParams) break;
    entry.params[entry.paramCount++] = value;
  }
  for (int i = entry.paramCount; i < kMaxParams; ++i) entry.params[i] = 0.0f;
}

void OriginParticle::RunActions(float dt) {
  for (int i = 0; i < actionCount; ++i) actions[i].action(*this, dt, actions[i].params);
}

void MoveAction(OriginParticle& particle, float dt, const float*) {
  particle.position += particle.velocity * dt + particle.acceleration * (dt * dt * 0.5f);
  particle.velocity += particle.acceleration * dt;
}

void GrowAction(OriginParticle& particle, float dt, const float* p) { particle.size += p[0] * dt; }

void FadeInAction(OriginParticle& particle, float dt, const float* p) {
  if (p[1] < particle.life) particle.alpha += p[0] * dt;
}

void FadeOutAction(OriginParticle& particle, float dt, const float* p) {
  if (p[1] > particle.life) particle.alpha -= p[0] * dt;
}

void SpinAction(OriginParticle& particle, float dt, const float* p) {
  const float angle = DegreesToRadians(p[0] * dt);
  const float c = std::cos(angle), s = std::sin(angle);
  auto turn = [c, s](D3DXVECTOR3& v) {
    const float x = v.x * c - v.y * s;
    const float y = v.x * s + v.y * c;
    v.x = x;
    v.y = y;
  };
  turn(particle.right);
  turn(particle.up);
}

// =======================================================================================
// DS_ParticleOriginGenerator

DS_ParticleOriginGenerator::DS_ParticleOriginGenerator(const DS_ParticleOriginGenerator& other)
    : DS_StaticGenerator(other), m_OriginLife(other.m_OriginLife), m_Rate(other.m_Rate),
      m_SecondValue(other.m_SecondValue), m_Direction(other.m_Direction), m_OriginClock(other.m_OriginClock),
      m_EmissionTime(other.m_EmissionTime) {
  for (const OriginParticle* particle : other.m_Particles) m_Particles.push_back(new OriginParticle(*particle));
}

DS_ParticleOriginGenerator::~DS_ParticleOriginGenerator() {
  for (OriginParticle* particle : m_Particles) delete particle;
  m_Particles.clear();
}

void DS_ParticleOriginGenerator::UpdateFrame(double time, DS_ParticlesObj&) {
  m_OriginClock.Advance(time);
  EmitParticles(m_OriginClock.LastStep());
}

OriginParticle* DS_ParticleOriginGenerator::CreateParticle() {
  auto* particle = new OriginParticle();
  particle->life = m_OriginLife.Derived();
  particle->velocity = m_Direction.GetRandomDirection() * 100.0f;
  particle->position = m_Centre.Get();
  return particle;
}

void DS_ParticleOriginGenerator::UpdateParticles(float dt) {
  for (auto it = m_Particles.begin(); it != m_Particles.end();) {
    OriginParticle* particle = *it;
    particle->life -= dt;
    particle->RunActions(dt);
    if (particle->life < 0.0f) {
      delete particle;
      it = m_Particles.erase(it);
    } else {
      ++it;
    }
  }
}

void DS_ParticleOriginGenerator::EmitParticles(float dt) {
  UpdateParticles(dt);
  m_EmissionTime += dt;
  // A clock step that is not a number would stall the emission for good.
  if (!std::isfinite(m_EmissionTime)) m_EmissionTime = 0.0f;
  for (;;) {
    // The time line's alpha is read anew for each particle. While it or the rate is 0 the
    // interval is infinite: nothing is made and the time is kept. A smoke hidden through
    // its warm-up therefore spends that time at the first small alpha of its fade-in, and
    // the puffs it makes then are born nearly transparent.
    const float perSecond = TimeLine().GetAlpha() * float(m_Rate.Get());
    if (!(perSecond > 0.0f) || !std::isfinite(perSecond)) break;
    const float interval = 1.0f / perSecond;
    if (!(interval < m_EmissionTime)) break;
    if (m_Particles.size() >= kMaxParticlesPerList) {
      // The live particles are drawn as one batch of 16,384 quads, so the list never holds
      // more. Emission stops when it is full, and the backlog is cut to one interval in
      // hand rather than kept as a growing debt.
      m_EmissionTime = interval;
      break;
    }
    m_EmissionTime -= interval;
    m_Particles.push_back(CreateParticle());
  }
}

void DS_ParticleOriginGenerator::ReadBlock(DS_IOF_Virtual& archive) {
  int life = int(m_OriginLife.Get());
  archive.ReadInt(life);
  // Life and clock speed through the setter, so their scaled values follow.
  m_OriginLife.Set(unsigned(life));
  ReadStoredInt(archive, m_Rate);
  ReadStoredInt(archive, m_SecondValue);
  ReadStoredInt(archive, m_Direction);
  int clock = int(m_OriginClock.Get());
  archive.ReadInt(clock);
  m_OriginClock.Set(unsigned(clock));
  ReadStoredVector(archive, m_Centre);
  DS_TexParticleGenerator::ReadPart(archive);
}

void DS_ParticleOriginGenerator::WriteBlock(DS_IOF_Virtual& archive) {
  archive.WriteInt(int(m_OriginLife.Get()));
  archive.WriteInt(int(m_Rate.Get()));
  archive.WriteInt(int(m_SecondValue.Get()));
  archive.WriteInt(int(m_Direction.Get()));
  archive.WriteInt(int(m_OriginClock.Get()));
  WriteVector3(archive, m_Centre.Get());
  DS_TexParticleGenerator::WritePart(archive);
}

bool DS_ParticleOriginGenerator::ReadPart(DS_IOF_Virtual& archive) {
  ReadKnownRecordHead(archive);
  ReadBlock(archive);
  return !archive.Failed();
}

void DS_ParticleOriginGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ParticleOriginGenerator", kVersion);
  WriteBlock(archive);
}
