/*
 * Decides what a sprite does at one side of its area. SetSide picks the side and takes that side's
 * outside and crossing tests from a fixed table. Enter, BeginBounce, BeginReturn and Continue then
 * change the per-sprite state according to the mode. Mode 0 fades the sprite out, waits, wraps it
 * to the opposite side and fades it in; mode 1 bounces it off the edge; mode 2 turns it round and
 * holds it at the edge for a random delay. boundarySide set to -1 releases the sprite from the
 * side.
 */
#include "objects/sprites/BoundControl.h"

#include "core/params/CompositeParams.h"
#include "core/params/StoredParams.h"
#include "layers/RecordHead.h"

namespace {

// The outside and the crossing test of each side, top, bottom, left and right.
struct SideTests {
  DS_BoundControl::Test outside;
  DS_BoundControl::Test crossing;
};
// Indexed by side: 0 top, 1 bottom, 2 left, 3 right; the same numbering is used by the switches in
// Enter and Continue.
constexpr SideTests kSideTests[4] = {
    {&DS_SpriteState::IsOutsideTop, &DS_SpriteState::CrossesTopEdge},
    {&DS_SpriteState::IsOutsideBottom, &DS_SpriteState::CrossesBottomEdge},
    {&DS_SpriteState::IsOutsideLeft, &DS_SpriteState::CrossesLeftEdge},
    {&DS_SpriteState::IsOutsideRight, &DS_SpriteState::CrossesRightEdge},
};

bool IsSide(int side) { return side >= 0 && side < 4; }

}  // namespace

void DS_BoundControl::SetSide(int side) {
  m_Side = side;
  // Any side outside 0..3 gets null tests.
  m_OutsideTest = IsSide(side) ? kSideTests[side].outside : nullptr;
  m_CrossingTest = IsSide(side) ? kSideTests[side].crossing : nullptr;
}

// True only when the tests are exactly the ones SetSide stores for this side.
bool DS_BoundControl::HasSideTests(int side) const {
  return m_Side == side && IsSide(side) && m_OutsideTest == kSideTests[side].outside &&
         m_CrossingTest == kSideTests[side].crossing;
}

bool DS_BoundControl::Enter(DS_SpriteState& s, DS_ViewObjCtrl& d) {
  // !(phase > 0) also holds for NaN. e.g. leaving the top with halfHeight 10 and bottom 600 puts
  // the centre at 609, so one pixel row shows.
  if (!(s.phase > 0.0f)) {
    // Already invisible: wrap to the opposite side, just inside it.
    switch (m_Side) {
      case 0:
        s.position.y = d.BottomPixels() + s.halfHeight - 1.0f;
        s.position.x = RandomFloat(d.LeftPixels(), d.RightPixels());
        break;
      case 1:
        s.position.y = d.TopPixels() - s.halfHeight + 1.0f;
        s.position.x = RandomFloat(d.LeftPixels(), d.RightPixels());
        break;
      case 2:
        s.position.x = d.RightPixels() + s.halfWidth - 1.0f;
        s.position.y = RandomFloat(d.TopPixels(), d.BottomPixels());
        break;
      case 3:
        s.position.x = d.LeftPixels() - s.halfWidth + 1.0f;
        s.position.y = RandomFloat(d.TopPixels(), d.BottomPixels());
        break;
    }
    s.entering = true;
  }
  // The side is recorded even when the sprite is still visible and is not moved.
  s.boundarySide = m_Side;
  return true;
}

namespace {

void ReverseAcrossSide(DS_SpriteState& s, int side) {
  if (side == 0 || side == 1) s.direction.y = -s.direction.y;
  else s.direction.x = -s.direction.x;
}

}  // namespace

bool DS_BoundControl::BeginBounce(DS_SpriteState& s, DS_ViewObjCtrl& d) {
  ReverseAcrossSide(s, m_Side);
  s.boundarySide = m_Side;
  return true;
}

bool DS_BoundControl::BeginReturn(DS_SpriteState& s, DS_ViewObjCtrl& d) {
  ReverseAcrossSide(s, m_Side);
  const double now = d.AccumulatedTime();
  // The delay limits are milliseconds turned into seconds; e.g. 500 and 1500 set the deadline 0.5
  // to 1.5 s after now.
  s.delayDeadline = now + RandomFloat(float(m_DelayMin.Get()) * 0.001f, float(m_DelayMax.Get()) * 0.001f);
  s.held = true;
  s.delayTimer = now;
  s.boundarySide = m_Side;
  return true;
}

