/*
 * Drives three sprite generators frame by frame and stores them in archives. The static animation
 * steps image 0's frames on its play clock and draws one rectangle through an effect, passing it
 * the frame texture and colour 1. The Brownian animation keeps a list of stored particles. Each
 * particle carries a process that reads the shared m_Settings block, which is refreshed every
 * frame, and each particle is written as one quad into batch 0. The path animation moves one
 * sprite along m_PathPoints with a PathWalker and writes its single quad into batch 0. Each
 * ReadFields reads its own fields and then hands on to its base's ReadPart, and each WritePart
 * writes a record head, the same fields in the same order, then its base part, so reading and
 * writing must change together.
 */
#include "objects/particles/SpriteAnimations.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/ResourceModule.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <algorithm>
#include <cmath>

DS_REGISTER_OBJECT_READER(DS_StaticAnimation);
DS_REGISTER_OBJECT_READER(DS_BrownAnimation);
DS_REGISTER_OBJECT_READER(DS_PathAnimtion);

namespace {

// The smallest stored point: three floats.
constexpr size_t kPointBytes = 3 * 4;

float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Width and height of image 0 times a scale; 0 x 0 without an image.
void SpriteSize(const DS_TexParticleGenerator& generator, float scale, float& width, float& height) {
  // Zeroing first means a generator without images gets a 0 x 0 sprite rather than leftover
  // values.
  width = height = 0.0f;
  if (generator.m_Frames.empty()) return;
  // Only image 0's size counts; e.g. a 64 x 32 frame at scale 0.5 gives 32 x 16.
  width = scale * float(generator.m_Frames[0].width);
  height = scale * float(generator.m_Frames[0].height);
}

}  // namespace


// =======================================================================================
// DS_StaticAnimation

DS_StaticAnimation::DS_StaticAnimation() { m_EffectLink.StoreKey(kResourceModuleName, ModuleId::kStaticAnimationEffect); }

// The clock advances even with no frames, so it keeps time; the frame index is then set from the
// clock's accumulated time, not from a per-frame delta.
void DS_StaticAnimation::UpdateFrame(double time, DS_ParticlesObj&) {
  m_PlaySpeed.Advance(time);
  if (m_Frames.empty()) return;
  // Any non-zero PlayBackwards value rewinds; both directions are driven by the same clock time.
  if (m_PlayBackwards.Get() != 0) m_Frames[0].RewindFrame(m_PlaySpeed.Time());
  else m_Frames[0].AdvanceFrame(m_PlaySpeed.Time());
}

void DS_StaticAnimation::EffectColour(float colour[4]) const {
  const unsigned long value = m_Color1.Get();
  // Colour 1 is unpacked from the low byte up: bits 0-7 go to colour[0], bits 8-15 to colour[1]
  // and bits 16-23 to colour[2]; e.g. 0x00FF8040 gives about 0.25, 0.50 and 1.0.
  colour[0] = float(value & 0xFFu) / 255.0f;
  colour[1] = float((value >> 8) & 0xFFu) / 255.0f;
  colour[2] = float((value >> 16) & 0xFFu) / 255.0f;
  // Alpha is the colour's own alpha scaled by the time line's, so fading the time line fades the
  // sprite; e.g. alpha 128 with time line alpha 0.5 gives about 0.25.
  colour[3] = TimeLine().GetAlpha() * float(m_Color1.Alpha()) / 255.0f;
}

void DS_StaticAnimation::Render(DS_ABRender& context, DS_ParticlesObj& runtime) {
  Effect* effect = m_Effect.Get();
  IDirect3DTexture9* texture = FrameTexture(0);
  // With no effect or no frame texture nothing is drawn; the effect values must be set before
  // DrawRect uses them.
  if (!effect || !texture) return;
  SetFrameValues(*effect, texture);
  DrawRect(context, runtime);
}

