/*
 * Places and animates single-sprite props. Grass blades are spread along the bottom of an area. A
 * stat-obj is a fixed, rotated picture whose screen bounds follow its turned axes. A flower sways
 * about that fixed placement, and a discharge switches to a random different frame. Grass and
 * flower lean the up axis by SwayLean of a sine of time and shift the centre so the base stays
 * put; both default their time line to slowing the clock, and they apply its alpha only when the
 * fade target is colour alpha. Flower and discharge write their own record head, then the stat-obj
 * part.
 */
#include "objects/sprites/Anchored.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/Numeric.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_GrassConstructor);
DS_REGISTER_OBJECT_READER(DS_StatObjConstructor);
DS_REGISTER_OBJECT_READER(DS_FlowerConstructor);
DS_REGISTER_OBJECT_READER(DS_DischargeConstructor);

namespace {

constexpr float kRandMax = 32767.0f;
constexpr float kPi = 3.1415927f;
constexpr double kPiDouble = 3.14159265358979323846;
constexpr float kMaxLeanDegrees = 89.0f;

// A draw from rand() divided by kRandMax.
float UnitDraw() { return float(rand()) / kRandMax; }

D3DCOLOR FadedByColourTimeLine(DS_BaseSpriteProp& d, D3DCOLOR color) {
  // These systems slow their clock with the time line (FADE TARGET 2) rather than fade.
  if (d.TimeLine().m_FadeTarget.Get() == DS_TimeLineControl::kFadeColorAlpha) {
    // The qualified call reaches the base class's fade directly, so the derived overrides that
    // call this helper do not call themselves again.
    return d.DS_BaseSpriteProp::ApplyTimeLineAlpha(color);
  }
  return color;
}

}  // namespace

float SwayLean(float degrees) {
  if (std::isnan(degrees)) degrees = 0.0f;
  // At 90 degrees the blade would lie flat: 1 / tan 0 is infinite.
  if (degrees > kMaxLeanDegrees) degrees = kMaxLeanDegrees;
  if (degrees < -kMaxLeanDegrees) degrees = -kMaxLeanDegrees;
  // 180 - (degrees + 90) is 90 - degrees, and 1 / tan(90 - a) equals tan(a): the result is the
  // sideways shift per unit of height; e.g. 45 gives 1, 0 gives about 0, and the clamp at 89 gives
  // about 57.3.
  return 1.0f / std::tan((180.0f - (degrees + 90.0f)) * 2.0f * kPi / 360.0f);
}

// ---------------------------------------------------------------------------------------
// Grass

DS_GrassConstructor::DS_GrassConstructor() {
  // New blades default to the clock fade target, under which FadedByColourTimeLine leaves colours
  // unchanged.
  m_TimeLine->m_FadeTarget.StoreWithSnapshot(DS_TimeLineControl::kFadeClock);
}

void DS_GrassConstructor::Write(DS_IOF_Virtual& archive) {
  // The sway float comes first, then the base part, the order ReadFields reads.
  WriteRecordHead(archive, L"DS_GrassConstructor", kVersion);
  archive.WriteFloat(m_Sway);
  DS_BaseSpriteProp::WritePart(archive);
}

void DS_GrassConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  archive.ReadFloat(m_Sway);
  DS_BaseSpriteProp::ReadPart(archive);
}

void DS_GrassConstructor::InitSprite(DS_SpriteState& s) {
  const float left = LeftPixels();
  // x is drawn evenly between the area's left and right pixels.
  const float x = left + UnitDraw() * (RightPixels() - left);
  s.position.x = x;
  s.position.y = BottomPixels() - s.halfHeight;  // standing on the area's bottom edge
  // RootX keeps the blade's unswayed x, so UpdateSprite can lean from it each frame; SwayOffset
  // staggers the blades' phases.
  RootX(s) = x;
  SwayOffset(s) = UnitDraw() * 1.5707964f;
  // Half the blades are mirrored.
  s.rightAxis = D3DXVECTOR3((rand() & 1) ? -1.0f : 1.0f, 0.0f, 0.0f);
}

