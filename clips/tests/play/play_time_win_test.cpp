// The player's time source under Wine: which way its waits keep their
// length, the 1 ms period begun and ended where the high-resolution timer
// cannot be made, and how long a pacing slice of 4 ms lasts either way.

#include "play/play_time_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace orvelle::clips {
namespace {

using namespace std::chrono_literals;

// What the time source asked of the system: the first `timers_left`
// timers are the system's own and the rest cannot be made; the periods are
// counted and passed on, so the waits keep their length. One time source
// at a time uses them.
struct Asked {
  std::atomic<int> timers_left{0}, begun{0}, ended{0};
  std::atomic<UINT> begun_ms{0}, ended_ms{0};
} asked;

win::Handle counted_timer() { return asked.timers_left-- > 0 ? high_resolution_timer() : win::Handle(); }
MMRESULT WINAPI counted_begin(UINT ms) {
  ++asked.begun;
  asked.begun_ms = ms;
  return timeBeginPeriod(ms);
}
MMRESULT WINAPI counted_end(UINT ms) {
  ++asked.ended;
  asked.ended_ms = ms;
  return timeEndPeriod(ms);
}
WaitParts counted_parts(int timers) {
  asked.timers_left = timers;
  asked.begun = asked.ended = 0;
  asked.begun_ms = asked.ended_ms = 0;
  return {counted_timer, counted_begin, counted_end};
}

// Threads that wait at once go on until each has had a round within its
// bound, or half a minute has passed.
struct Together {
  int threads = 1;
  std::atomic<int> kept{0};
  std::chrono::steady_clock::time_point give_up = std::chrono::steady_clock::now() + 30s;
  bool done() const { return kept == threads || std::chrono::steady_clock::now() > give_up; }
};

struct Lengths {
  double shortest = INFINITY, best_median = INFINITY;  // ms
};

// Waits of one length, timed on the counter they are judged by, in rounds
// of 40. A wait never ends early, however loaded the machine, so the
// shortest of all is judged as it is. A loaded machine may hold many waits
// back for a while, but not for every round of half a minute, while a
// system timer at its default 15.6 ms fails them all: so the median is
// judged by the best round.
Lengths wait_lengths(CounterPlayTime& time, Ticks wait, Together& together) {
  const double length = static_cast<double>(wait.count()) / 1e4, bound = length + 2;
  Lengths l;
  bool kept = false;
  while (!together.done()) {
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
      std::int64_t before = time.now_100ns();
      time.sleep(wait);
      ms.push_back(static_cast<double>(time.now_100ns() - before) / 1e4);
    }
    std::sort(ms.begin(), ms.end());
    l.shortest = std::min(l.shortest, ms.front());
    l.best_median = std::min(l.best_median, ms[20]);
    if (!kept && ms[20] <= bound) {
      kept = true;
      ++together.kept;
    }
  }
  std::printf("%.0f ms waits: shortest %.2f ms, best median %.2f ms\n", length, l.shortest, l.best_median);
  return l;
}

// A wait never ends early (less the counter's 0.1 ms of rounding). How
// late it ends is the machine's: on a busy one every round of half a minute
// may be held back by a few ms, so lateness is judged loosely, against a
// wait that sleeps many times its length. Under Wine the waits are the
// host's, fine whatever the period, so a 15.6 ms tick cannot show here:
// the periods counted above are what guard it.
void expect_kept(const Lengths& l, double length) {
  EXPECT_GE(l.shortest, length - 0.1);
  EXPECT_GE(l.best_median, length);
  EXPECT_LE(l.best_median, length + 10);
}

// Two threads wait at once, as "video" and "audio" do: each keeps its own
// length.
void expect_two_threads_keep_their_lengths(CounterPlayTime& time) {
  Together together{2};
  Lengths short_waits, long_waits;
  std::thread other([&] { long_waits = wait_lengths(time, 10ms, together); });
  short_waits = wait_lengths(time, 4ms, together);
  other.join();
  expect_kept(short_waits, 4);
  expect_kept(long_waits, 10);
}

TEST(CounterPlayTime, WinesHighResolutionTimerIsTakenWithoutThe1msPeriod) {
  {
    CounterPlayTime time(counted_parts(INT_MAX));
    EXPECT_EQ(time.waits(), CounterPlayTime::Waits::high_resolution_timer);
    Together alone;
    expect_kept(wait_lengths(time, 4ms, alone), 4);
    EXPECT_EQ(asked.begun, 0);
  }
  EXPECT_EQ(asked.ended, 0);
}

TEST(CounterPlayTime, WaitsOfTwoThreadsAtOnceEachLastTheirOwnLength) {
  CounterPlayTime time;
  expect_two_threads_keep_their_lengths(time);
}

TEST(CounterPlayTime, WithoutTheTimerThe1msPeriodHoldsForTheTimeSourcesLife) {
  {
    CounterPlayTime time(counted_parts(0));
    EXPECT_EQ(time.waits(), CounterPlayTime::Waits::one_ms_period);
    EXPECT_EQ(asked.begun, 1);
    EXPECT_EQ(asked.begun_ms, 1u);
    expect_two_threads_keep_their_lengths(time);
    EXPECT_EQ(asked.begun, 1);
    EXPECT_EQ(asked.ended, 0);
  }
  EXPECT_EQ(asked.ended, 1);
  EXPECT_EQ(asked.ended_ms, 1u);
}

// The time source's own timer and this thread's are made; the other
// thread's is not, and that thread waits on the 1 ms period, begun once.
TEST(CounterPlayTime, AThreadWhoseTimerCannotBeMadeWaitsOnThe1msPeriod) {
  {
    CounterPlayTime time(counted_parts(2));
    EXPECT_EQ(time.waits(), CounterPlayTime::Waits::high_resolution_timer);
    time.sleep(1ms);
    EXPECT_EQ(asked.begun, 0);
    expect_two_threads_keep_their_lengths(time);
    EXPECT_EQ(asked.begun, 1);
    EXPECT_EQ(asked.begun_ms, 1u);
    EXPECT_EQ(asked.ended, 0);
  }
  EXPECT_EQ(asked.ended, 1);
  EXPECT_EQ(asked.ended_ms, 1u);
}

}  // namespace
}  // namespace orvelle::clips
