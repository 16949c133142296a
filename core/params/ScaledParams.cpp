#include "core/params/ScaledParams.h"

#include <cmath>

MediaSpeedParam& MediaSpeedParam::operator=(const MediaSpeedParam& other) {
  if (this == &other) return *this;
  StoreWithSnapshot(other.Get());
  m_Factor = other.m_Factor;
  m_Offset = other.m_Offset;
  MediaParam::NotifyChanged(nullptr);
  m_LastStep = other.m_LastStep;
  m_Accumulated = other.m_Accumulated;
  m_LastTime = other.m_LastTime;
  return *this;
}

void MediaSpeedParam::Advance(double now) {
  if (m_LastTime > now) m_LastTime = now;  // time ran backwards
  float step = float(now - m_LastTime);
  if (step > kMaxStep) step = kMaxStep;
  step = m_Derived * step;
  m_LastStep = step;
  m_Accumulated += step;
  m_LastTime = now;
}

unsigned PerSecondCounter::Count(double now) {
  // The difference is taken in double (both times may be days large), then rounded to a
  // float step as it always was: a step of exactly 1 / rate must still count one.
  const int n = SaturateToInt(double(m_Derived) * float(now - m_LastTime));
  if (n == 0) return 0;
  m_LastTime = now;
  return n > 0 ? unsigned(n) : 0u;
}
