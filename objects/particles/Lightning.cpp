#include "objects/particles/Lightning.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/render/Noise.h"
#include "layers/RecordHead.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

DS_REGISTER_OBJECT_READER(DS_LightningGN);

namespace {

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Coincident points have no direction: they give a zero vector rather than NaN vertices.
D3DXVECTOR3 NormalizedOrZero(const D3DXVECTOR3& v) {
  const float length = Length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return v / length;
}

// -1 for an odd draw, +1 for an even one.
float RandomSign() { return (std::rand() & 1) ? -1.0f : 1.0f; }

float UnitDraw() { return float(std::rand()) / 32767.0f; }

void SetNearColour(SpriteQuad& quad, D3DCOLOR nearColour, D3DCOLOR farColour) {
  quad.p[0].color = nearColour;
  quad.p[1].color = nearColour;
  quad.p[2].color = farColour;
  quad.p[3].color = farColour;
}

}  // namespace

DS_LightningGN::DS_LightningGN() = default;

void DS_LightningGN::InitRuntime(DS_ParticlesObj& runtime) {
  DS_TexParticleGenerator::InitRuntime(runtime);
  Regenerate();
  AcquireRenderTarget();
  runtime.SetBatchCount(kBatchCount);
}

void DS_LightningGN::Reset() {
  DS_ABObj_Constructor::Reset();
  m_BoltClock = 0.0;
}

void DS_LightningGN::UpdateFrame(double time, DS_ParticlesObj& runtime) {
  m_BoltClock = time;
  if (TimeLine().GetState() == kTimeLineInvisible) {
    m_Shown = 0;
  } else if (!m_Shown) {
    Regenerate();
    m_Shown = 1;
  }
  FillGeometry(runtime);
}

// ---------------------------------------------------------------------------------------
// The bolt's shape

void DS_LightningGN::Regenerate() {
  // Reseeds the one sequence every object draws from: stored scenes rely on the objects
  // after this one drawing from Seed onwards.
  if (m_RandomEachTime.Get() == 0) std::srand(m_Seed.Get());
  m_Bolt.clear();

  const unsigned first = std::min(m_FirstForks.Get(), kMaxForksPerLevel);
  const unsigned second = std::min(m_SecondForks.Get(), kMaxForksPerLevel);
  const unsigned third = std::min(m_ThirdForks.Get(), kMaxForksPerLevel);
  std::vector<ForkPlanEntry> plan;
  if (first != 0) {
    std::vector<ForkPlanEntry> seconds;
    if (second != 0) {
      seconds.resize(second);
      for (unsigned i = 0; i < third; ++i) seconds[unsigned(std::rand()) % second].plan.emplace_back();
    }
    plan.resize(first);
    for (unsigned i = 0; i < second; ++i) plan[unsigned(std::rand()) % first].plan.push_back(seconds[i]);
  }
  BuildBolt(m_Start.Get(), m_End.Get(), m_Bolt, StepsThatFit(m_Subdivisions.Get(), first, second, third), 1.0f, plan,
            1.0f);
}

unsigned DS_LightningGN::StepsThatFit(unsigned stored, unsigned first, unsigned second, unsigned third) {
  // A bolt of s steps has 2^(s + 1) points after smoothing, so 2^(s + 1) - 1 segments and
  // two caps in the core batch; a fork has one step fewer than its parent, none below 0.
  const auto points = [](unsigned steps, unsigned fewer) -> std::uint64_t {
    return std::uint64_t(1) << ((steps > fewer ? steps - fewer : 0) + 1);
  };
  const auto quads = [&](unsigned steps) {
    // A level's forks attach at distinct points of the bolts they grow on (two entries at
    // one point give one fork), and second-level forks grow only on first-level ones,
    // third-level only on second-level.
    const std::uint64_t forks1 = std::min<std::uint64_t>(first, points(steps, 0));
    const std::uint64_t forks2 = std::min<std::uint64_t>(second, forks1 * points(steps, 1));
    const std::uint64_t forks3 = std::min<std::uint64_t>(third, forks2 * points(steps, 2));
    return (points(steps, 0) + 1) + forks1 * (points(steps, 1) + 1) + forks2 * (points(steps, 2) + 1) +
           forks3 * (points(steps, 3) + 1);
  };
  // Beyond 13 steps the main bolt alone overflows, so the search starts there.
  unsigned steps = std::min(stored, 13u);
  while (steps > 0 && quads(steps) > kMaxQuadsPerBuffer) --steps;
  return steps;
}

