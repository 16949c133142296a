/*
 * Decides how visibly a scene object shows and runs its own clock. DS_TimeLineControl holds the
 * mode, fade target, random ranges, fade times and an ordered set of intervals. GetAlpha, GetState
 * and GetLength answer from the interval around the looped time in interval mode, are constant in
 * always mode, and otherwise use the current state of the owned DS_AnimationStateCycle. Update is
 * called once per frame with the absolute time, and SetLoopTime must be called before it in
 * interval mode. Cycle-mode GetAlpha reads the time of the last Update. Reading adds intervals
 * through AddInterval, so unorderable or overlapping ones are dropped.
 */
#include "core/scene/DS_TimeLineControl.h"

#include <cmath>

// ---------------------------------------------------------------------------------------
// Intervals

bool DS_TimeInterval::IsOrderable() const {
  // An infinite bound would make a fade infinite over infinite: a NaN alpha.
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(fadeInEnd) || !std::isfinite(fadeOutStart))
    return false;
  // Only start <= end is required; fadeInEnd and fadeOutStart are not checked against the bounds.
  return start <= end;
}

float DS_TimeInterval::GetAlpha(float x) const {
  if (x < start || x > end) return 0.0f;
  // A zero-length fade-in is never entered, because x >= start == fadeInEnd skips this line.
  // Example: start 0, fadeInEnd 2, x 1 gives 0.5.
  if (x < fadeInEnd) return (x - start) / (fadeInEnd - start);
  if (x < fadeOutStart) return 1.0f;
  // A fade-out that ends where it starts would divide zero by zero at its one instant.
  if (end - fadeOutStart <= 0.0f) return 0.0f;
  // Example: start 0, fadeOutStart 8, end 10, x 9 gives 1 - 1/2 = 0.5.
  return 1.0f - (x - fadeOutStart) / (end - fadeOutStart);
}

int DS_TimeInterval::GetState(float x) const {
  // The tests run in the same order as in GetAlpha, so the state and the alpha always agree for
  // the same x.
  if (x < start || x > end) return kTimeLineInvisible;
  if (x < fadeInEnd) return kTimeLineFadeIn;
  if (x < fadeOutStart) return kTimeLineVisible;
  return kTimeLineFadeOut;
}

// ---------------------------------------------------------------------------------------
// Cycle states

void AnimationState::Begin(double t, const DS_TimeLineControl& timeLine) {
  // The shown span is drawn from the shown range and counted from the moment the state is entered.
  end = t + RandomRangeSeconds(timeLine.m_ShownTime);
}

void AnimationState_Invisible::Begin(double t, const DS_TimeLineControl& timeLine) {
  end = t + RandomRangeSeconds(timeLine.m_HiddenTime);
}

void AnimationState_FadeIn::Begin(double t, const DS_TimeLineControl& timeLine) {
  start = t;
  end = t + timeLine.m_FadeInTime.Seconds();
}

float AnimationState_FadeIn::GetAlpha(double t) const {
  // A zero-length fade-in is complete at once (0 / 0 would give NaN).
  if (!(end > start)) return 1.0f;
  return float(t - start) / float(end - start);
}

void AnimationState_FadeOut::Begin(double t, const DS_TimeLineControl& timeLine) {
  start = t;
  end = t + timeLine.m_FadeOutTime.Seconds();
}

float AnimationState_FadeOut::GetAlpha(double t) const {
  // A zero-length fade-out is complete at once (0 / 0 would give NaN).
  if (!(end > start)) return 0.0f;
  return 1.0f - float(t - start) / float(end - start);
}

// ---------------------------------------------------------------------------------------
// The cycle

DS_AnimationStateCycle::DS_AnimationStateCycle() {
  m_States.push_back(new AnimationState_Invisible());
  m_States.push_back(new AnimationState_FadeIn());
  m_States.push_back(new AnimationState());
  m_States.push_back(new AnimationState_FadeOut());
  // The hidden state's end starts at 0, so the first random-cycle update with t > 0 moves on to
  // the fade-in.
  m_Current = m_States.begin();
}

DS_AnimationStateCycle::~DS_AnimationStateCycle() {
  for (AnimationState* state : m_States) delete state;
}

void DS_AnimationStateCycle::Reset() {
  m_Clock = 0.0;
  m_PreviousTime = 0.0;
  // With every end at 0, the next random-cycle update after time 0 leaves the hidden state at
  // once, just as a fresh cycle does.
  for (AnimationState* state : m_States) state->end = 0.0;
  m_Current = m_States.begin();
}

