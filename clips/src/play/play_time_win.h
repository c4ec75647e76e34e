#pragma once
// The performance counter, the clock the sound device reports in, and waits
// that keep the pacing's 4 ms slices: the system's default timer ticks about
// every 15.6 ms, so a plain Sleep would show pictures up to 15 ms late.

#include "common/win/owner.h"
#include "play/play_time.h"

#include <windows.h>

#include <timeapi.h>

#include <cstdint>
#include <mutex>

namespace orvelle::clips {

// A high-resolution waitable timer; none where the system has none (before
// Windows 10 version 1803).
[[nodiscard]] win::Handle high_resolution_timer();

// What the waits are made of: the system's own, or a test's that refuses
// the timer and counts the periods asked for.
struct WaitParts {
  win::Handle (*make_timer)() = high_resolution_timer;
  MMRESULT(WINAPI* begin_period)(UINT) = timeBeginPeriod;
  MMRESULT(WINAPI* end_period)(UINT) = timeEndPeriod;
};

class CounterPlayTime final : public PlayTime {
 public:
  // How the waits keep their length: a high-resolution waitable timer per
  // waiting thread, else the system timer at 1 ms for as long as this time
  // source lives. A thread whose own timer cannot be made waits on the 1 ms
  // period too, begun then.
  enum class Waits { high_resolution_timer, one_ms_period };

  explicit CounterPlayTime(WaitParts parts = {});
  ~CounterPlayTime() override;
  CounterPlayTime(const CounterPlayTime&) = delete;
  CounterPlayTime& operator=(const CounterPlayTime&) = delete;

  Waits waits() const { return waits_; }
  std::int64_t now_100ns() override;
  // From any thread.
  void sleep(Ticks duration) override;

 private:
  HANDLE thread_timer();
  void begin_period();

  WaitParts parts_;
  std::uint64_t id_;  // tells this time source's thread timers from another's
  Waits waits_;
  std::once_flag period_once_;
  bool period_begun_ = false;  // written once under period_once_
};

}  // namespace orvelle::clips
