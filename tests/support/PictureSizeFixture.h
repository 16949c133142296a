#pragma once
// A test whose sprites move over a 640 x 480 picture: the screen layout is global, so the
// fixture puts back whatever size the program had before the test.
#include "core/render/StageView.h"

#include <gtest/gtest.h>

namespace tw_test {

class PictureSize640x480 : public ::testing::Test {
protected:
  void SetUp() override {
    m_SavedWidth = g_ScreenLayout.pictureWidth;
    m_SavedHeight = g_ScreenLayout.pictureHeight;
    g_ScreenLayout.pictureWidth = 640;
    g_ScreenLayout.pictureHeight = 480;
  }
  void TearDown() override {
    g_ScreenLayout.pictureWidth = m_SavedWidth;
    g_ScreenLayout.pictureHeight = m_SavedHeight;
  }

private:
  UINT m_SavedWidth = 0, m_SavedHeight = 0;
};

}  // namespace tw_test