double DS_AnimationStateCycle::Update(double t, const DS_TimeLineControl& timeLine) {
  const double previous = m_PreviousTime;
  // The previous time is stored before anything else, so a cycle-mode GetAlpha afterwards reads
  // this t.
  m_PreviousTime = t;
  const int mode = timeLine.m_Mode.Get();
  // Example: the hidden state ends at 5 and t is 5.1, so the fade-in begins at 5.1 and ends at 5.1
  // plus the fade-in seconds.
  if (mode == DS_TimeLineControl::kModeRandomCycle && t > (*m_Current)->end) {
    // One step per update: a state whose end passed long ago is left on the next frame.
    if (++m_Current == m_States.end()) m_Current = m_States.begin();
    (*m_Current)->Begin(t, timeLine);
  }
  // The step is the double difference used as a float, as it always was: only its size
  // must not depend on how far into the show t lies.
  float dt = float(t - previous);
  // Fade targets other than the clock leave the step at full speed.
  if (timeLine.m_FadeTarget.Get() == DS_TimeLineControl::kFadeClock) {
    if (mode == DS_TimeLineControl::kModeAlways) {
      // full speed
    } else if (mode == DS_TimeLineControl::kModeIntervals) {
      // The cycle never runs in this mode (its hidden state would stop the clock for
      // good); the clock follows the interval's alpha instead.
      dt *= timeLine.GetAlpha();
    } else {
      // Example: a fade-in from 10 to 10.5 at t 10.25 halves the step. On the frame a fade-in
      // begins, t equals its start, so that step adds nothing; while the object is hidden the
      // clock stands still.
      dt *= (*m_Current)->GetAlpha(t);
    }
  }
  m_Clock += dt;
  return m_Clock;
}

// ---------------------------------------------------------------------------------------
// The time line

DS_TimeLineControl::DS_TimeLineControl()
    : m_Mode(0), m_FadeTarget(0), m_FadeInTime(50u), m_FadeOutTime(50u), m_Cycle(new DS_AnimationStateCycle()) {}

// The copy takes the parameter values but gets a new cycle and a looped time of 0, so its clock
// and cycle state start over.
DS_TimeLineControl::DS_TimeLineControl(const DS_TimeLineControl& other)
    : DS_IOF_Item(), m_Mode(other.m_Mode.Get()), m_FadeTarget(other.m_FadeTarget.Get()),
      m_HiddenTime(other.m_HiddenTime.minimum.Get(), other.m_HiddenTime.maximum.Get(), other.m_HiddenTime.random),
      m_ShownTime(other.m_ShownTime.minimum.Get(), other.m_ShownTime.maximum.Get(), other.m_ShownTime.random),
      m_FadeInTime(other.m_FadeInTime), m_FadeOutTime(other.m_FadeOutTime), m_Intervals(other.m_Intervals),
      m_LoopedTime(0.0f), m_Cycle(new DS_AnimationStateCycle()) {
  for (int i = 0; i < 3; ++i) m_Trailing[i] = other.m_Trailing[i];
}

DS_TimeLineControl::~DS_TimeLineControl() { delete m_Cycle; }

void DS_TimeLineControl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_TimeLineControl");
  archive.WriteUInt(kVersion);
  WriteFields(archive);
}

// This order must match ReadFields: mode, fade target, the four range bounds, the two fade times,
// the interval count, then four floats per interval in the set's order.
void DS_TimeLineControl::WriteFields(DS_IOF_Virtual& archive) {
  archive.WriteLong(m_Mode.Get());
  archive.WriteLong(m_FadeTarget.Get());
  archive.WriteInt(int(m_HiddenTime.minimum.Get()));
  archive.WriteInt(int(m_HiddenTime.maximum.Get()));
  archive.WriteInt(int(m_ShownTime.minimum.Get()));
  archive.WriteInt(int(m_ShownTime.maximum.Get()));
  archive.WriteInt(int(m_FadeInTime.Get()));
  archive.WriteInt(int(m_FadeOutTime.Get()));
  const unsigned count = unsigned(m_Intervals.size());
  archive.WriteUInt(count);
  for (const DS_TimeInterval& interval : m_Intervals) {
    archive.WriteFloat(interval.start);
    archive.WriteFloat(interval.end);
    archive.WriteFloat(interval.fadeInEnd);
    archive.WriteFloat(interval.fadeOutStart);
  }
}

