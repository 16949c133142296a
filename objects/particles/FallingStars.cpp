/*
 * Runs the falling-stars generator. Each frame the base update steps the particles, EmitStars
 * appends new stars to the stored list and trails along their paths, and FillStars writes stars
 * and trails into four quad batches. Render then draws those batches into a particle mask and a
 * glow mask and composites both over the scene. InitRuntime must run first: it sets the four
 * batches that FillStars and Render check for, and empties the stored list so that it holds only
 * stars.
 */
#include "objects/particles/FallingStars.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/RenderMath.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "objects/particles/ParticleSprites.h"
#include "platform/effect/Effect.h"

#include <cstdint>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_FallingStars);

// ---------------------------------------------------------------------------------------
// DS_FallingStars

DS_FallingStars::DS_FallingStars() {
  m_Life.SetFactor(0.01f);
  m_EmissionRate.SetFactor(2.0f);
  m_Size.SetFactor(0.01f);
}

void DS_FallingStars::InitRuntime(DS_ParticlesObj& runtime) {
  DS_ParticleRctRgnGenerator::InitRuntime(runtime);
  AcquireRenderTarget();
  // Dropping the document's stored particles leaves m_Stored holding only stars, which EmitStars
  // measures against the list's limit.
  m_Stored.clear();
  runtime.SetBatchCount(kBatchCount);
}

void DS_FallingStars::UpdateFrame(double time, DS_ParticlesObj& runtime) {
  DS_ParticleGenerator::UpdateFrame(time, runtime);
  EmitStars();
  FillStars(runtime);
}

void DS_FallingStars::EmitStars() {
  const double t = m_Clock.Time();
  EmitAlongPaths(t);
  // Stars per second times the time since the last star time, doubled: the draw below
  // averages half of it. Count saturates, so a huge rate or a long gap cannot overflow.
  const std::uint64_t n = 2u * std::uint64_t(m_StarRate.Count(t));
  // The draw is uniform in 0..n, so it averages n / 2, which is the expected count. For example, a
  // count of 3 gives n = 6 and a draw from 0 to 6.
  const std::uint64_t drawn = std::uint64_t(std::rand()) % (n + 1u);
  // This is the room left in the list. It is zero once the list is full, so the subtraction cannot
  // wrap.
  const size_t room = m_Stored.size() < kMaxParticlesPerList ? kMaxParticlesPerList - m_Stored.size() : 0;
  const size_t count = drawn < room ? size_t(drawn) : room;
  for (size_t i = 0; i < count; ++i) AddStar();
}

