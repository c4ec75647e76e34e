// The copy into a frames slot in the Windows build, under Wine, timed beside
// memcpy of the same bytes between the same buffers in the same run. The
// figures are printed, not held to a floor: a loaded machine would fail any
// floor that says something about an idle one.

#include "play/swap_timing.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvelle::clips {
namespace {

TEST(PixelSwapWin, A1080pPictureIsTimedBesideMemcpy) {
  SwapTiming timing(1920, 1080);
  for (int round = 0; round < 60; ++round) ASSERT_TRUE(timing.round());
  std::printf("%s\n", timing.line().c_str());
}

}  // namespace
}  // namespace orvelle::clips
