#pragma once
// The reading of the simulation's clock that the scenario's times count
// from: fixed when the simulation starts, or at the recorder's first
// capture; until then the scenario stands at its time 0. Threads read it
// without a lock.

#include "common/media_time.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace orvelle::clips::sim {

class ScenarioEpoch {
 public:
  // origin: fixed now; none: fixed by the first begin.
  explicit ScenarioEpoch(std::optional<Ticks> origin) : origin_(origin ? origin->count() : 0) {}

  // Fixes the origin at now unless it is fixed already.
  void begin(Ticks now) {
    std::int64_t unset = 0;
    origin_.compare_exchange_strong(unset, now.count());
  }
  // The clock's reading at the origin; 0 (which the clock never reads)
  // while it is not fixed.
  Ticks origin() const { return Ticks{origin_.load()}; }
  // Scenario time at the clock's reading now.
  Ticks since(Ticks now) const {
    const std::int64_t origin = origin_.load();
    return origin == 0 ? Ticks{0} : now - Ticks{origin};
  }

 private:
  std::atomic<std::int64_t> origin_;
};

}  // namespace orvelle::clips::sim
