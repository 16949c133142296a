// The framework's clock as plain arithmetic over counter readings, so that it can be checked
// without waiting on real time. The framework feeds it the performance counter.
#pragma once

#include <cstdint>

class FrameClock {
 public:
  // Starts counting from zero at `now`, running.
  void Restart(int64_t now) {
    m_Base = now;
    m_StopTick = now;
    m_Stopped = false;
  }

  // Freezes the reading at `now`; a second stop keeps the first stop's reading.
  void Stop(int64_t now) {
    if (m_Stopped) return;
    m_StopTick = now;
    m_Stopped = true;
  }

  // Runs again from the frozen reading: the time spent stopped never shows.
  void Start(int64_t now) {
    if (!m_Stopped) return;
    m_Base += now - m_StopTick;
    m_Stopped = false;
  }

  bool IsStopped() const { return m_Stopped; }

  double Seconds(int64_t now, int64_t frequency) const {
    if (frequency <= 0) return -1.0;
    const int64_t at = m_Stopped ? m_StopTick : now;
    return double(at - m_Base) / double(frequency);
  }

 private:
  int64_t m_Base = 0;
  int64_t m_StopTick = 0;
  bool m_Stopped = false;
};
