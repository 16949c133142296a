#pragma once
// What the explosion and text tests share: a time line driven by one interval, so that a
// test picks the state and alpha by the looped time.
#include "core/scene/DS_TimeLineControl.h"

namespace explosion_text_test {

// One interval from 0 to 10 s: fading in until 2 s, fading out from 8 s; hidden outside.
inline void UseIntervalTimeLine(DS_TimeLineControl& line) {
  line.m_Mode.Store(DS_TimeLineControl::kModeIntervals);
  line.AddInterval(DS_TimeInterval{0.0f, 10.0f, 2.0f, 8.0f});
}

constexpr float kHiddenTime = 20.0f;

}  // namespace explosion_text_test
