// The ring's clock and window query against the real system (under Wine here).

#include "ring/ring_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

namespace orvelle::clips {
namespace {

TEST(RingPlatformWin, SystemTimeCountsFrom1601) {
  RingPlatform platform = system_ring_platform();
  auto unix_now = [] {
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  };
  // Read between two readings of the library's clock, however long apart;
  // the second of slack is for a library clock that is coarser.
  const Ticks before = unix_now();
  const Ticks read = platform.system_time() - kUnixEpochInFileTime;
  const Ticks after = unix_now();
  EXPECT_GE(read, before - std::chrono::seconds(1));
  EXPECT_LE(read, after + std::chrono::seconds(1));
}

TEST(RingPlatformWin, SeesAMinimisedWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"game", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RingPlatform platform = system_ring_platform();
  ShowWindow(window, SW_SHOWNORMAL);
  EXPECT_FALSE(platform.is_minimised(window));
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_TRUE(platform.is_minimised(window));
  DestroyWindow(window);
}

}  // namespace
}  // namespace orvelle::clips
