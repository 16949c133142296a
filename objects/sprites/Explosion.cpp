#include "objects/sprites/Explosion.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_ExplosionConstructor);

namespace {

constexpr float kRandMax = 32767.0f;

// The C runtime's generator, one step: what rand() does to its state and returns.
int StepCrtRand(std::uint32_t& state) {
  state = state * 214013u + 2531011u;
  return int((state >> 16) & 0x7FFF);
}

// An old timing value: tenths of what the time line keeps. A negative one (a damaged
// record) counts as none rather than wrapping to a wait of months.
unsigned OldTiming(long long value) { return value > 0 ? unsigned(value / 10) : 0u; }

void ToFloat3(unsigned long bgr, float rgb[3]) {
  rgb[0] = float(bgr & 0xFFu) / 255.0f;
  rgb[1] = float((bgr >> 8) & 0xFFu) / 255.0f;
  rgb[2] = float((bgr >> 16) & 0xFFu) / 255.0f;
}

}  // namespace

DS_ExplosionConstructor::DS_ExplosionConstructor() {
  m_SpriteSize.StoreWithSnapshot(250u);
  m_Speed.StoreWithSnapshot(100u);
}

void DS_ExplosionConstructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ExplosionConstructor", kVersion);
  WriteStoredInt(archive, m_NoiseParamA.Get());
  WriteStoredInt(archive, m_NoiseParamB.Get());
  WriteStoredInt(archive, m_NoiseParamC.Get());
  WriteStoredInt(archive, m_DriftDirection.Get());
  WriteStoredInt(archive, m_DriftSpeed.Get());
  WriteStoredInt(archive, m_Seed.Get());
  archive.WriteLong(long(m_RandomEachTime.Get()));
  archive.WriteUInt(unsigned(m_SecondColor.Get()));
  DS_StatBaseFXCtrl::WritePart(archive);
}

void DS_ExplosionConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // The scaled values are read through their setters, so the derived values follow.
  ReadStoredInt(archive, m_NoiseParamA, true);
  ReadStoredInt(archive, m_NoiseParamB, true);
  ReadStoredInt(archive, m_NoiseParamC, true);
  ReadStoredInt(archive, m_DriftDirection);
  ReadStoredInt(archive, m_DriftSpeed, true);
  int old[5] = {0, 0, 0, 0, 0};
  if (version < 2) {
    for (int& value : old) archive.ReadInt(value);
  }
  ReadStoredInt(archive, m_Seed);
  ReadStoredLong(archive, m_RandomEachTime);
  ReadStoredUInt(archive, m_SecondColor);
  DS_StatBaseFXCtrl::ReadPart(archive);
  if (version >= 2 || archive.Failed()) return;
  DS_TimeLineControl& line = TimeLine();
  line.m_FadeInTime.Set(OldTiming(old[0]));
  line.m_ShownTime.minimum.Set(OldTiming(old[1]));
  line.m_ShownTime.maximum.Set(OldTiming(old[1]));
  line.m_FadeOutTime.Set(OldTiming(old[2]));
  const unsigned hidden = OldTiming((long long)old[3] + old[4]);
  line.m_HiddenTime.minimum.Set(hidden);
  line.m_HiddenTime.maximum.Set(hidden);
  line.m_Mode.Set(DS_TimeLineControl::kModeRandomCycle);
}

void DS_ExplosionConstructor::LoadResources() {
  DS_StatBaseFXCtrl::LoadResources();
  if (g_DocResManager) {
    // An empty texture set gives no texture rather than a frame it does not have.
    m_GradientTex.Assign(m_SpriteImage.GetTextureSet(*g_DocResManager).CurrentTexture());
    m_NoiseTex.Assign(m_SecondImage.GetTextureSet(*g_DocResManager).CurrentTexture());
  } else {
    m_GradientTex.Reset();
    m_NoiseTex.Reset();
  }
  PickShift();
}