void DS_FallingStars::AddStar() {
  const float speed = m_StarSpeed.Derived();
  const float fadeIn = m_FadeInTime.Seconds();
  const float shown = m_ShownTime.Seconds();
  const float fadeOut = m_FadeOutTime.Seconds();
  const D3DXVECTOR4& d = m_Direction.direction;

  m_Stored.emplace_back(m_Region.GetRandomPoint());
  Particle& star = m_Stored.back();
  star.channels[Particle::kOpacity] = 0.0f;
  star.channels[Particle::kAngle] = float(std::rand()) / 32767.0f * 2.0f * kPi;
  // The age limit covers all three phases. With fadeIn 1, shown 2 and fadeOut 1, the star dies at
  // age 4. Its opacity climbs from 0 to 1 over ages 0 to 1, then falls back to 0 over ages 3 to 4.
  star.EmplaceProcess<PAgeConst>(shown + fadeIn + fadeOut);
  // Stage y grows downwards: direction 90 flies up the screen.
  star.EmplaceProcess<PKinetic>(D3DXVECTOR3(d.x * speed, -d.y * speed, d.z * speed), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  star.EmplaceProcess<PFade>(Particle::kOpacity, 0.0f, fadeIn, 1.0f);
  // The spin follows the speed: a speed of 500 gives a spin rate of 1, and its sign is chosen at
  // random.
  const float spin = speed * 0.002f;
  star.EmplaceProcess<PSpin>((std::rand() & 1) ? -spin : spin);
  star.EmplaceProcess<PFade>(Particle::kOpacity, fadeIn + shown, fadeIn + shown + fadeOut, -1.0f);
}

void DS_FallingStars::FillStars(DS_ParticlesObj& runtime) {
  // Until InitRuntime has set four batches there is nowhere to write.
  if (runtime.BatchCount() < kBatchCount) return;
  const float starSize = float(m_StarSize.Get());
  const float glowScale = m_GlowScale.Derived();
  const float trailSize = starSize * m_Size.Derived();
  const float alpha = TimeLine().GetAlpha();
  // Both counts are capped at the list limit, so the quads reserved match the slots the loops can
  // fill.
  const size_t stars = m_Stored.size() < kMaxParticlesPerList ? m_Stored.size() : kMaxParticlesPerList;
  const size_t trails = m_Live.size() < kMaxParticlesPerList ? m_Live.size() : kMaxParticlesPerList;
  runtime.ReserveQuads(kStarBatch, stars);
  runtime.ReserveQuads(kStarGlowBatch, stars);
  runtime.ReserveQuads(kTrailBatch, trails);
  runtime.ReserveQuads(kTrailGlowBatch, trails);

  const bool starLocked = runtime.LockBatch(kStarBatch);
  const bool starGlowLocked = runtime.LockBatch(kStarGlowBatch);
  // Sprites are written only when both batches of a pair are locked. Each lock that did succeed is
  // still released below.
  if (starLocked && starGlowLocked) {
    const ParticleSpriteWriter glows(runtime, kStarGlowBatch, m_Color2, starSize * glowScale, alpha);
    size_t slot = 0;
    for (const Particle& star : m_Stored) {
      if (slot >= stars) break;
      // A star is drawn turned by its angle, while its glow comes from the writer at the glow
      // scale.
      BuildRotatedParticleSprite(runtime, m_Color1, star, slot, starSize, starSize, alpha);
      glows.Write(star, slot);
      ++slot;
    }
  }
  if (starLocked) runtime.UnlockBatch(kStarBatch);
  if (starGlowLocked) runtime.UnlockBatch(kStarGlowBatch);

  const bool trailLocked = runtime.LockBatch(kTrailBatch);
  const bool trailGlowLocked = runtime.LockBatch(kTrailGlowBatch);
  if (trailLocked && trailGlowLocked) {
    const ParticleSpriteWriter trailSprites(runtime, kTrailBatch, m_Color1, trailSize, alpha);
    const ParticleSpriteWriter trailGlows(runtime, kTrailGlowBatch, m_Color2, trailSize * glowScale, alpha);
    size_t slot = 0;
    for (const Particle& particle : m_Live) {
      if (slot >= trails) break;
      trailSprites.Write(particle, slot);
      trailGlows.Write(particle, slot);
      ++slot;
    }
  }
  if (trailLocked) runtime.UnlockBatch(kTrailBatch);
  if (trailGlowLocked) runtime.UnlockBatch(kTrailGlowBatch);
}

void DS_FallingStars::Render(DS_ABRender& context, DS_ParticlesObj& runtime) {
  Effect* effect = m_Effect.Get();
  // Without the effect or the masks' target there is nothing to composite with: the
  // picture stays as it is.
  if (!effect || !m_RenderTarget || !m_RenderTarget->IsValid() || runtime.BatchCount() < kBatchCount) return;
  effect->SetTechnique("BlendMask_Max");
  // If the mask cannot be begun, the frame draws nothing from this generator.
  if (!BeginMask(context, 0x00000000)) return;
  // Frame textures pair with batches: 0 for stars, 1 for trails, 2 for star glows and 3 for trail
  // glows.
  effect->SetTexture("Texture1", FrameTexture(0));
  DrawMaskBatch(context, kStarBatch, effect);
  effect->SetTexture("Texture1", FrameTexture(1));
  DrawMaskBatch(context, kTrailBatch, effect);

  // This switches drawing to the glow mask. It returns the finished particle mask, which the
  // composite reads at the end.
  IDirect3DTexture9* particleMask = SwapToGlowMask();
  effect->SetTexture("Texture1", FrameTexture(3));
  // Trail glows are drawn before star glows, so under the max blend the star glows lie over them.
  DrawMaskBatch(context, kTrailGlowBatch, effect);
  effect->SetTexture("Texture1", FrameTexture(2));
  DrawMaskBatch(context, kStarGlowBatch, effect);
  EndMask(context);

  DrawGlowComposite(context, effect, particleMask);
}

// ---------------------------------------------------------------------------------------
// Record

void DS_FallingStars::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // Fields are read in exactly the order WritePart writes them, and the version is ignored.
  ReadStoredInt(archive, m_StarSpeed, true);
  ReadStoredInt(archive, m_StarRate, false);
  ReadStoredInt(archive, m_Direction, false);
  ReadStoredInt(archive, m_StarSize, false);
  ReadStoredInt(archive, m_GlowScale, true);
  ReadStoredInt(archive, m_ShownTime, true);
  ReadStoredInt(archive, m_FadeInTime, true);
  ReadStoredInt(archive, m_FadeOutTime, true);
  m_Region.Read(archive);
  DS_TexParticleGenerator::ReadPart(archive);
}

// The region and the textured part come after the eight values, so ReadFields must keep the same
// order.
void DS_FallingStars::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_FallingStars", kVersion);
  WriteStoredInt(archive, m_StarSpeed.Get());
  WriteStoredInt(archive, m_StarRate.Get());
  WriteStoredInt(archive, m_Direction.Get());
  WriteStoredInt(archive, m_StarSize.Get());
  WriteStoredInt(archive, m_GlowScale.Get());
  WriteStoredInt(archive, m_ShownTime.Get());
  WriteStoredInt(archive, m_FadeInTime.Get());
  WriteStoredInt(archive, m_FadeOutTime.Get());
  m_Region.Write(archive);
  DS_TexParticleGenerator::WritePart(archive);
}
