/*
 * Draws one fixed textured quad and, for the plant, sways it through an effect. DS_SingleRectGN
 * writes its quad into batch 0 once during InitRuntime, and DrawRect only draws what is already
 * there. DS_Plant advances its sway clock in UpdateFrame, and Render sets the effect's values
 * before calling DrawRect. In the archive, each class writes its own record head and fields, then
 * its base's part. Reading follows the same order, so the two sides must stay in step.
 */
#include "objects/particles/Plants.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

#include <algorithm>

DS_REGISTER_OBJECT_READER(DS_Plant);

// =======================================================================================
// DS_SingleRectGN

SpriteQuad DS_SingleRectGN::RectQuad() const {
  // FromMediaQuad's default texture coordinates put c0 and c2 on the picture's top edge.
  SpriteQuad quad = SpriteQuad::FromMediaQuad(m_Rect);
  quad.Mirror(m_MirrorHorizontal.Get() != 0, m_MirrorVertical.Get() != 0);
  quad.SetColor(ParticleColor(m_Color1, 1.0f));
  return quad;
}

void DS_SingleRectGN::InitRuntime(DS_ParticlesObj& runtime) {
  DS_StaticGenerator::InitRuntime(runtime);
  runtime.SetBatchCount(1);
  // The slot must be reserved before LockBatch, or WriteQuad would have no slot 0 to fill.
  runtime.ReserveQuads(0, 1);
  // The quad is fixed for the object's life: written once here, never again.
  if (!runtime.LockBatch(0)) return;
  runtime.WriteQuad(RectQuad(), 0, 0);
  runtime.UnlockBatch(0);
}

void DS_SingleRectGN::DrawRect(DS_ABRender& context, DS_ParticlesObj& runtime) {
  Effect* effect = m_Effect.Get();
  if (!effect) return;
  const UINT quads = runtime.DrawableQuads(0);
  // A zero count makes no draw call, for example when the batch was never written.
  if (quads) context.DrawQuadRange(runtime.Batch(0), &effect, 0, quads);
}

bool DS_SingleRectGN::ReadPart(DS_IOF_Virtual& archive) {
  // ReadKnownRecordHead consumes this part's head and supplies the version that ReadFields
  // branches on.
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_SingleRectGN::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  m_Rect.Read(archive);
  if (version < 2) {
    // Older records carry two more values after the quad that nothing uses.
    float ignored = 0.0f;
    archive.ReadFloat(ignored);
    archive.ReadFloat(ignored);
  }
  // The static part follows the quad in the stream, matching WritePart's order.
  DS_StaticGenerator::ReadPart(archive);
}

void DS_SingleRectGN::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_SingleRectGN", kVersion);
  m_Rect.Write(archive);
  DS_StaticGenerator::WritePart(archive);
}

// =======================================================================================
// DS_Plant

void DS_Plant::UpdateFrame(double time, DS_ParticlesObj&) { m_SwaySpeed.Advance(time); }

void DS_Plant::EffectColour(float colour[4]) const {
  const DS_TimeLineControl& timeLine = TimeLine();
  colour[0] = colour[1] = colour[2] = 1.0f;
  // Only the colour-alpha fade target feeds the time line's alpha into the effect; any other
  // target leaves alpha at 1.
  colour[3] = timeLine.m_FadeTarget.Get() == DS_TimeLineControl::kFadeColorAlpha ? timeLine.GetAlpha() : 1.0f;
}

void DS_Plant::Render(DS_ABRender& context, DS_ParticlesObj& runtime) {
  Effect* effect = m_Effect.Get();
  IDirect3DTexture9* texture = FrameTexture(0);
  // Without its effect or its picture the plant has nothing to sway.
  if (!effect || !texture) return;
  // DrawRect uses the effect as it finds it, so the sway values must be set first.
  SetSwayValues(*effect, texture);
  DrawRect(context, runtime);
}

void DS_Plant::SetSwayValues(Effect& effect, IDirect3DTexture9* texture) const {
  float colour[4];
  EffectColour(colour);
  effect.SetTechnique("Main");
  effect.SetTexture("Texture", texture);
  effect.SetFloat("Time", float(m_SwaySpeed.Time()));  // as the effect always had it
  effect.SetFloat("Frequency", m_Frequency.Derived());
  effect.SetFloat("WMagnitude", m_WMagnitude.Derived());
  effect.SetFloat("BMagnitude", m_BMagnitude.Derived());
  effect.SetFloatArray("color", colour, 4);
}

void DS_Plant::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // Passing true reads through the setters, so each derived value used by SetSwayValues follows
  // the stored one.
  ReadStoredInt(archive, m_SwaySpeed, true);
  ReadStoredInt(archive, m_Frequency, true);
  ReadStoredInt(archive, m_WMagnitude, true);
  ReadStoredInt(archive, m_BMagnitude, true);
  // This reads the single-rectangle part's own record head, as written last by WritePart.
  DS_SingleRectGN::ReadPart(archive);
}

void DS_Plant::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_Plant", kVersion);
  // These four writes must keep ReadFields' order.
  WriteStoredInt(archive, m_SwaySpeed.Get());
  WriteStoredInt(archive, m_Frequency.Get());
  WriteStoredInt(archive, m_WMagnitude.Get());
  WriteStoredInt(archive, m_BMagnitude.Get());
  DS_SingleRectGN::WritePart(archive);
}