void DS_StaticAnimation::SetFrameValues(Effect& effect, IDirect3DTexture9* texture) const {
  float colour[4];
  EffectColour(colour);
  effect.SetTechnique("Blend_Normal");
  effect.SetTexture("Texture", texture);
  effect.SetFloatArray("Color", colour, 4);
}

// Reads the play speed, then the backwards flag, then the base part, the same order WritePart
// writes; the version is ignored.
void DS_StaticAnimation::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  ReadStoredInt(archive, m_PlaySpeed, true);
  ReadStoredLong(archive, m_PlayBackwards);
  DS_SingleRectGN::ReadPart(archive);
}

void DS_StaticAnimation::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_StaticAnimation", kVersion);
  WriteStoredInt(archive, m_PlaySpeed.Get());
  // Written as a plain Long so that it matches the ReadStoredLong in ReadFields.
  archive.WriteLong(long(m_PlayBackwards.Get()));
  DS_SingleRectGN::WritePart(archive);
}

// =======================================================================================
// DS_BrownAnimation

DS_BrownAnimation::DS_BrownAnimation(const DS_BrownAnimation& other)
    : DS_ParticleRctRgnGenerator(other), m_WandererCount(other.m_WandererCount), m_SpriteScale(other.m_SpriteScale),
      m_WanderScale(other.m_WanderScale), m_RetargetPeriod(other.m_RetargetPeriod), m_SteerTime(other.m_SteerTime),
      m_AnimationSpeed(other.m_AnimationSpeed), m_Settings(other.m_Settings) {
  // The copied processes still point at the original's block, which may die first.
  RepointBrownian(m_Stored, &other.m_Settings, &m_Settings);
  RepointBrownian(m_Live, &other.m_Settings, &m_Settings);
}

void DS_BrownAnimation::RefreshSettings() {
  // Corners 0 and 3 are treated as opposite corners, and min/max order them whichever way the
  // region was drawn; e.g. corners (300, 50) and (100, 200) give x 100..300 and y 50..200.
  const D3DXVECTOR3 a = m_Region.corners[0].Get(), b = m_Region.corners[3].Get();
  m_Settings.x0 = std::min(a.x, b.x);
  m_Settings.x1 = std::max(a.x, b.x);
  m_Settings.y0 = std::min(a.y, b.y);
  m_Settings.y1 = std::max(a.y, b.y);
  // The derived values are re-read every frame through UpdateFrame, so changing a parameter
  // reaches sprites that are already wandering.
  m_Settings.speed = m_WanderScale.Derived();
  m_Settings.retargetPeriod = m_RetargetPeriod.Derived();
  m_Settings.steerTime = m_SteerTime.Derived();
}

// Stored particles are dropped after the base init, so a restarted runtime respawns its wanderers
// through KeepWandererCount; the settings are filled before the first update reads them.
void DS_BrownAnimation::InitRuntime(DS_ParticlesObj& runtime) {
  DS_ParticleRctRgnGenerator::InitRuntime(runtime);
  m_Stored.clear();
  runtime.SetBatchCount(1);
  RefreshSettings();
}

size_t DS_BrownAnimation::WandererTarget() const {
  // A stored count above kMaxParticlesPerList is cut to kMaxParticlesPerList.
  return std::min<size_t>(m_WandererCount.Get(), kMaxParticlesPerList);
}

void DS_BrownAnimation::KeepWandererCount() {
  const size_t target = WandererTarget();
  while (m_Stored.size() < target) {
    // New sprites start at a random point of the region.
    m_Stored.emplace_back(m_Region.GetRandomPoint());
    // The process gets the address of m_Settings, so it stays valid only while this object lives;
    // that is why the copy constructor repoints it.
    m_Stored.back().EmplaceProcess<PBrownian>(&m_Settings);
  }
  // The newest sprites go first.
  while (m_Stored.size() > target) m_Stored.pop_back();
}

