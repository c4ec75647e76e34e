// Frame arrival driven the way the capture pool drives it, with fakes of the
// frame and the converter, the real ring and the real frame channel.

#include "capture/frame_arrival.h"
#include "shared/options.h"
#include "support/deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace orvelle::clips {
namespace {

constexpr Ticks kFrameTime = frame_time(60);  // 166,666
constexpr Ticks kT0 = std::chrono::seconds(1000);  // capture time of the first frame
constexpr Size kSize{1296, 759};

// Pictures the fakes hand out; each release is counted.
struct Pictures {
  std::atomic<int> live{0}, made{0};
  FrameTexture make() {
    ++live;
    ++made;
    return FrameTexture(this, [](void* p) noexcept { --static_cast<Pictures*>(p)->live; });
  }
};

struct FakeFrame final : ArrivedFrame {
  FakeFrame(Ticks t, Size size, Pictures* pictures) : t(t), size(size), pictures(pictures) {}
  std::optional<Ticks> t;
  Size size;
  Pictures* pictures;
  bool texture_fails = false;
  int texture_asks = 0;

  std::optional<Ticks> time() override { return t; }
  Size content_size() override { return size; }
  Result<FrameTexture> texture() override {
    ++texture_asks;
    if (texture_fails) return error(fail("no surface"));
    return pictures->make();
  }
};

struct FakeConverter final : FrameConversion {
  Pictures* out;
  std::atomic<int> calls{0};
  bool fails = false;
  explicit FakeConverter(Pictures* out) : out(out) {}
  Result<FrameTexture> convert(const FrameTexture& captured) override {
    ++calls;
    EXPECT_TRUE(captured);
    if (fails) return error(fail("blit"));
    return out->make();
  }
};

struct Counts {
  std::uint64_t captured = 0, paced_out = 0, busy_drop = 0, size_skip = 0, sent = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "captured " << c.captured << " paced-out " << c.paced_out << " busy-drop "
             << c.busy_drop << " size-skip " << c.size_skip << " sent " << c.sent;
  }
};

// One capture session's handler over its own counters, ring and channel.
struct Rig {
  Pictures captured, converted;
  std::atomic<bool> minimised{false};
  std::shared_ptr<Ring> ring = std::make_shared<Ring>(
      60, RingPlatform{[] { return kUnixEpochInFileTime + std::chrono::hours(1); },
                       [this](WindowHandle) { return minimised.load(); }});
  std::shared_ptr<CaptureStats> stats = std::make_shared<CaptureStats>();
  std::shared_ptr<InFlight> in_flight = std::make_shared<InFlight>();
  FrameReceiver receiver;
  FakeConverter* converter = nullptr;
  std::unique_ptr<FrameArrival> handler;

  explicit Rig(CaptureStage stage = CaptureStage::Full, Ticks frame_time = kFrameTime) {
    auto [tx, rx] = make_frame_channel();
    receiver = std::move(rx);
    std::unique_ptr<FakeConverter> c;
    if (stage != CaptureStage::Capture) c = std::make_unique<FakeConverter>(&converted);
    converter = c.get();
    handler = std::make_unique<FrameArrival>(FrameHandlerSetup{
        .sender = std::move(tx), .stats = stats, .in_flight = in_flight, .ring = ring,
        .frame_time = frame_time, .converter = std::move(c), .expected = kSize,
        .send = stage == CaptureStage::Full});
  }

  FakeFrame frame(Ticks t, Size size = kSize) { return FakeFrame(t, size, &captured); }
  void arrive(Ticks t, Size size = kSize) {
    FakeFrame f = frame(t, size);
    on_frame_arrived(*handler, f);
  }
  // The nth slot of the pacing grid.
  static Ticks slot(int n) { return kT0 + n * kFrameTime; }

  Counts counts() const {
    return {reading(stats->captured), reading(stats->paced_out), reading(stats->busy_drop),
            reading(stats->size_skip), reading(stats->sent)};
  }
  std::optional<CapturedFrame> take() {
    std::optional<CapturedFrame> f;
    if (receiver.try_receive(f) != RecvStatus::value) return std::nullopt;
    return f;
  }
};