void DS_GrassConstructor::UpdateSprite(DS_SpriteState& s) {
  // The wave runs once across the picture; a picture of width 0 has no wave.
  const float width = PictureWidth();
  // e.g. a blade at x = 200 on a 400-wide picture sits half a turn (pi) along the wave.
  const float across = width != 0.0f ? s.position.x / width * 2.0f * kPi : 0.0f;
  // The object time grows for days: taken to one turn in double before it joins the angle.
  const float d = std::sin(float(std::fmod(AccumulatedTime(), 2.0 * kPiDouble)) + SwayOffset(s) + across);
  // d lies in -1..1, so m_Sway is the largest lean in degrees, which SwayLean clamps to 89.
  const float t = SwayLean(d * m_Sway);
  s.upAxis = D3DXVECTOR3(t, 1.0f, 0.0f);
  // The blade's bottom centre stays at its root while its top leans.
  s.position.x = RootX(s) - t * s.halfHeight;
}

D3DCOLOR DS_GrassConstructor::ApplyTimeLineAlpha(D3DCOLOR color) { return FadedByColourTimeLine(*this, color); }

// ---------------------------------------------------------------------------------------
// Stat-obj

DS_StatObjConstructor::DS_StatObjConstructor() { D3DXMatrixIdentity(&m_RotationMatrix); }

DS_ABObj* DS_StatObjConstructor::CreateRuntimeObject() {
  // A description read from a document is placed; a new one starts at the picture's middle.
  if (!m_Flag) {
    // Half the picture's width and height go into extra1 and extra2; setting m_Flag afterwards
    // means later calls keep an object where it has been placed.
    m_Bounds.extra1.Store(int(g_ScreenLayout.pictureWidth / 2));
    m_Bounds.extra2.Store(int(g_ScreenLayout.pictureHeight / 2));
    m_Flag = true;
  }
  return DS_ParticleSystemCtrl::CreateRuntimeObject();
}

QuadVertices& DS_StatObjConstructor::GetScreenQuad(QuadVertices& out) {
  // out is reset first, so only the rectangle from m_Bounds is left in it.
  out = QuadVertices();
  out.SetRect(float(m_Bounds.left.Get()), float(m_Bounds.top.Get()), float(m_Bounds.right.Get()),
              float(m_Bounds.bottom.Get()));
  return out;
}

bool DS_StatObjConstructor::HitTest(float x, float y) { return m_Bounds.ContainsScreenPoint(x, y); }