void DS_LightningGN::BuildBolt(const D3DXVECTOR3& a, const D3DXVECTOR3& b, BoltList& bolt, unsigned steps,
                               float width, std::vector<ForkPlanEntry>& plan, float phase) {
  BoltPoint start, end;
  start.position = a;
  start.width = width;
  end.position = b;
  end.width = width;
  bolt.push_back(start);
  bolt.push_back(end);

  // Midpoint displacement. The side vector is not normalised, so a midpoint moves in
  // proportion to the segment it splits.
  const float displacement = m_Displacement.Derived();
  for (unsigned step = 0; step < steps; ++step) {
    for (auto it = bolt.begin(); std::next(it) != bolt.end();) {
      const auto next = std::next(it);
      const D3DXVECTOR3 o = it->position, p = next->position;
      const D3DXVECTOR3 d = p - o;
      const D3DXVECTOR3 side(d.y, -d.x, 0.0f);
      const float r = UnitDraw() * displacement;
      const float s = RandomSign();
      BoltPoint middle;
      middle.position = (o + p) / 2.0f + side * (s * r);
      middle.width = width;
      bolt.insert(next, middle);
      it = next;
    }
  }

  // One smoothing pass: each point after the first moves two thirds of the way from the
  // unmoved point before it, and from the third point on a point is added a third of the
  // way, so the bolt stops short of b.
  {
    auto it = bolt.begin();
    D3DXVECTOR3 previous = it->position;
    size_t index = 1;
    for (++it; it != bolt.end(); ++it, ++index) {
      const D3DXVECTOR3 q = it->position;
      if (index >= 2) {
        BoltPoint inserted;
        inserted.position = q + 0.67f * (previous - q);
        inserted.width = 1.0f;
        bolt.insert(it, inserted);
      }
      it->position = previous + 0.67f * (q - previous);
      previous = q;
    }
  }

  const size_t n = bolt.size();
  // Which plan entry grows at each point: the first one to draw its index, so that the walk
  // finds a point's fork without searching the plan.
  std::vector<int> forkAt(plan.empty() ? 0 : n, -1);
  for (size_t e = 0; e < plan.size(); ++e) {
    const unsigned index = unsigned(std::rand()) % unsigned(n);
    plan[e].attachIndex = int(index);
    if (forkAt[index] < 0) forkAt[index] = int(e);
  }

  // Widths and phases from the last point back, forks as their points come up.
  const float taper = m_Taper.Derived();
  const D3DXVECTOR3 dir = NormalizedOrZero(a - b);
  const D3DXVECTOR3 perp(dir.y, -dir.x, 0.0f);
  // A bolt built without subdivision steps has forks without them too, rather than ones
  // that wrap round to four billion steps.
  const unsigned forkSteps = steps > 0 ? steps - 1 : 0;
  float w = width * taper;
  size_t i = n - 1;
  for (auto it = bolt.rbegin(); it != bolt.rend(); ++it, --i) {
    BoltPoint& point = *it;
    point.width = w;
    point.phase = phase * float(n - 1 - i) / float(n - 1);
    // The first plan entry at this index grows; any other with the same index is dropped.
    if (!forkAt.empty() && forkAt[i] >= 0) {
      ForkPlanEntry& fork = plan[size_t(forkAt[i])];
      const D3DXVECTOR3 v = b - point.position;
      const float length = Length(v);
      const float s = RandomSign();
      const float angle = m_ForkAngle.Derived();
      const D3DXVECTOR3 turned = v * std::cos(angle) + perp * (s * length * std::sin(angle));
      const float k = 0.5f + 0.5f * UnitDraw();
      const D3DXVECTOR3 forkEnd = point.position + turned * (m_ForkLength.Derived() * k);
      BuildBolt(point.position, forkEnd, point.children, forkSteps, point.width, fork.plan, point.phase);
    }
    w = w + width * (1.0f - taper) / float(n);
    if (w > 1.0f) w = 1.0f;
  }
}

unsigned DS_LightningGN::CountSegments(const BoltList& bolt) {
  if (bolt.empty()) return 0;
  unsigned count = unsigned(bolt.size()) - 1;
  for (const BoltPoint& point : bolt) count += CountSegments(point.children);
  return count;
}

unsigned DS_LightningGN::CountCaps(const BoltList& bolt) {
  if (bolt.empty()) return 0;
  unsigned count = 2;
  for (const BoltPoint& point : bolt) count += CountCaps(point.children);
  return count;
}

// ---------------------------------------------------------------------------------------
// Brightness and geometry

float DS_LightningGN::Brightness(float phase) const {
  const DS_TimeLineControl& timeLine = TimeLine();
  const float alpha = timeLine.GetAlpha();
  switch (timeLine.GetState()) {
    case kTimeLineFadeOut:
      return alpha * alpha;
    case kTimeLineVisible: {
      const float noise = float(FractalNoise1D(m_BoltClock * 1000.0, 75.0, 0.5, 4));
      return 1.0f - (noise + 1.0f) * m_Flicker.Derived() * 0.5f;
    }
    case kTimeLineFadeIn:
      // The bolt lights up from its first point to its last as alpha rises.
      return alpha > 1.0f - phase ? 1.0f : 3.0f * (alpha + phase - 0.666f);
    default:
      return alpha;
  }
}