void DS_BrownAnimation::UpdateFrame(double time, DS_ParticlesObj& runtime) {
  m_AnimationSpeed.Advance(time);
  if (!m_Frames.empty()) m_Frames[0].AdvanceFrame(m_AnimationSpeed.Time());
  // Parameter changes reach the live sprites through the block.
  RefreshSettings();
  // The settings are refreshed before the base update, so this frame's wandering uses the current
  // parameters; the count is adjusted afterwards, so newly added sprites are drawn at their spawn
  // point this frame.
  DS_ParticleGenerator::UpdateFrame(time, runtime);
  KeepWandererCount();

  // Room for one quad per stored particle is reserved before locking; if the lock fails, nothing
  // is drawn this frame, although the particles have already moved.
  runtime.ReserveQuads(0, m_Stored.size());
  if (!runtime.LockBatch(0)) return;
  float w = 0.0f, h = 0.0f;
  // All sprites share one size and one colour, both taken once per frame.
  SpriteSize(*this, m_SpriteScale.Derived(), w, h);
  const D3DCOLOR colour = ParticleColor(m_Color1, 1.0f);
  size_t slot = 0;
  for (const Particle& particle : m_Stored) {
    SpriteQuad quad = SpriteQuad::FromCenter(particle.position, w, h);
    quad.SetColor(colour);
    // Slots count up from 0, so the quads fill the batch densely in list order.
    runtime.WriteQuad(quad, 0, slot++);
  }
  runtime.UnlockBatch(0);
}

// The field order mirrors WritePart; only the animation speed depends on the version.
void DS_BrownAnimation::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredInt(archive, m_WandererCount);
  ReadStoredInt(archive, m_SpriteScale, true);
  ReadStoredInt(archive, m_WanderScale, true);
  ReadStoredInt(archive, m_RetargetPeriod, true);
  ReadStoredInt(archive, m_SteerTime, true);
  // Older records play at the constructor's speed.
  if (version > 1) ReadStoredInt(archive, m_AnimationSpeed, true);
  DS_ParticleRctRgnGenerator::ReadPart(archive);
}

void DS_BrownAnimation::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_BrownAnimation", kVersion);
  WriteStoredInt(archive, m_WandererCount.Get());
  WriteStoredInt(archive, m_SpriteScale.Get());
  WriteStoredInt(archive, m_WanderScale.Get());
  WriteStoredInt(archive, m_RetargetPeriod.Get());
  WriteStoredInt(archive, m_SteerTime.Get());
  WriteStoredInt(archive, m_AnimationSpeed.Get());
  DS_ParticleRctRgnGenerator::WritePart(archive);
}

// =======================================================================================
// PathWalker

void PathWalker::Walk(const std::vector<D3DXVECTOR3>& points, float step, D3DXVECTOR3& previous,
                      D3DXVECTOR3& current) {
  // previous takes the old position first, so an empty list leaves both positions equal to the old
  // one.
  previous = current;
  const size_t n = points.size();
  if (n == 0) return;
  if (n == 1) {
    current = points[0];
    return;
  }
  // A state the list cannot hold (a shorter path than the walker was on) starts over.
  const bool validIndex = backwards ? (index >= 1 && index < n) : (index + 1 < n);
  // The negated comparison also catches a NaN distance.
  if (!validIndex || !(distance >= 0.0f) || !std::isfinite(distance)) Restart();
  // A negative, zero, NaN or infinite step becomes 0: the walker stays where it is, but its
  // position is still recomputed.
  if (!(step > 0.0f) || !std::isfinite(step)) step = 0.0f;

  // Coincident points (or points that are not numbers) leave no way to walk: every
  // segment would be passed at once, for ever.
  double roundTrip = 0.0;
  // Each segment counts twice, once out and once back; e.g. points (0,0), (3,4), (3,10) give 2 *
  // (5 + 6) = 22.
  for (size_t i = 0; i + 1 < n; ++i) roundTrip += 2.0 * double(Length(points[i + 1] - points[i]));
  if (!(roundTrip > 0.0) || !std::isfinite(roundTrip)) {
    current = points[index];
    return;
  }
  // Whole round trips end where they began: only the rest is walked, so that a huge
  // step does not pass millions of segments.
  if (double(step) >= roundTrip) step = float(std::fmod(double(step), roundTrip));

  D3DXVECTOR3 p, d;
  float length = 0.0f;
  // After the reduction the walk passes each segment at most twice; the bound only
  // guards against rounding.
  const size_t maxPasses = 2 * n + 2;
  for (size_t pass = 0;; ++pass) {
    // Example trace: distance 0, step 8, segment length 5: 8 > 5, so the walker moves on and
    // distance becomes 8 - 5 - 8 = -5; the next pass adds 8 back, leaving 3 into the next segment.
    distance += step;
    p = points[index];
    d = points[backwards ? index - 1 : index + 1] - p;
    length = Length(d);
    // A distance exactly equal to the length ends on the segment's end point without turning.
    if (distance <= length) break;
    if (pass >= maxPasses) {
      // Past the bound the walker is clamped to the end of its current segment.
      distance = length;
      break;
    }
    if (backwards) {
      --index;
      // Reaching point 0 turns the walk forwards again, so the next segment runs back over the
      // same points.
      if (index == 0) backwards = 0;
    } else {
      ++index;
      if (index == n - 1) backwards = 1;
    }
    // The next pass adds the step again: what is carried over is distance - length.
    distance -= length + step;
  }
  // Interpolates along the segment; a zero-length segment puts the sprite on its start point.
  current = length > 0.0f ? p + d * (distance / length) : p;
}

