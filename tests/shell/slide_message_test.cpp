// The slide-position answer that the player packs and twctl unpacks: rounding to the
// millisecond, the limits of each field, and answers that must not read as a slide.
#include "shell/SlidePositionMessage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PackCase {
  unsigned index;
  double seconds;
  LRESULT answer;
};

TEST(SlidePositionMessage, PacksIndexLowAndMillisecondsAbove) {
  const PackCase cases[] = {
      {0, 0.0, 0},
      {2, 4.25, (LRESULT(4250) << 16) | 2},            // 278528002
      {3, 0.0625, (LRESULT(63) << 16) | 3},            // 62.5 ms rounds up
      {3, 0.25, (LRESULT(250) << 16) | 3},
      {1, 0.0004, 1},                                  // under half a millisecond: 0
      {0xFFFE, 1.0, (LRESULT(1000) << 16) | 0xFFFE},   // the largest index
      {4, -3.0, 4},                                    // a clock that went back: 0
      {5, std::nan(""), 5},
      {1, 1e10, (LRESULT(0xFFFFFFFF) << 16) | 1},      // held at the field's top
      {0xFFFF, 1.0, kNoSlideShown},                    // does not fit: no wrong slide
      {70000, 1.0, kNoSlideShown},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << ", " << c.seconds << " s");
    EXPECT_EQ(PackSlidePosition(c.index, c.seconds), c.answer);
  }
}

TEST(SlidePositionMessage, UnpacksOnlyWellFormedAnswers) {
  SlidePosition p;
  ASSERT_TRUE(UnpackSlidePosition((LRESULT(4250) << 16) | 2, &p));
  EXPECT_EQ(p.index, 2u);
  EXPECT_EQ(p.milliseconds, 4250u);
  ASSERT_TRUE(UnpackSlidePosition((LRESULT(0xFFFFFFFF) << 16) | 0xFFFE, &p));
  EXPECT_EQ(p.index, 0xFFFEu);
  EXPECT_EQ(p.milliseconds, 0xFFFFFFFFu);

  EXPECT_FALSE(UnpackSlidePosition(kNoSlideShown, &p));
  EXPECT_FALSE(UnpackSlidePosition(LRESULT(1) << 48, &p));  // bits no answer sets
  EXPECT_FALSE(UnpackSlidePosition(0xFFFF, &p));            // the unused index
}

}  // namespace