TEST(Pacer, KeepsAFixedGridAndRestartsItAfterAStall) {
  constexpr Ticks I = kFrameTime, quarter{41'666}, half{83'333};
  struct Case {
    const char* what;
    std::vector<Ticks> times;
    std::vector<bool> pass;
  } cases[] = {
      {"the first frame always passes", {kT0}, {true}},
      {"a quarter of a frame time early still counts", {kT0, kT0 + I - quarter}, {true, true}},
      {"one tick more is paced out", {kT0, kT0 + I - quarter - Ticks{1}}, {true, false}},
      {"half a frame time after the last picture still counts",
       {kT0, kT0 + I + half, kT0 + 2 * I}, {true, true, true}},
      {"sooner is paced out, even on its slot", {kT0, kT0 + I + half, kT0 + 2 * I - Ticks{1}},
       {true, true, false}},
      {"a game at twice the rate loses every other frame",
       {kT0, kT0 + I / 2, kT0 + I, kT0 + 3 * I / 2, kT0 + 2 * I}, {true, false, true, false, true}},
      {"a game three times faster is thinned to one frame a slot",
       {kT0, kT0 + I / 3, kT0 + 2 * I / 3, kT0 + I, kT0 + 4 * I / 3, kT0 + 5 * I / 3, kT0 + 2 * I},
       {true, false, false, true, false, false, true}},
      {"a frame late by two frame times keeps the grid",
       {kT0, kT0 + 3 * I, kT0 + 3 * I + half}, {true, true, true}},
      {"after a stall the grid restarts at the late frame",
       {kT0, kT0 + 3 * I + Ticks{5}, kT0 + 4 * I + Ticks{5} - quarter,
        kT0 + 5 * I + Ticks{5} - quarter - Ticks{1}},
       {true, true, true, false}},
  };
  for (const Case& c : cases) {
    Pacer pacer(I);
    std::vector<bool> pass;
    for (Ticks t : c.times) {
      pacer.starts(t);
      bool early = pacer.early(t);
      if (!early) pacer.advance(t);
      pass.push_back(!early);
    }
    EXPECT_EQ(pass, c.pass) << c.what;
  }
}

// Ten seconds of a game presenting at its own rate, with and without
// jitter, through the frame handler: the clip gets the asked rate (the
// game's when it is slower), never two pictures closer than half a frame
// time, each lasting one frame time.
// The steps README gives for a game that presents steadily, in its periods.
struct ReadmeSteps {
  std::uint32_t game, fps;
  std::vector<long> periods;
};
const ReadmeSteps kReadmeSteps[] = {{120, 60, {2}}, {30, 60, {1}}, {144, 60, {2, 3}}};

TEST(FrameArrival, AGameAtAnyRateGivesTheAskedRateOrItsOwn) {
  constexpr int kSeconds = 10;
  constexpr std::int64_t kJitter = 20'000;  // 2 ms either way
  std::uint32_t seed = 41;
  for (std::uint32_t fps : {30u, 60u, 120u}) {
    for (std::uint32_t game : {30u, 60u, 120u, 144u, 165u, 240u}) {
      for (bool jitter : {false, true}) {
        const Ticks T = frame_time(fps);
        Rig rig(CaptureStage::Full, T);
        std::mt19937 random(seed++);
        std::uniform_int_distribution<std::int64_t> spread(-kJitter, kJitter);
        std::vector<Ticks> kept;
        for (std::int64_t k = 0; k < std::int64_t{kSeconds} * game; ++k) {
          const Ticks t = kT0 + Ticks{k * kTicksPerSecond.count() / game} +
                          Ticks{jitter && k > 0 ? spread(random) : 0};
          rig.arrive(t);
          while (auto f = rig.take()) {
            rig.in_flight->remove();
            EXPECT_EQ(f->duration, T);
            kept.push_back(f->time);
          }
        }
        const std::string what = std::to_string(game) + " Hz at --fps " + std::to_string(fps) +
                                 (jitter ? " with jitter" : "");
        ASSERT_GE(kept.size(), 2u) << what;
        const double rate = static_cast<double>(kept.size() - 1) / seconds_of(kept.back() - kept.front());
        EXPECT_NEAR(rate, std::min(fps, game), 1.0) << what;
        Ticks closest = kept[1] - kept[0];
        for (std::size_t i = 1; i < kept.size(); ++i) closest = std::min(closest, kept[i] - kept[i - 1]);
        EXPECT_GE(closest, T / 2) << what;
        for (const ReadmeSteps& r : kReadmeSteps) {
          if (jitter || r.game != game || r.fps != fps) continue;
          for (std::size_t i = 1; i < kept.size(); ++i) {
            const double step = static_cast<double>((kept[i] - kept[i - 1]).count()) * game / 1e7;
            EXPECT_NEAR(step, std::round(step), 0.01) << what << " step " << i;
            EXPECT_NE(std::find(r.periods.begin(), r.periods.end(), std::lround(step)), r.periods.end())
                << what << " step " << i << ": " << step << " periods";
          }
        }
        EXPECT_EQ(reading(rig.stats->busy_drop), 0u) << what;
      }
    }
  }
}

