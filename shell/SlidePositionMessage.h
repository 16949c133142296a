// The slide-position query: another process sends the player's main window
// kSlidePositionMessage (no arguments) and gets back which slide is on screen and how far
// into it the show is. The player and twctl both read the answer's layout from here.
//
// The answer is a 64-bit LRESULT (the player and its tools are x64 programs):
//   bits  0..15  the slide's index in the document's show (0 is the first slide)
//   bits 16..47  milliseconds into that slide, rounded; the first slide starts at the end of
//                its fade-in, a slide reached by a change starts at 0
//   bits 48..63  zero
// kNoSlideShown (every bit set) says that no show is loaded or none of its slides is on
// screen yet: before the first frame, after a stop request, or for a show without slides.
// Its high bits can never appear in a real answer, so the two cannot be confused.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr UINT kSlidePositionMessage = WM_USER + 4;
constexpr LRESULT kNoSlideShown = -1;

struct SlidePosition {
  unsigned index = 0;
  uint32_t milliseconds = 0;
};

// An index that does not fit the 16 bits (0xFFFF stays unused) answers kNoSlideShown rather
// than a wrong slide. A time that is negative or not a number counts as 0 and one past the
// 32 bits stays at their largest value (about 49 days).
inline LRESULT PackSlidePosition(unsigned index, double seconds) {
  if (index >= 0xFFFFu) return kNoSlideShown;
  const double ms = seconds * 1000.0 + 0.5;
  uint64_t whole = 0;
  if (ms >= 4294967295.0) whole = 0xFFFFFFFFull;
  else if (ms >= 1.0) whole = uint64_t(ms);  // also false for NaN
  return LRESULT((whole << 16) | index);
}

// The answer of another process is untrusted: anything with the high bits set (and so
// kNoSlideShown) or the unused index 0xFFFF gives false.
inline bool UnpackSlidePosition(LRESULT answer, SlidePosition* out) {
  const uint64_t bits = uint64_t(answer);
  if ((bits >> 48) != 0 || (bits & 0xFFFFu) == 0xFFFFu) return false;
  out->index = unsigned(bits & 0xFFFFu);
  out->milliseconds = uint32_t(bits >> 16);
  return true;
}
