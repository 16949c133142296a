#include "objects/particles/Smoke.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/RenderMath.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_Smoke);

void DS_Smoke::InitRuntime(DS_ParticlesObj& runtime) {
  DS_StaticGenerator::InitRuntime(runtime);
  runtime.SetBatchCount(1);
  // Smoke already rises when the object first shows.
  for (int i = 0; i < kWarmUpSteps; ++i) EmitParticles(kWarmUpStep);
}

OriginParticle* DS_Smoke::CreateParticle() {
  OriginParticle* puff = DS_ParticleOriginGenerator::CreateParticle();
  const float life = puff->life;
  puff->acceleration.x = m_Wind.Derived();
  puff->AddAction(MoveAction, {});
  // A puff without a life would grow by an infinite rate: the first step of no time
  // (a paused clock) would make its size not a number.
  puff->AddAction(GrowAction, {life > 0.0f ? 1.0f / life : 0.0f});
  puff->AddAction(FadeInAction, {5.0f * TimeLine().GetAlpha(), 0.8f * life});
  puff->AddAction(FadeOutAction, {1.0f, life});
  // Stored documents rely on this order of draws: spin rate, then start angle.
  const float spin = float(std::rand()) / 32767.0f * 100.0f - 50.0f;
  puff->AddAction(SpinAction, {spin});
  puff->size = 0.5f;
  puff->alpha = 0.0f;
  const float angle = DegreesToRadians(float(std::rand()) / 32767.0f * 360.0f);
  const float c = std::cos(angle), s = std::sin(angle);
  puff->right = D3DXVECTOR3(c, s, 0.0f);
  puff->up = D3DXVECTOR3(-s, c, 0.0f);
  return puff;
}

void DS_Smoke::UpdateFrame(double time, DS_ParticlesObj& runtime) {
  DS_ParticleOriginGenerator::UpdateFrame(time, runtime);
  if (m_Particles.empty()) return;
  FillPuffs(runtime);
}

void DS_Smoke::FillPuffs(DS_ParticlesObj& runtime) {
  // The emission keeps the list within what one batch holds; the slots are capped again
  // here so that a list filled another way cannot write past them.
  const size_t n = std::min<size_t>(m_Particles.size(), kMaxQuadsPerBuffer);
  runtime.ReserveQuads(0, n);
  if (!runtime.LockBatch(0)) return;
  const float side = float(m_SecondValue.Get());
  size_t slot = 0;
  for (const OriginParticle* puff : m_Particles) {
    if (slot >= n) break;
    SpriteQuad quad = SpriteQuad::FromAxes(puff->position, puff->right, puff->up, side * puff->size);
    quad.SetColor(ParticleColor(m_Color1, puff->alpha));
    runtime.WriteQuad(quad, 0, slot++);
  }
  runtime.UnlockBatch(0);
}

void DS_Smoke::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // Through the setter, so that the derived acceleration follows.
  ReadStoredInt(archive, m_Wind, true);
  ReadBlock(archive);
}

void DS_Smoke::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_Smoke", kVersion);
  WriteStoredInt(archive, m_Wind.Get());
  WriteBlock(archive);
}