TEST(FrameArrival, SendsPacedFramesOnTheClipTimeline) {
  Rig rig;
  rig.arrive(Rig::slot(0));
  rig.arrive(Rig::slot(0) + kFrameTime / 4);  // paced out
  rig.arrive(Rig::slot(1));
  EXPECT_EQ(rig.counts(), (Counts{3, 1, 0, 0, 2}));
  EXPECT_EQ(rig.in_flight->value(), 2u);
  auto first = rig.take(), second = rig.take();
  ASSERT_TRUE(first && second);
  // The first accepted frame started the ring: clip times count from it.
  EXPECT_EQ(first->time, Ticks{0});
  EXPECT_EQ(second->time, kFrameTime);
  // A picture lasts one frame time of the asked rate.
  EXPECT_EQ(first->duration, kFrameTime);
  EXPECT_TRUE(first->texture);
  EXPECT_EQ(rig.captured.live, 0) << "captured pictures are let go at once";
}

TEST(FrameArrival, AFrameOfTheWrongSizeIsOnlyCountedAsASizeSkip) {
  Rig rig;
  FakeFrame resized = rig.frame(Rig::slot(0), {1280, 720});
  on_frame_arrived(*rig.handler, resized);
  EXPECT_EQ(rig.counts(), (Counts{1, 0, 0, 1, 0}));
  EXPECT_EQ(resized.texture_asks, 0);
  // Nor did it start the timeline: the next good frame does.
  rig.arrive(Rig::slot(3));
  auto sent = rig.take();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->time, Ticks{0});
}

TEST(FrameArrival, WhileTheWindowStaysMinimisedFramesAreOnlyCaptured) {
  Rig rig;
  rig.arrive(Rig::slot(0));
  pause_ring(*rig.ring, Rig::slot(1));
  rig.minimised = true;
  Counts before = rig.counts();
  for (int n = 1; n <= 4; ++n) rig.arrive(Rig::slot(n));
  Counts after = before;
  after.captured += 4;
  EXPECT_EQ(rig.counts(), after);
  EXPECT_EQ(rig.converter->calls, 1);
  // Restored: the next frame closes the pause and the clip goes on where it stopped.
  rig.minimised = false;
  mark_resume(*rig.ring);
  rig.arrive(Rig::slot(9));
  rig.take();
  auto resumed = rig.take();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->time, kFrameTime);
}

TEST(FrameArrival, FramesDroppedWhileMinimisedLeaveThePacingGridWhereItWas) {
  Rig rig;
  rig.arrive(Rig::slot(0));
  pause_ring(*rig.ring, Rig::slot(1));
  rig.minimised = true;
  // A game drawing three times the wanted rate while minimised: none of its
  // frames takes a slot, so none is paced out either.
  for (int i = 0; i < 3; ++i) rig.arrive(Rig::slot(1) + i * kFrameTime / 3);
  EXPECT_EQ(rig.counts(), (Counts{4, 0, 0, 0, 1}));
  // Restored at the very next slot: the frame there is on time.
  rig.minimised = false;
  mark_resume(*rig.ring);
  rig.arrive(Rig::slot(2));
  EXPECT_EQ(rig.counts(), (Counts{5, 0, 0, 0, 2}));
}

TEST(FrameArrival, MoreThanThreeFramesInFlightIsABusyDropEvenWithRoom) {
  for (std::uint64_t in_flight : {3u, 4u, 7u}) {
    Rig rig;
    for (std::uint64_t i = 0; i < in_flight; ++i) rig.in_flight->add();
    rig.arrive(Rig::slot(0));
    bool dropped = in_flight > kMaxFramesInFlight;
    EXPECT_EQ(rig.counts(), (Counts{1, 0, dropped ? 1u : 0u, 0, dropped ? 0u : 1u})) << in_flight;
    EXPECT_EQ(rig.converter->calls, dropped ? 0 : 1) << "dropped before the GPU works";
  }
}

TEST(FrameArrival, AFullChannelIsABusyDropThatLetsThePictureGo) {
  Rig rig;
  for (int n = 0; n < 3; ++n) rig.arrive(Rig::slot(n));
  EXPECT_EQ(rig.counts(), (Counts{3, 0, 1, 0, 2}));
  EXPECT_EQ(rig.converted.made, 3);
  EXPECT_EQ(rig.converted.live, 2) << "the refused picture was released";
  EXPECT_EQ(rig.in_flight->value(), 2u) << "the refused frame is not in flight";
}