void DS_StatObjConstructor::PlaceSprite(DS_SpriteState& s) {
  s.position.x = CentreX();
  s.position.y = CentreY();
  s.UpdateHalfSize(m_SpriteSize.Get());
  SpriteColor(s);
  // Degrees are negated and turned into radians; e.g. 90 gives -pi/2. The matrix is kept for the
  // flower's UpdateSprite.
  D3DXMatrixRotationZ(&m_RotationMatrix, -float(m_Rotation.Get()) * kPi / 180.0f);
  const D3DXVECTOR3 right(1.0f, 0.0f, 0.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXVec3TransformCoord(&s.rightAxis, &right, &m_RotationMatrix);
  D3DXVec3TransformCoord(&s.upAxis, &up, &m_RotationMatrix);
  UpdateBounds(s);
}

void DS_StatObjConstructor::UpdateBounds(const DS_SpriteState& s) {
  const D3DXVECTOR3& r = s.rightAxis;
  const D3DXVECTOR3& u = s.upAxis;
  const float x = s.position.x;
  const float y = s.position.y;
  const float hw = s.halfWidth;
  const float hh = s.halfHeight;
  // This is the axis-aligned box of the turned rectangle: each half extent adds the absolute axis
  // components times the half sizes; unturned axes give x ± halfWidth, and at 90 degrees width and
  // height swap. SaturateToInt keeps huge values within int.
  m_Bounds.left.StoreWithSnapshot(SaturateToInt(x - std::fabs(r.x * hw) - std::fabs(u.x * hh)));
  m_Bounds.right.StoreWithSnapshot(SaturateToInt(x + std::fabs(r.x * hw) + std::fabs(u.x * hh)));
  m_Bounds.top.StoreWithSnapshot(SaturateToInt(y - std::fabs(u.y * hh) - std::fabs(r.y * hw)));
  m_Bounds.bottom.StoreWithSnapshot(SaturateToInt(y + std::fabs(r.y * hw) + std::fabs(u.y * hh)));
}

bool DS_StatObjConstructor::ReadPart(DS_IOF_Virtual& archive) {
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_StatObjConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  m_Bounds.Read(archive);
  int rotation = int(m_Rotation.Get());
  archive.ReadInt(rotation);
  m_Rotation.Store(unsigned(rotation));
  // Version 1 records still hold two flip Longs, which are read into the flags; WritePart writes
  // no flips, so they vanish on the next save.
  if (version < 2) {
    long flip = m_FlipVertical.Get();
    archive.ReadLong(flip);
    m_FlipVertical.Store(int(flip));
    flip = m_FlipHorizontal.Get();
    archive.ReadLong(flip);
    m_FlipHorizontal.Store(int(flip));
  }
  DS_BaseSpriteProp::ReadPart(archive);
}

void DS_StatObjConstructor::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_StatObjConstructor", kVersion);
  m_Bounds.Write(archive);
  archive.WriteInt(int(m_Rotation.Get()));
  DS_BaseSpriteProp::WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// Flower

DS_FlowerConstructor::DS_FlowerConstructor() {
  m_TimeLine->m_FadeTarget.StoreWithSnapshot(DS_TimeLineControl::kFadeClock);
}

void DS_FlowerConstructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_FlowerConstructor", kVersion);
  archive.WriteFloat(m_Sway);
  DS_StatObjConstructor::WritePart(archive);
}

void DS_FlowerConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  archive.ReadFloat(m_Sway);
  DS_StatObjConstructor::ReadPart(archive);
}

void DS_FlowerConstructor::UpdateSprite(DS_SpriteState& s) {
  // The animation clock, not the object time: the sway follows the animation speed.
  const float d = std::sin(float(std::fmod(m_AnimationSpeed.Time(), 2.0 * kPiDouble)) + s.velocity.y);
  const float t = SwayLean(d * m_Sway);
  const D3DXVECTOR3 lean(t, 1.0f, 0.0f);
  // The lean is turned by the stat-obj rotation, so the flower sways in its own turned frame.
  D3DXVec3TransformCoord(&s.upAxis, &lean, &m_RotationMatrix);
  // The bottom centre of the turned picture stays where PlaceSprite put it.
  const D3DXVECTOR3& r = s.rightAxis;
  s.position.x = CentreX() - r.x * s.halfHeight * t;
  s.position.y = CentreY() - t * s.halfHeight * r.y;
}

D3DCOLOR DS_FlowerConstructor::ApplyTimeLineAlpha(D3DCOLOR color) { return FadedByColourTimeLine(*this, color); }

// ---------------------------------------------------------------------------------------
// Discharge

void DS_DischargeConstructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_DischargeConstructor", kVersion);
  DS_StatObjConstructor::WritePart(archive);
}

void DS_DischargeConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned) { DS_StatObjConstructor::ReadPart(archive); }

unsigned DS_DischargeConstructor::NextFrame(unsigned index) {
  // Draws until the result differs from index; with two frames this always returns the other one,
  // and an index of frames or more is never drawn, so the first draw is kept.
  const unsigned frames = UsableFrameCount(m_FrameCount);
  // One frame has no other to switch to: drawing until one differs would never end.
  if (frames < 2) return 0;
  unsigned r;
  do {
    r = unsigned(rand()) % frames;
  } while (r == index);
  return r;
}