bool DS_BoundControl::Continue(DS_SpriteState& s, DS_ViewObjCtrl& d) {
  const bool vertical = m_Side == 0 || m_Side == 1;
  // coordinate is a reference, so the clamps below move the sprite itself.
  float& coordinate = vertical ? s.position.y : s.position.x;
  const float half = vertical ? s.halfHeight : s.halfWidth;
  const float low = vertical ? d.TopPixels() : d.LeftPixels();
  const float high = vertical ? d.BottomPixels() : d.RightPixels();
  const float step = d.FrameStep();
  switch (m_Mode.Get()) {
    case 1:
      // Bounce: the centre stays inside while the sprite still touches the edge.
      if (coordinate > high - half) coordinate = high - half - 1.0f;
      if (coordinate < low + half) coordinate = low + half + 1.0f;
      // When Passes<-1> reports false, the sprite is released from the side.
      if (!Passes<-1>(true, s, d, 0.0f)) s.boundarySide = -1;
      return true;
    case 2:
      // Return after a delay: held at the side, overlapping the edge by a pixel at most.
      if (coordinate > high + half) coordinate = high + half - 1.0f;
      if (coordinate < low - half) coordinate = low - half + 1.0f;
      s.delayTimer += step;
      // The strict comparison ends the wait on the first frame past the deadline.
      if (s.delayDeadline < s.delayTimer) {
        s.held = false;
        if (!Passes<-1>(false, s, d, 0.0f)) s.boundarySide = -1;
      }
      return true;
    case 0:
      if (s.entering) {
        s.delayTimer += step;
        if (s.delayDeadline < s.delayTimer) {
          s.held = false;
          if (s.phase < 1.0f) {
            // A zero fade-in time would divide by zero: the sprite appears at once.
            const unsigned fadeIn = m_FadeInTime.Get();
            // Fade times are milliseconds; e.g. a 500 ms fade-in with a step of 0.016 adds 0.032
            // to the phase per frame.
            s.phase = fadeIn == 0 ? 1.0f : s.phase + step * (1000.0f / float(fadeIn));
            if (s.phase > 1.0f) s.phase = 1.0f;
          } else {
            // Only once the sprite is fully faded in are the side and the entering flag released.
            s.boundarySide = -1;
            s.entering = false;
          }
        }
        return true;
      }
      if (s.phase > 0.0f) {
        const unsigned fadeOut = m_FadeOutTime.Get();
        s.phase = fadeOut == 0 ? 0.0f : s.phase - step * (1000.0f / float(fadeOut));
        if (s.phase < 0.0f) s.phase = 0.0f;
      }
      // Once fully faded out, the side is released and a delay is started before the next wrap.
      if (s.phase <= 0.0f) {
        s.boundarySide = -1;
        const double now = d.AccumulatedTime();
        s.delayDeadline =
            now + RandomFloat(float(m_DelayMin.Get()) * 0.001f, float(m_DelayMax.Get()) * 0.001f);
        s.held = true;
        s.delayTimer = now;
      }
      return true;
    default:
      return true;
  }
}

void DS_BoundControl::CopyValues(const DS_BoundControl& source) {
  m_Side = source.m_Side;
  // The test pointers are copied along with m_Side, so they stay matched to it.
  m_OutsideTest = source.m_OutsideTest;
  m_CrossingTest = source.m_CrossingTest;
  m_Mode = source.m_Mode;
  m_FadeOutTime = source.m_FadeOutTime;
  m_FadeInTime = source.m_FadeInTime;
  m_DelayMin = source.m_DelayMin;
  m_DelayMax = source.m_DelayMax;
}

bool DS_BoundControl::ReadPart(DS_IOF_Virtual& archive) {
  ReadKnownRecordHead(archive);  // the version is not examined
  ReadFields(archive);
  return !archive.Failed();
}

void DS_BoundControl::ReadFields(DS_IOF_Virtual& archive) {
  long mode = m_Mode.Get();
  archive.ReadLong(mode);
  m_Mode.Store(int(mode));
  ReadStoredInt(archive, m_FadeOutTime);
  ReadStoredInt(archive, m_FadeInTime);
  ReadStoredInt(archive, m_DelayMin);
  ReadStoredInt(archive, m_DelayMax);
}

void DS_BoundControl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_BoundControl");
  archive.WriteUInt(1u);
  // Mode is written as a Long, then four Ints, the order ReadFields reads.
  archive.WriteLong(long(m_Mode.Get()));
  archive.WriteInt(int(m_FadeOutTime.Get()));
  archive.WriteInt(int(m_FadeInTime.Get()));
  archive.WriteInt(int(m_DelayMin.Get()));
  archive.WriteInt(int(m_DelayMax.Get()));
}
