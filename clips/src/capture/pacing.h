#pragma once
// The pacing grid of the captured frames. The pool delivers frames as the
// game draws them; the clip keeps one per frame time of the wanted rate on a
// fixed grid, so a game that draws faster is thinned to that rate. A frame
// takes its slot when it comes at most a quarter of a frame time early, and
// never sooner than half a frame time after the last picture kept: a game at
// exactly twice the rate then loses every other frame whatever its jitter,
// while one at the rate keeps every frame with jitter up to a quarter.
//
// A frame late by up to two frame times still takes its slot, and the grid
// catches up with the next frames (no closer than half a frame time): a
// fast game whose frames jitter by a quarter of a frame time either way
// comes that late now and then without having stopped, and starting the
// grid again there would lose a picture each time. A frame later than that
// comes after a stall (a still window, a minimised one): the grid starts
// again at it rather than catching up on slots nobody drew.
//
// The capture's own minimum update interval (capture_plan.h) is shorter than
// the frame time, a hint to the system with room for jitter; the grid never
// steps by it, or frames half a slot apart would both pass.

#include "common/media_time.h"

namespace orvelle::clips {

class Pacer {
 public:
  explicit Pacer(Ticks frame_time) : frame_time_(frame_time) {}

  // The first frame of a capture starts the grid at its time t; true for
  // that frame only.
  bool starts(Ticks t) {
    if (started_) return false;
    started_ = true;
    next_due_ = t;
    return true;
  }
  // Too soon to take a slot: more than a quarter of a frame time before it,
  // or less than half a frame time after the last picture kept.
  bool early(Ticks t) const {
    return t + frame_time_ / 4 < next_due_ || (kept_ && t - last_kept_ < frame_time_ / 2);
  }
  // A frame that entered the clip moves the next slot on.
  void advance(Ticks t) {
    next_due_ = t <= next_due_ + 2 * frame_time_ ? next_due_ + frame_time_ : t + frame_time_;
    last_kept_ = t;
    kept_ = true;
  }

  Ticks frame_time() const { return frame_time_; }
  Ticks next_due() const { return next_due_; }

 private:
  Ticks frame_time_;
  Ticks next_due_{0};
  Ticks last_kept_{0};
  bool started_ = false;
  bool kept_ = false;
};

}  // namespace orvelle::clips
