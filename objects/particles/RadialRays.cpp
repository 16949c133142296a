#include "objects/particles/RadialRays.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/scene/DS_TimeLineControl.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_RadialRays);

namespace {

constexpr float kFullTurn = 6.2831855f;

D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

}  // namespace

DS_RadialRays::DS_RadialRays() { D3DXMatrixIdentity(&m_Turn); }

void DS_RadialRays::InitRuntime(DS_ParticlesObj& runtime) {
  DS_StaticGenerator::InitRuntime(runtime);
  AcquireRenderTarget();
  runtime.SetBatchCount(1);
  Rebuild(runtime);
}

float DS_RadialRays::TurnAngle() const {
  // The angle is taken to one turn in double: the clock grows for days, and a float of
  // that size would turn the rays in coarse jumps.
  const float t = float(std::fmod(m_TurnSpeed.Time(), 2.0 * 3.14159265358979323846));
  switch (m_TurnMode.Get()) {
    case kTurnBackward:
      return -t;
    case kTurnSwing:
      return std::sin(t) * m_SwingAmplitude.Derived();
    default:
      return t;
  }
}

void DS_RadialRays::UpdateFrame(double time, DS_ParticlesObj&) {
  m_TurnSpeed.Advance(time);
  D3DXMatrixRotationZ(&m_Turn, TurnAngle());
}

void DS_RadialRays::BuildFan(std::vector<SpriteQuad>& quads) const {
  quads.clear();
  const bool random = m_RandomRays.Get() != 0;
  // Drawn whether or not the rays are random: stored documents rely on the draw.
  const int r0 = std::rand();
  if (random) std::srand(m_Seed.Get());

  // A count from the document beyond one batch would only spin through rays that are
  // never drawn.
  const size_t n = std::min<size_t>(m_RayCount.Get(), kMaxRays);
  float length = float(m_RayLength.Get());
  float width = float(m_RayWidth.Get());
  int alphaByte = m_Color1.Alpha();
  const float k = m_FadeDepth.Derived();
  const float fade = k + TimeLine().GetAlpha() * (1.0f - k);
  // The time line's fade target: 0 shrinks the rays, 1 takes their alpha, others leave them.
  switch (TimeLine().m_FadeTarget.Get()) {
    case 0:
      length *= fade;
      width *= fade;
      break;
    case 1:
      alphaByte = std::clamp(int(float(alphaByte) * fade), 0, 255);
      break;
    default:
      break;
  }
  const D3DCOLOR colour = MediaColor::ColorToARGB(m_Color1.Get(), static_cast<unsigned char>(alphaByte));
  const D3DXVECTOR3 centre = m_Centre.Get();
  const float m = m_Irregularity.Derived();

  D3DXVECTOR3 d = Turned(D3DXVECTOR3(length, 0.0f, 0.0f), m_Turn);
  const float step = n ? kFullTurn / float(n) : 0.0f;
  D3DXMATRIX gap;
  D3DXMatrixRotationZ(&gap, step);
  for (size_t i = 0; i < n; ++i) {
    const float e = random ? m + float(std::rand()) / 32767.0f * (1.0f - m) : 1.0f;
    SpriteQuad quad = SpriteQuad::FromSegment(centre, d * e, e * length, e * width, e * width);
    quad.SetTexCoords(0.01f, 0.99f, 0.01f, 0.99f);
    quad.SetColor(colour);
    if (random) {
      const float least = m * step;
      D3DXMatrixRotationZ(&gap, least + float(std::rand()) / 32767.0f * ((2.0f - m) * step - least));
    }
    d = Turned(d, gap);
    quads.push_back(quad);
  }

  // The shared sequence goes on from a value drawn before the reseed.
  if (random) std::srand(unsigned(r0));
}

void DS_RadialRays::Rebuild(DS_ParticlesObj& runtime) {
  BuildFan(m_Fan);
  runtime.ReserveQuads(0, m_Fan.size());
  if (!runtime.LockBatch(0)) return;
  for (size_t i = 0; i < m_Fan.size(); ++i) runtime.WriteQuad(m_Fan[i], 0, i);
  runtime.UnlockBatch(0);
}

void DS_RadialRays::Render(DS_ABRender& context, DS_ParticlesObj& runtime) {
  Rebuild(runtime);
  const int index = m_ImageIndex.Get();
  // A negative index, like one beyond the images, has no picture.
  DrawSingleBatch(context, index >= 0 ? FrameTexture(size_t(index)) : nullptr);
}

void DS_RadialRays::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  ReadStoredInt(archive, m_RayLength);
  ReadStoredInt(archive, m_RayWidth);
  ReadStoredInt(archive, m_RayCount);
  ReadStoredLong(archive, m_ImageIndex);
  ReadStoredLong(archive, m_RandomRays);
  ReadStoredInt(archive, m_Seed);
  // The scaled and speed values through their setters, so that their derived values follow.
  ReadStoredInt(archive, m_Irregularity, true);
  ReadStoredInt(archive, m_TurnSpeed, true);
  ReadStoredLong(archive, m_TurnMode);
  ReadStoredInt(archive, m_FadeDepth, true);
  ReadStoredInt(archive, m_SwingAmplitude, true);
  DS_StaticGenerator::ReadPart(archive);
}

void DS_RadialRays::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_RadialRays", kVersion);
  WriteStoredInt(archive, m_RayLength.Get());
  WriteStoredInt(archive, m_RayWidth.Get());
  WriteStoredInt(archive, m_RayCount.Get());
  archive.WriteLong(long(m_ImageIndex.Get()));
  archive.WriteLong(long(m_RandomRays.Get()));
  WriteStoredInt(archive, m_Seed.Get());
  WriteStoredInt(archive, m_Irregularity.Get());
  WriteStoredInt(archive, m_TurnSpeed.Get());
  archive.WriteLong(long(m_TurnMode.Get()));
  WriteStoredInt(archive, m_FadeDepth.Get());
  WriteStoredInt(archive, m_SwingAmplitude.Get());
  DS_StaticGenerator::WritePart(archive);
}
