// publish_frame's copy of a picture into a frames slot (the B, G, R, X to
// R, G, B, 255 swap included) and each swap path this processor runs, beside
// memcpy of the same bytes into the two slots of a frames file, in one run: each
// must reach at least 0.8 of memcpy's speed. A 1080p picture down to a small
// one that stays in the caches, where streamed stores lose.
//
// Then each picture with its reader: a client in another thread waits for
// the publication, takes the slot by exchange and copies it out, as into a
// texture. Stores that stream past the caches leave the picture in main
// memory, where that copy has to fetch it; the pair is what a picture costs.

#include "play/swap_timing.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvelle::clips {
namespace {

// Rounds of a timing at the benchmark's width and height, its line the label.
template <typename Timing>
void rounds(benchmark::State& state) {
  Timing timing(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  for (auto _ : state) {
    if (!timing.round()) {
      state.SkipWithError("publish_frame failed");
      return;
    }
  }
  state.SetLabel(timing.line());
}

void BM_FramesBesideMemcpy(benchmark::State& state) { rounds<SwapTiming>(state); }
BENCHMARK(BM_FramesBesideMemcpy)
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Args({640, 360})
    ->Args({320, 180})
    ->Unit(benchmark::kMicrosecond);

// The writer and a reader thread taking turns on a frames file of each way's
// own, memcpy's, publish_frame's and each swap path's with cached and with
// streamed stores, one picture of each in turn so a busy machine slows all
// alike; the best pair of each is what the machine can do. A pair runs from
// the writer's start to the end of the reader's copy.
class PairTiming {
 public:
  PairTiming(std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), size_(*frames_size(width, height)),
        picture_(width, height, static_cast<std::int32_t>(width * 4), 1), canvas_(size_.slot_bytes) {
    ways_.push_back(std::make_unique<Way>("memcpy", size_));
    ways_.push_back(std::make_unique<Way>("publish_frame", size_));
    writer_.emplace(ways_.back()->file, width, height, size_);
    const auto paths = available_swap_paths();
    for (auto path = paths.rbegin(); path != paths.rend() && *path != SwapPath::plain; ++path) {
      const std::string name = *path == SwapPath::avx2 ? "avx2" : "ssse3";
      for (SwapStores stores : {SwapStores::streamed, SwapStores::cached}) {
        ways_.push_back(std::make_unique<Way>(stores == SwapStores::streamed ? name + " streamed" : name, size_));
        ways_.back()->path = *path;
        ways_.back()->stores = stores;
      }
    }
    for (std::size_t i = 0; i < ways_.size(); ++i)
      if (i != 1) write_frames_header(ways_[i]->file.bytes(), width, height, size_.slot_bytes);
    reader_ = std::thread([this] { read(); });
  }
  ~PairTiming() {
    job_.store(&stop_, std::memory_order_release);
    job_.notify_one();
    reader_.join();
  }

  // One picture of each way; false when publish_frame failed.
  bool round() {
    const VideoGeometry geometry{height_, 0, 0, width_, height_, static_cast<std::int32_t>(row_bytes())};
    const std::uint8_t* source = picture_.lock()->buffer;
    ++rounds_;
    bool published = true;
    for (std::size_t i = 0; i < ways_.size(); ++i) {
      Way& way = *ways_[i];
      job_.store(&way, std::memory_order_release);
      job_.notify_one();
      const auto start = Clock::now();
      if (i == 1) {
        published = published && bool(writer_->publish_frame(picture_, geometry, rounds_, 1));
      } else {
        std::uint8_t* slot = slot_of(way, way.write_slot);
        if (i == 0)
          std::memcpy(slot, source, size_.slot_bytes);
        else
          bgrx_to_rgba(way.path, way.stores, {source, static_cast<std::ptrdiff_t>(row_bytes()), slot, row_bytes(),
                                              height_, width_});
        way.write_slot = (exchange_published_word(way.file.bytes(), way.write_slot | kFreshPicture) & 0xff) % kFrameSlots;
      }
      const auto written = Clock::now();
      job_.wait(&way, std::memory_order_acquire);  // the reader has copied it out
      way.note(seconds(written - start), seconds(way.copied - written));
    }
    return published;
  }

  // "3840×2160 memcpy 7100 µs (writer 3500 + reader 3600), publish_frame
  // ... 0.97, avx2 streamed ... 0.81, ...": each pair with its speed as a
  // share of memcpy's pair.
  std::string line() const {
    std::string text = std::to_string(width_) + "×" + std::to_string(height_);
    for (const auto& way : ways_) {
      char figure[128];
      std::snprintf(figure, sizeof figure, "%s %s %.0f µs (writer %.0f + reader %.0f)", way == ways_[0] ? "" : ",",
                    way->name.c_str(), way->pair * 1e6, way->writer * 1e6, way->reader * 1e6);
      text += figure;
      if (way != ways_[0]) {
        std::snprintf(figure, sizeof figure, " %.2f", ways_[0]->pair / way->pair);
        text += figure;
      }
    }
    return text;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Way {
    Way(std::string n, FramesSize size) : name(std::move(n)), file(size.file_bytes) {}
    // The best pair, and its two parts as they were then.
    void note(double write, double read) {
      if (write + read >= pair) return;
      pair = write + read;
      writer = write;
      reader = read;
    }
    std::string name;
    MemoryFramesFile file;
    SwapPath path = SwapPath::plain;
    SwapStores stores = SwapStores::cached;
    std::uint32_t write_slot = 0, held = 2;  // as the player and its client start
    Clock::time_point copied;                // the reader's, before it hands back
    double pair = 1e9, writer = 0, reader = 0;
  };

  // The client's side, by the published word alone: poll it until a
  // picture is fresh, take the slot by exchange, copy it out.
  void read() {
    for (;;) {
      job_.wait(nullptr, std::memory_order_acquire);
      Way* way = job_.load(std::memory_order_acquire);
      if (way == &stop_) return;
      std::atomic_ref<std::uint32_t> word(*reinterpret_cast<std::uint32_t*>(way->file.bytes().data() +
                                                                            kPublishedWordOffset));
      while (!(word.load(std::memory_order_acquire) & kFreshPicture)) std::this_thread::yield();
      way->held = exchange_published_word(way->file.bytes(), way->held) & 0xff;
      std::memcpy(canvas_.data(), slot_of(*way, way->held), size_.slot_bytes);
      benchmark::DoNotOptimize(canvas_.data());
      way->copied = Clock::now();
      job_.store(nullptr, std::memory_order_release);
      job_.notify_one();
    }
  }

  std::size_t row_bytes() const { return std::size_t{width_} * 4; }
  std::uint8_t* slot_of(Way& way, std::uint32_t slot) {
    return way.file.bytes().data() + kFramesHeaderBytes + std::size_t{slot} * size_.slot_bytes;
  }
  static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

  std::uint32_t width_, height_;
  FramesSize size_;
  TestPicture picture_;
  std::vector<std::uint8_t> canvas_;  // the client's texture
  std::vector<std::unique_ptr<Way>> ways_;
  std::optional<FramesWriter> writer_;
  std::int64_t rounds_ = 0;
  Way stop_{"stop", FramesSize{}};
  std::atomic<Way*> job_{nullptr};  // the picture the reader is to take; null once it has
  std::thread reader_;
};

void BM_PublishWithReader(benchmark::State& state) { rounds<PairTiming>(state); }
BENCHMARK(BM_PublishWithReader)
    ->Args({3840, 2160})
    ->Args({2560, 1440})
    ->Args({1920, 1080})
    ->Args({1280, 720})
    ->Args({640, 360})
    ->Iterations(40)  // the best of as many pictures at each size, however busy the machine
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvelle::clips
