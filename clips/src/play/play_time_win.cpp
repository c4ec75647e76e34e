#include "play/play_time_win.h"

#include <atomic>
#include <thread>

namespace orvelle::clips {
namespace {

// Not in every SDK's headers: the flag of Windows 10 version 1803 on, which
// older systems refuse with ERROR_INVALID_PARAMETER.
constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

std::atomic<std::uint64_t> time_sources{0};

}  // namespace

win::Handle high_resolution_timer() {
  return win::Handle(CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS));
}

CounterPlayTime::CounterPlayTime(WaitParts parts)
    : parts_(parts), id_(++time_sources),
      waits_(parts_.make_timer() ? Waits::high_resolution_timer : Waits::one_ms_period) {
  if (waits_ == Waits::one_ms_period) begin_period();
}

CounterPlayTime::~CounterPlayTime() {
  if (period_begun_) parts_.end_period(1);
}

std::int64_t CounterPlayTime::now_100ns() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return ticks_from_counter(counter.QuadPart, frequency.QuadPart).count();
}

// A timer is set by one thread at a time, so each thread keeps its own, made
// once for each time source it waits on.
HANDLE CounterPlayTime::thread_timer() {
  struct Mine {
    std::uint64_t source = 0;
    win::Handle timer;
  };
  thread_local Mine mine;
  if (mine.source != id_) {
    mine.timer = parts_.make_timer();
    mine.source = id_;
  }
  return mine.timer.get();
}

void CounterPlayTime::begin_period() {
  std::call_once(period_once_, [this] { period_begun_ = parts_.begin_period(1) == TIMERR_NOERROR; });
}

void CounterPlayTime::sleep(Ticks duration) {
  if (duration <= Ticks::zero()) return;
  if (waits_ == Waits::high_resolution_timer) {
    HANDLE timer = thread_timer();
    LARGE_INTEGER due{};
    due.QuadPart = -duration.count();  // negative: relative, in 100 ns
    if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0)
      return;
  }
  // Without a timer of its own the thread waits on the system timer, which
  // keeps 4 ms only at the 1 ms period.
  begin_period();
  std::this_thread::sleep_for(duration);
}

}  // namespace orvelle::clips