void DS_ExplosionConstructor::PickShift() {
  if (m_RandomEachTime.Get() != 0) {
    const float x = float(rand()) / kRandMax;
    const float y = float(rand()) / kRandMax;
    m_NextShift = D3DXVECTOR2(x, y);
    return;
  }
  // The k-th pick after a restart is the k-th pair of Seed's sequence, whatever other
  // objects drew in between, and leaves the shared sequence where reseeding with Seed and
  // drawing k pairs would: documents rely on both. Keeping the state makes that two steps
  // per pick, not a replay that grows with every cycle the object has shown.
  if (m_ShiftCount <= 1) m_SeedState = m_Seed.Get();
  const float x = float(StepCrtRand(m_SeedState)) / kRandMax;
  const float y = float(StepCrtRand(m_SeedState)) / kRandMax;
  m_NextShift = D3DXVECTOR2(x, y);
  // srand(s) makes s the state, so the shared sequence continues from ours.
  srand(m_SeedState);
  ++m_ShiftCount;
}

void DS_ExplosionConstructor::RestartShifts() {
  m_PrevShift = D3DXVECTOR2(0.0f, 0.0f);
  m_NextShift = D3DXVECTOR2(0.0f, 0.0f);
  m_ShiftCount = 1;
  m_DriftSpeed.ResetClock();
}

void DS_ExplosionConstructor::Reset() { RestartShifts(); }

void DS_ExplosionConstructor::UpdateSprite(DS_SpriteState& s) {
  m_DriftSpeed.Advance(AccumulatedTime());
  DS_TimeLineControl& line = TimeLine();
  const int state = line.GetState();
  // Each appearance starts the seeded series again from its first pair.
  if (state == kTimeLineInvisible) RestartShifts();
  s.position = m_Centre.Get();
  float scale = 1.0f;
  if (state == kTimeLineFadeIn) {
    const float alpha = line.GetAlpha();
    s.phase = std::fmin(5.0f * alpha, 1.0f);
    SpriteColor(s);
    scale = 0.25f + 0.75f * alpha;
  }
  const float half = state == kTimeLineInvisible ? 0.0f : float(m_SpriteSize.Get() / 2u) * scale;
  s.halfWidth = half;
  s.halfHeight = half;
}

bool DS_ExplosionConstructor::PrepareEffect(DS_ABRender&, ParticleGeomArray&) {
  double whole = 0.0;
  const float f = float(std::modf(AccumulatedTime(), &whole));
  // However far the clock jumped, one new cycle.
  if (m_LastSecond < whole) {
    m_PrevShift = m_NextShift;
    PickShift();
    m_LastSecond = whole;
  }
  Effect* effect = m_Effect.Get();
  // Without an effect or one of its pictures there is nothing to draw the sprite with.
  if (!effect || !m_GradientTex || !m_NoiseTex) return false;

  const D3DXVECTOR4& d = m_DriftDirection.direction;
  const float drifted = float(m_DriftSpeed.Time());  // a shader offset, as it always was
  const float driftX = -d.x * drifted;
  const float driftY = -d.y * drifted;
  const int state = TimeLine().GetState();
  const float alpha = TimeLine().GetAlpha();
  const float p3 = state == kTimeLineFadeOut ? 1.0f - alpha : 0.0f;
  const float p1 = state == kTimeLineFadeIn ? (1.0f - alpha) * 2.0f : 0.0f;

  effect->SetTechnique("Main");
  effect->SetTexture("GradientTex", m_GradientTex.Get());
  effect->SetTexture("NoiseTex", m_NoiseTex.Get());
  float color1[3];
  float color2[3];
  m_Color.ToFloat3(color1);
  ToFloat3(m_SecondColor.Get(), color2);
  effect->SetFloatArray("color1", color1, 3);
  effect->SetFloatArray("color2", color2, 3);
  const float shift[4] = {m_PrevShift.x + driftX, m_PrevShift.y + driftY, m_NextShift.x + driftX,
                          m_NextShift.y + driftY};
  effect->SetFloatArray("noise_shift", shift, 4);
  const float noise[3] = {m_NoiseParamA.Derived(), m_NoiseParamB.Derived(), m_NoiseParamC.Derived()};
  effect->SetFloatArray("noise_params", noise, 3);
  const float time[2] = {f, 1.0f - f};
  effect->SetFloatArray("time", time, 2);
  const float phase3[2] = {p3, 1.0f - p3};
  effect->SetFloatArray("phase_3rd", phase3, 2);
  effect->SetFloat("phase_1st", p1);
  return true;
}
