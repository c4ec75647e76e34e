#pragma once
// The copy into a frames slot timed beside memcpy of the same bytes: memcpy,
// each swap path this processor runs (with cached and with streamed stores)
// and publish_frame in turns, round after round, so a busy machine slows all
// of them alike, and the best round of each is what the machine can do. Each
// fills the two slots of a frames file of its own in turn, as the writer does
// with no reader taking pictures, so none finds the slots in the caches as
// another left them.

#include "play/fake_frames.h"
#include "play/frames_writer.h"
#include "play/pixel_swap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace orvelle::clips {

class SwapTiming {
 public:
  SwapTiming(std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), size_(*frames_size(width, height)), copy_file_(size_.file_bytes),
        path_files_{MemoryFramesFile(size_.file_bytes), MemoryFramesFile(size_.file_bytes),
                    MemoryFramesFile(size_.file_bytes), MemoryFramesFile(size_.file_bytes),
                    MemoryFramesFile(size_.file_bytes), MemoryFramesFile(size_.file_bytes)},
        publish_file_(size_.file_bytes), writer_(publish_file_, width, height, size_),
        picture_(width, height, static_cast<std::int32_t>(width * 4), 1) {}

  // One of each; false when publish_frame failed.
  bool round() {
    const std::uint8_t* source = picture_.lock()->buffer;
    const std::size_t slot = rounds_++ % 2;
    const std::size_t pixels = std::size_t{width_} * height_;
    take(copy_, [&] { std::memcpy(slot_of(copy_file_, slot), source, pixels * 4); });
    for (SwapPath path : available_swap_paths()) {
      for (SwapStores stores : {SwapStores::cached, SwapStores::streamed}) {
        if (path == SwapPath::plain && stores == SwapStores::streamed) continue;  // its stores are cached
        const int p = static_cast<int>(path) * 2 + static_cast<int>(stores);
        std::uint8_t* into = slot_of(path_files_[p], slot);
        const SwapRows rows{source, static_cast<std::ptrdiff_t>(row_bytes()), into, row_bytes(), height_, width_};
        take(paths_[p], [&] { bgrx_to_rgba(path, stores, rows); });
      }
    }
    bool published = true;
    const VideoGeometry geometry{height_, 0, 0, width_, height_, static_cast<std::int32_t>(row_bytes())};
    const auto time = static_cast<std::int64_t>(rounds_);
    take(publish_, [&] { published = bool(writer_.publish_frame(picture_, geometry, time, 1)); });
    return published;
  }

  // "1920×1080 memcpy 343 µs, publish_frame 350 µs 0.98, avx2 streamed ...,
  // avx2 ..., ssse3 ..., plain ...": each with its speed as a share of
  // memcpy's, time(memcpy) / time(it).
  std::string line() const {
    std::string text = std::to_string(width_) + "×" + std::to_string(height_) + " memcpy " + micro(copy_);
    auto add = [&](const char* name, double best) {
      char figure[32];
      std::snprintf(figure, sizeof figure, " %.2f", copy_ / best);
      text += std::string(", ") + name + " " + micro(best) + figure;
    };
    add("publish_frame", publish_);
    const auto paths = available_swap_paths();
    const char* names[] = {"plain", "plain", "ssse3", "ssse3 streamed", "avx2", "avx2 streamed"};
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
      const int p = static_cast<int>(*path) * 2;
      if (*path != SwapPath::plain) add(names[p + 1], paths_[p + 1]);
      add(names[p], paths_[p]);
    }
    return text;
  }

 private:
  std::size_t row_bytes() const { return std::size_t{width_} * 4; }
  std::uint8_t* slot_of(MemoryFramesFile& file, std::size_t slot) {
    return file.bytes().data() + kFramesHeaderBytes + slot * size_.slot_bytes;
  }
  template <typename Step>
  static void take(double& best, Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  static std::string micro(double seconds) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f µs", seconds * 1e6);
    return figure;
  }

  std::uint32_t width_, height_;
  FramesSize size_;
  MemoryFramesFile copy_file_, path_files_[6], publish_file_;  // paths by path and stores
  FramesWriter writer_;
  TestPicture picture_;
  std::size_t rounds_ = 0;
  double copy_ = 1e9, publish_ = 1e9, paths_[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
};

}  // namespace orvelle::clips