float DS_LightningGN::TextureAspect() const {
  if (m_Frames.empty() || m_Frames[0].width == 0) return 1.0f;
  return float(m_Frames[0].height) / float(m_Frames[0].width);
}

void DS_LightningGN::FillGeometry(DS_ParticlesObj& runtime) {
  if (runtime.BatchCount() < kBatchCount) return;
  const unsigned caps = CountCaps(m_Bolt), segments = CountSegments(m_Bolt);
  runtime.ReserveQuads(kCoreBatch, caps + segments);
  runtime.ReserveQuads(kGlowBatch, segments);
  runtime.ReserveQuads(kEndBatch, caps);
  const bool coreLocked = runtime.LockBatch(kCoreBatch);
  const bool glowLocked = runtime.LockBatch(kGlowBatch);
  const bool endLocked = runtime.LockBatch(kEndBatch);
  if (coreLocked && glowLocked && endLocked) {
    FillSlots slots;
    FillBolt(runtime, m_Bolt, 0.0f, slots);
  }
  if (coreLocked) runtime.UnlockBatch(kCoreBatch);
  if (glowLocked) runtime.UnlockBatch(kGlowBatch);
  if (endLocked) runtime.UnlockBatch(kEndBatch);
}

void DS_LightningGN::FillBolt(DS_ParticlesObj& runtime, const BoltList& bolt, float u0, FillSlots& slots) const {
  if (bolt.size() < 2) return;
  const float coreWidth = float(m_CoreWidth.Get());
  const float glowWidth = float(m_GlowWidth.Get());
  const float rho = TextureAspect();
  const D3DCOLOR noColour = ParticleColor(m_Color1, 0.0f);
  const BoltPoint& first = bolt.front();
  const BoltPoint& last = bolt.back();

  // Returns the texture advance of the segment. A core width of 0 advances nothing
  // instead of dividing by zero.
  auto segmentQuads = [&](const BoltPoint& from, const BoltPoint& to, SpriteQuad& core, SpriteQuad& glow) {
    const D3DXVECTOR3 d = to.position - from.position;
    const float length = Length(d);
    core = SpriteQuad::FromSegment(from.position, d, length, coreWidth * from.width, coreWidth * to.width);
    glow = SpriteQuad::FromSegment(from.position, d, length, glowWidth * from.width, glowWidth * to.width);
    return coreWidth != 0.0f ? length * to.width / coreWidth : 0.0f;
  };

  for (const BoltPoint* end : {&first, &last}) {
    const float side = glowWidth * end->width;
    SpriteQuad square = SpriteQuad::FromCenter(end->position, side, side);
    square.SetColor(ParticleColor(m_Color2, Brightness(end->phase)));
    runtime.WriteQuad(square, kEndBatch, slots.end++);
  }
  if (!first.children.empty()) FillBolt(runtime, first.children, 0.0f, slots);

  auto it = bolt.begin();
  auto next = std::next(it);
  SpriteQuad core, glow;
  float advance = segmentQuads(*it, *next, core, glow);

  // The start cap reaches backwards from the first point and fades out.
  const float startWidth = coreWidth * first.width;
  SpriteQuad startCap = SpriteQuad::FromSegment(
      first.position, NormalizedOrZero(first.position - next->position) * (startWidth / 2.0f), startWidth / 2.0f,
      startWidth, startWidth);
  startCap.SetTexCoords(u0, u0 + 0.5f * rho, 1.0f, 0.0f);
  SetNearColour(startCap, ParticleColor(m_Color1, Brightness(first.phase)), noColour);
  runtime.WriteQuad(startCap, kCoreBatch, slots.core++);

  float u = u0;
  for (; next != bolt.end(); it = next, ++next) {
    if (!next->children.empty()) FillBolt(runtime, next->children, 0.0f, slots);
    const float brightness = Brightness(it->phase);
    core.SetTexCoords(u, u + advance * rho, 0.0f, 1.0f);
    glow.SetTexCoords(u, u + advance * rho, 0.0f, 1.0f);
    core.SetColor(ParticleColor(m_Color1, brightness));
    glow.SetColor(ParticleColor(m_Color2, brightness));

    const auto after = std::next(next);
    SpriteQuad nextCore, nextGlow;
    float nextAdvance = 0.0f;
    if (after != bolt.end()) {
      nextAdvance = segmentQuads(*next, *after, nextCore, nextGlow);
      SpriteQuad::JoinTo(core, nextCore);
      SpriteQuad::JoinTo(glow, nextGlow);
    }
    // The end cap comes with the last segment but one, or with the only segment.
    const bool nextIsLast = after != bolt.end() && std::next(after) == bolt.end();
    if (nextIsLast || bolt.size() == 2) {
      const auto beforeLast = std::prev(bolt.end(), 2);
      const float endWidth = coreWidth * last.width;
      const float reach = 0.7f * endWidth;
      SpriteQuad endCap =
          SpriteQuad::FromSegment(last.position, NormalizedOrZero(last.position - beforeLast->position) * reach, reach,
                                  endWidth, reach);
      const float uEnd = u + advance * rho + nextAdvance * rho;
      endCap.SetTexCoords(uEnd, uEnd + 0.7f * rho, 0.0f, 1.0f);
      SetNearColour(endCap, ParticleColor(m_Color1, Brightness(beforeLast->phase)), noColour);
      if (bolt.size() == 2) {
        runtime.WriteQuad(core, kCoreBatch, slots.core++);
        runtime.WriteQuad(glow, kGlowBatch, slots.glow++);
        runtime.WriteQuad(endCap, kCoreBatch, slots.core++);
        return;
      }
      runtime.WriteQuad(endCap, kCoreBatch, slots.core++);
    }
    runtime.WriteQuad(core, kCoreBatch, slots.core++);
    runtime.WriteQuad(glow, kGlowBatch, slots.glow++);
    u += advance * rho;
    core = nextCore;
    glow = nextGlow;
    advance = nextAdvance;
  }
}