void DS_TimeLineControl::ReadPart(DS_IOF_Virtual& archive) {
  std::wstring className;
  unsigned version = 0;
  archive.ReadString(className);
  archive.ReadUInt(version);
  ReadFields(archive, version);
}

void DS_TimeLineControl::ReadFields(DS_IOF_Virtual& archive, unsigned /*version*/) {
  // The field's current value seeds the read before it is stored back.
  auto readLong = [&](MediaParamT<int>& field) {
    long value = field.Get();
    archive.ReadLong(value);
    field.Store(int(value));
  };
  auto readUnsigned = [&](MediaParamT<unsigned>& field) {
    int value = int(field.Get());
    archive.ReadInt(value);
    field.Store(unsigned(value));
  };
  readLong(m_Mode);
  readLong(m_FadeTarget);
  readUnsigned(m_HiddenTime.minimum);
  readUnsigned(m_HiddenTime.maximum);
  readUnsigned(m_ShownTime.minimum);
  readUnsigned(m_ShownTime.maximum);
  int fadeIn = int(m_FadeInTime.Get());
  archive.ReadInt(fadeIn);
  m_FadeInTime.Set(unsigned(fadeIn));
  int fadeOut = int(m_FadeOutTime.Get());
  archive.ReadInt(fadeOut);
  m_FadeOutTime.Set(unsigned(fadeOut));
  unsigned count = 0;
  // If ReadListCount fails, the read ends with no intervals added.
  if (!ReadListCount(archive, count, 16)) return;
  for (unsigned i = 0; i < count; ++i) {
    float values[4] = {0, 0, 0, 0};
    for (float& value : values) archive.ReadFloat(value);
    // A failed read stops before a partly read interval is added; intervals already added stay.
    if (archive.Failed()) return;
    // Going through AddInterval drops archived intervals that overlap, touch or cannot be ordered,
    // without any error.
    AddInterval(DS_TimeInterval{values[0], values[1], values[2], values[3]});
  }
}

bool DS_TimeLineControl::AddInterval(const DS_TimeInterval& interval) {
  if (!interval.IsOrderable()) return false;
  return m_Intervals.insert(interval).second;
}

const DS_TimeInterval* DS_TimeLineControl::FindInterval(float x) const {
  // A NaN would fail every comparison and make the set search meaningless.
  if (std::isnan(x)) return nullptr;
  // The first interval whose end is not below x.
  const auto found = m_Intervals.lower_bound(DS_TimeInterval{x, x, x, x});
  // An interval starting up to 3 seconds after x is still returned even though it does not contain
  // x. Example: with interval [10, 20] and x 8, that interval is found. Its GetAlpha then gives 0
  // and GetState gives invisible, but GetLength uses its length of 10.
  if (found == m_Intervals.end() || found->start > x + 3.0f) return nullptr;
  return &*found;
}

float DS_TimeLineControl::GetAlpha() const {
  const int mode = m_Mode.Get();
  if (mode == kModeIntervals) {
    const DS_TimeInterval* interval = FindInterval(m_LoopedTime);
    return interval ? interval->GetAlpha(m_LoopedTime) : 0.0f;
  }
  if (mode == kModeAlways) return 1.0f;
  // The alpha is taken at the time of the last Update, not at the looped time.
  return m_Cycle->Current().GetAlpha(m_Cycle->PreviousTime());
}

int DS_TimeLineControl::GetState() const {
  const int mode = m_Mode.Get();
  if (mode == kModeIntervals) {
    const DS_TimeInterval* interval = FindInterval(m_LoopedTime);
    return interval ? interval->GetState(m_LoopedTime) : kTimeLineInvisible;
  }
  if (mode == kModeAlways) return kTimeLineVisible;
  return m_Cycle->Current().GetStateCode();
}

float DS_TimeLineControl::GetLength() const {
  if (m_Mode.Get() == kModeIntervals) {
    if (const DS_TimeInterval* interval = FindInterval(m_LoopedTime)) return interval->end - interval->start;
  }
  // Outside interval mode, the length is both fade times plus the shown range's minimum scaled by
  // 0.01. For example, a minimum of 200 adds 2.0.
  return m_FadeOutTime.Seconds() + m_FadeInTime.Seconds() + 0.01f * float(m_ShownTime.minimum.Get());
}