TEST(FrameArrival, AGoneEncoderCountsNothing) {
  Rig rig;
  rig.receiver = FrameReceiver();  // the encoder thread ended
  rig.arrive(Rig::slot(0));
  EXPECT_EQ(rig.counts(), (Counts{1, 0, 0, 0, 0}));
  EXPECT_EQ(rig.converted.live, 0);
  EXPECT_EQ(rig.in_flight->value(), 0u);
}

TEST(FrameArrival, FailedSurfaceOrConversionDropsUncounted) {
  for (bool surface_fails : {true, false}) {
    Rig rig;
    rig.converter->fails = !surface_fails;
    FakeFrame f = rig.frame(Rig::slot(0));
    f.texture_fails = surface_fails;
    on_frame_arrived(*rig.handler, f);
    EXPECT_EQ(rig.counts(), (Counts{1, 0, 0, 0, 0})) << surface_fails;
    EXPECT_EQ(rig.captured.live, 0);
    EXPECT_EQ(rig.in_flight->value(), 0u);
  }
}

TEST(FrameArrival, StagesLeaveTheEncoderAndTheConverterOut) {
  // --stage capture: only captured, paced-out and size-skip move.
  Rig capture(CaptureStage::Capture);
  FakeFrame f = capture.frame(Rig::slot(0));
  on_frame_arrived(*capture.handler, f);
  capture.arrive(Rig::slot(0) + Ticks{1});
  capture.arrive(Rig::slot(1), {640, 360});
  EXPECT_EQ(capture.counts(), (Counts{3, 1, 0, 1, 0}));
  EXPECT_EQ(f.texture_asks, 0);

  // --stage convert: converted, then let go; nothing is sent.
  Rig convert(CaptureStage::Convert);
  for (int n = 0; n < 3; ++n) convert.arrive(Rig::slot(n));
  EXPECT_EQ(convert.counts(), (Counts{3, 0, 0, 0, 0}));
  EXPECT_EQ(convert.converter->calls, 3);
  EXPECT_EQ(convert.converted.live, 0);
  EXPECT_FALSE(convert.take());
}

TEST(FrameArrival, ANewCaptureSessionIsNotHeldBackByTheFramesOfTheOld) {
  // The old session's encoder never took its frames out.
  Rig old_session;
  old_session.receiver = FrameReceiver();
  for (int i = 0; i < 4; ++i) old_session.in_flight->add();
  old_session.arrive(Rig::slot(0));
  EXPECT_EQ(reading(old_session.stats->busy_drop), 1u);

  Rig restarted;  // its own in-flight count, beside the shared counters
  restarted.arrive(Rig::slot(0));
  EXPECT_EQ(reading(restarted.stats->sent), 1u);
}

TEST(FrameArrival, AnEncoderThatTakesFramesAtOnceLeavesNoneInFlight) {
  // The encoder may take a frame out and emit its picture before the send
  // has returned; the frame must have been counted by then, or its decrement
  // is lost and the count creeps up to the cap. The encoder here takes each
  // frame the moment it is sent; the next frame comes once it has, or after
  // a few microseconds: a machine that runs the two threads apart turns
  // more frames into busy drops instead of paying a scheduler slice for
  // each. The count is judged once the encoder has taken every frame sent.
  Deadline deadline(std::chrono::seconds(60), "in-flight race");
  Rig rig;
  constexpr std::uint64_t kFrames = 5000;
  std::atomic<std::uint64_t> taken{0};
  std::atomic<bool> sent_all{false};
  std::thread encoder([&] {
    for (;;) {
      const bool last_look = sent_all;  // then the channel holds all there will be
      if (auto f = rig.take()) {
        rig.in_flight->remove();
        ++taken;
      } else if (last_look) {
        return;
      }
    }
  });
  for (std::uint64_t n = 0; n < kFrames; ++n) {
    rig.arrive(Rig::slot(static_cast<int>(n)));
    // A moment for the encoder to take it, so that each frame meets an
    // empty pipeline while the two threads run at once.
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (taken < reading(rig.stats->sent) && std::chrono::steady_clock::now() < given_up) {
    }
  }
  sent_all = true;
  encoder.join();
  const Counts counts = rig.counts();
  EXPECT_EQ(counts.captured, kFrames);
  EXPECT_EQ(counts.sent + counts.busy_drop, kFrames) << counts;
  EXPECT_EQ(taken, counts.sent);
  EXPECT_EQ(rig.in_flight->value(), 0u) << counts;
}

}  // namespace
}  // namespace orvelle::clips