// =======================================================================================
// DS_PathGenerator

bool DS_PathGenerator::ReadPart(DS_IOF_Virtual& archive) {
  // The version from the record head goes to ReadFields; success means the archive reports no
  // failure after the whole part, base included.
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_PathGenerator::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  unsigned count = 0;
  // When ReadListCount returns false no points are read, and the base part is read straight after.
  if (ReadListCount(archive, count, kPointBytes)) {
    // The loop stops at the first archive failure; points are appended to m_PathPoints, which is
    // not cleared here.
    for (unsigned i = 0; i < count && !archive.Failed(); ++i) {
      D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
      archive.ReadFloat(point.x);
      archive.ReadFloat(point.y);
      archive.ReadFloat(point.z);
      // A point whose floats were not all read is dropped.
      if (archive.Failed()) break;
      // Every point is read so the fields after the list stay in step.
      if (m_PathPoints.size() < kMaxPathPoints) m_PathPoints.push_back(point);
    }
  }
  DS_TexParticleGenerator::ReadPart(archive);
}

void DS_PathGenerator::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_PathGenerator", kVersion);
  // An unsigned count followed by three floats per point, the layout ReadFields reads.
  archive.WriteUInt(unsigned(m_PathPoints.size()));
  for (D3DXVECTOR3 point : m_PathPoints) {
    archive.WriteFloat(point.x);
    archive.WriteFloat(point.y);
    archive.WriteFloat(point.z);
  }
  DS_TexParticleGenerator::WritePart(archive);
}

// =======================================================================================
// DS_PathAnimtion

void DS_PathAnimtion::InitRuntime(DS_ParticlesObj& runtime) {
  // When m_Flag is not set, a two-point horizontal path across the middle of the picture is used;
  // e.g. a 900 x 600 picture gives (300, 300) to (600, 300).
  if (!m_Flag) {
    const float w = float(g_ScreenLayout.pictureWidth), h = float(g_ScreenLayout.pictureHeight);
    m_PathPoints = {D3DXVECTOR3(w / 3.0f, h / 2.0f, 0.0f), D3DXVECTOR3(2.0f * w / 3.0f, h / 2.0f, 0.0f)};
  }
  // Both positions start on the first point, so the first movement and heading come only from the
  // walk.
  if (!m_PathPoints.empty()) m_Previous = m_Current = m_PathPoints.front();
  DS_TexParticleGenerator::InitRuntime(runtime);
  m_Stored.clear();
  runtime.SetBatchCount(1);
  // The walker restarts at segment 0, walking forwards, which matches the positions set above.
  m_Walker.Restart();
}