void DS_LightningGN::Render(DS_ABRender& context, DS_ParticlesObj& runtime) {
  // Without image 0 the masks are drawn untextured, as the fireworks' are; without the
  // effect nothing is drawn.
  if (runtime.BatchCount() < kBatchCount) return;
  DrawMaxMasks(context, kCoreBatch, kGlowBatch);
}

// ---------------------------------------------------------------------------------------
// Record

void DS_LightningGN::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredInt(archive, m_CoreWidth);
  ReadStoredInt(archive, m_Subdivisions);
  ReadStoredInt(archive, m_Displacement, true);
  ReadStoredInt(archive, m_Seed);
  ReadStoredInt(archive, m_ForkLength, true);
  ReadStoredInt(archive, m_ForkAngle, true);
  ReadStoredInt(archive, m_Taper, true);
  ReadStoredInt(archive, m_FirstForks);
  ReadStoredInt(archive, m_SecondForks);
  ReadStoredInt(archive, m_ThirdForks);
  int old[7] = {0, 0, 0, 0, 0, 0, 0};
  if (version < 2)
    for (int& value : old) archive.ReadInt(value);
  ReadStoredInt(archive, m_Flicker, true);
  ReadStoredInt(archive, m_GlowWidth);
  ReadStoredLong(archive, m_RandomEachTime);
  DS_StringGenerator::ReadPart(archive);
  if (version < 2 && !archive.Failed()) {
    // Old records kept the cycle in milliseconds; the time line counts hundredths.
    DS_TimeLineControl& timeLine = TimeLine();
    timeLine.m_FadeInTime.Set(unsigned(old[0] / 10));
    timeLine.m_FadeOutTime.Set(unsigned(old[1] / 10));
    timeLine.m_ShownTime.maximum.Set(unsigned(old[2] / 10));
    timeLine.m_ShownTime.minimum.Set(unsigned(old[2] / 10));
    timeLine.m_HiddenTime.minimum.Set(unsigned(old[3] / 10));
    timeLine.m_HiddenTime.maximum.Set(unsigned(old[4] / 10));
    timeLine.m_Mode.Set(DS_TimeLineControl::kModeRandomCycle);
  }
}

void DS_LightningGN::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_LightningGN", kVersion);
  WriteStoredInt(archive, m_CoreWidth.Get());
  WriteStoredInt(archive, m_Subdivisions.Get());
  WriteStoredInt(archive, m_Displacement.Get());
  WriteStoredInt(archive, m_Seed.Get());
  WriteStoredInt(archive, m_ForkLength.Get());
  WriteStoredInt(archive, m_ForkAngle.Get());
  WriteStoredInt(archive, m_Taper.Get());
  WriteStoredInt(archive, m_FirstForks.Get());
  WriteStoredInt(archive, m_SecondForks.Get());
  WriteStoredInt(archive, m_ThirdForks.Get());
  WriteStoredInt(archive, m_Flicker.Get());
  WriteStoredInt(archive, m_GlowWidth.Get());
  archive.WriteLong(long(m_RandomEachTime.Get()));
  DS_StringGenerator::WritePart(archive);
}
