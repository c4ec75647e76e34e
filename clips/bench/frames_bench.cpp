// publish_frame's copy of a picture into a frames slot (the B, G, R, X to
// R, G, B, 255 swap included) and each swap path this processor runs, beside
// memcpy of the same bytes into the two slots of a frames file, in one run: each
// must reach at least 0.8 of memcpy's speed. A 1080p picture down to a small
// one that stays in the caches, where streamed stores lose.

#include "play/swap_timing.h"

#include <benchmark/benchmark.h>

namespace orvelle::clips {
namespace {

void BM_FramesBesideMemcpy(benchmark::State& state) {
  SwapTiming timing(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) {
    if (!timing.round()) {
      state.SkipWithError("publish_frame failed");
      return;
    }
  }
  state.SetLabel(timing.line());
}
BENCHMARK(BM_FramesBesideMemcpy)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Args({640, 360})
    ->Args({320, 180})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvelle::clips