void DS_PathAnimtion::UpdateFrame(double time, DS_ParticlesObj& runtime) {
  m_WalkSpeed.Advance(time);
  m_AnimationSpeed.Advance(time);
  if (!m_Frames.empty()) m_Frames[0].AdvanceFrame(m_AnimationSpeed.Time());
  SpriteStep(runtime, m_WalkSpeed.LastStep());
}

void DS_PathAnimtion::SpriteStep(DS_ParticlesObj& runtime, float step) {
  runtime.ReserveQuads(0, 1);
  if (!runtime.LockBatch(0)) return;
  float w = 0.0f, h = 0.0f;
  SpriteSize(*this, m_SpriteScale.Derived(), w, h);
  // The walk happens inside the lock, so the quad written next uses the new position.
  m_Walker.Walk(m_PathPoints, step, m_Previous, m_Current);
  runtime.WriteQuad(PathSprite(w, h), 0, 0);
  runtime.UnlockBatch(0);
}

SpriteQuad DS_PathAnimtion::PathSprite(float width, float height) {
  SpriteQuad quad;
  // Mode 1 turns the sprite along its travel, mode 2 mirrors it by horizontal direction, mode 3
  // flips it by vertical direction; any other value only centres it.
  const int orient = m_OrientMode.Get();
  if (orient == 1) {
    const D3DXVECTOR3 moved = m_Current - m_Previous;
    const float length = Length(moved);
    // Only a real, finite move updates the heading; standing still keeps the last one.
    if (length > 0.0f && std::isfinite(length)) m_Heading = moved / length;
    const D3DXVECTOR3& d = m_Heading;
    // n is d turned a quarter turn in the picture plane, so the width runs along the path and the
    // height across it; e.g. heading (1, 0, 0) gives n (0, -1, 0).
    const D3DXVECTOR3 n(d.y, -d.x, 0.0f);
    quad = SpriteQuad::FromAxes(m_Current, d * width, n * height, 1.0f);
  } else {
    quad = SpriteQuad::FromCenter(m_Current, width, height);
  }
  bool mirror = m_MirrorHorizontal.Get() != 0;
  bool flip = m_FlipVertical.Get() != 0;
  // Moving left, or not moving in x, toggles the mirror, so a set MirrorHorizontal is undone while
  // the sprite moves left.
  if (orient == 2 && m_Previous.x - m_Current.x >= 0.0f) mirror = !mirror;
  // An increasing y toggles the flip.
  if (orient == 3 && m_Previous.y - m_Current.y < 0.0f) flip = !flip;
  quad.Mirror(mirror, flip);
  quad.SetColor(ParticleColor(m_Color1, 1.0f));
  return quad;
}

// The field order matches WritePart: two Int values, three Long flags, the animation speed from
// version 2, then the path part.
void DS_PathAnimtion::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredInt(archive, m_WalkSpeed, true);
  ReadStoredInt(archive, m_SpriteScale, true);
  ReadStoredLong(archive, m_OrientMode);
  ReadStoredLong(archive, m_FlipVertical);
  ReadStoredLong(archive, m_MirrorHorizontal);
  // Older records play at the constructor's speed.
  if (version > 1) ReadStoredInt(archive, m_AnimationSpeed, true);
  DS_PathGenerator::ReadPart(archive);
}

void DS_PathAnimtion::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_PathAnimtion", kVersion);
  WriteStoredInt(archive, m_WalkSpeed.Get());
  WriteStoredInt(archive, m_SpriteScale.Get());
  archive.WriteLong(long(m_OrientMode.Get()));
  archive.WriteLong(long(m_FlipVertical.Get()));
  archive.WriteLong(long(m_MirrorHorizontal.Get()));
  // The animation speed is always written, which is what makes every new record version 2.
  WriteStoredInt(archive, m_AnimationSpeed.Get());
  DS_PathGenerator::WritePart(archive);
}
