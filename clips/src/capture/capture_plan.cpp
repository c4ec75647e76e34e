/*
 * Turns a window's measured geometry, the recorder options and the monitor's refresh rate into a
 * capture plan, using plain values only and never calling the system. plan_capture first picks the
 * encoded region of the captured picture, then clamps and evens its size, and only then derives
 * the bitrate and the pacing from that size and the frame rate. A window that is too small ends
 * planning with an error before any rate is worked out. Small helpers decide which pipeline stages
 * run and how the converter is set up, and two formatters render the plan for the log.
 */
#include "capture/capture_plan.h"

#include "common/numbers.h"
#include "encode/encoder_choice.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvelle::clips {
namespace {

// A side of 0 becomes 1, so every size later derived from the item starts from at least 1.
std::uint32_t at_least_one(std::uint32_t side) { return std::max<std::uint32_t>(side, 1); }

// Clamps a signed difference into uint32 range: an item narrower than the crop offset gives 0
// instead of a wrapped value.
std::uint32_t non_negative(std::int64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, UINT32_MAX));
}

// One side of the encode size before it is made even.
std::uint32_t encode_side(std::uint32_t available, std::uint32_t wanted) {
  // Example: available 1917 and wanted 1920 give 1917. A wanted 0 is first raised to 2, but
  // available still caps it, so available 1 yields 1.
  return std::min(available, std::max<std::uint32_t>(wanted, 2));
}
// Clears the low bit: 1917 becomes 1916, and 1 becomes 0, which the max lifts to 2.
std::uint32_t even(std::uint32_t side) { return std::max<std::uint32_t>(side & ~1u, 2); }

constexpr double kFullHdArea = 1920.0 * 1080.0;
constexpr std::uint32_t kMinBitrate = 1'500'000;
constexpr std::uint32_t kMaxBitrate = 60'000'000;

}  // namespace

CaptureArea capture_area(const WindowGeometry& window) {
  CaptureArea a;
  a.item = {at_least_one(window.item.width), at_least_one(window.item.height)};
  a.available = a.wanted = a.item;
  // Without all three window facts, the whole item is encoded with no crop.
  if (!window.frame || !window.client || !window.client_origin) return a;
  const Rect& frame = *window.frame;
  const Rect& client = *window.client;
  // Differences are taken in 64 bits, so extreme int32 coordinates cannot overflow.
  const std::int64_t cw = std::max<std::int64_t>(std::int64_t{client.right} - client.left, 0);
  const std::int64_t ch = std::max<std::int64_t>(std::int64_t{client.bottom} - client.top, 0);
  const std::int64_t cx = window.client_origin->x, cy = window.client_origin->y;
  // The client's offset from the frame's top-left corner, where the item begins. Example: frame
  // left 100 and client origin 108 give crop x 8.
  const std::int64_t dx = cx - frame.left, dy = cy - frame.top;
  // An empty client area, or one reaching outside the frame, falls back to the whole item instead
  // of a crop outside it.
  if (cw <= 0 || ch <= 0 || dx < 0 || dy < 0 || cx + cw > frame.right || cy + ch > frame.bottom)
    return a;
  a.crop = {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)};
  // Example: an item 1936 wide with crop x 8 leaves 1928. Wanted may still exceed this, and
  // encode_side then takes the smaller.
  a.available = {non_negative(std::int64_t{a.item.width} - dx),
                 non_negative(std::int64_t{a.item.height} - dy)};
  a.wanted = {static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch)};
  return a;
}

Result<Size> encode_size(const CaptureArea& area) {
  const std::uint32_t w = encode_side(area.available.width, area.wanted.width);
  const std::uint32_t h = encode_side(area.available.height, area.wanted.height);
  const Size encode{even(w), even(h)};
  // The test uses the sides before evening, but the message shows the evened sides. A side of 159
  // fails and is reported as 158, while 161 passes and encodes as 160.
  if (w < kMinEncodeWidth || h < kMinEncodeHeight)
    return error(fail(fmt::format("the window is too small to record ({}x{})", encode.width,
                                  encode.height)));
  return encode;
}

std::uint32_t scaled_bitrate(std::uint32_t bitrate, Size encode, std::uint32_t fps) {
  // Example: 3 Mbit/s at 1280x720 and 30 fps gives an area ratio of about 0.444. Times 0.75 that
  // is 1.0 Mbit/s, which the clamp raises to 1.5 Mbit/s.
  const double rate_factor = fps < 31 ? 0.75 : fps < 120 ? 1.0 : 1.5;
  const double area = static_cast<double>(encode.width) * static_cast<double>(encode.height);
  const double scaled = static_cast<double>(bitrate) * ((area / kFullHdArea) * rate_factor);
  return static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(round_saturate<std::uint64_t>(scaled), kMinBitrate, kMaxBitrate));
}

Ticks min_update_interval(std::uint32_t fps, std::uint32_t refresh_hz) {
  const std::int64_t second = kTicksPerSecond.count();
  const std::int64_t frame = frame_time(fps).count();
  // A tick is 100 ns (interval_line divides by 10,000 for ms). Example: at 60 fps a frame is about
  // 166,666 ticks and the floor is 125,000. At 240 Hz the period is 41,666 and 4 periods fit, so
  // 166,664 − 20,833 = 145,831 wins. At 60 Hz one period less half gives 83,333, so the floor
  // wins.
  const std::int64_t floor = 3 * frame / 4;
  // Taken at its word, a monitor that reports 1 Hz would pace a 60 fps
  // recording to two pictures a second.
  const std::int64_t period = refresh_hz <= 1 ? 0 : second / refresh_hz;
  if (period == 0) return Ticks{floor};
  // At least one period even when the refresh period is longer than a frame.
  const std::int64_t periods = std::max<std::int64_t>(frame / period, 1);
  return Ticks{std::max(periods * period - period / 2, floor)};
}

Result<CapturePlan> plan_capture(const RecorderOptions& options, const WindowGeometry& window,
                                 std::uint32_t refresh_hz) {
  CapturePlan plan;
  plan.area = capture_area(window);
  // A too-small window stops the plan here with encode_size's error.
  Result<Size> encode = encode_size(plan.area);
  if (!encode) return error(encode.error());
  plan.encode = *encode;
  plan.bitrate = scaled_bitrate(options.bitrate, plan.encode, options.fps);
  plan.interval = min_update_interval(options.fps, refresh_hz);
  plan.frame_time = frame_time(options.fps);
  return plan;
}

bool stage_has_encoder(CaptureStage stage) { return stage == CaptureStage::Full; }
bool stage_has_converter(CaptureStage stage) { return stage != CaptureStage::Capture; }

ConvertMode converter_mode(InputFormat input, std::optional<std::string_view> encoder_input) {
  // With an encoder, its chosen input name decides and --input is ignored; without one, --input
  // decides.
  const bool bgra = encoder_input ? *encoder_input == kInputBgra : input == InputFormat::Bgra;
  return bgra ? ConvertMode::copy : ConvertMode::video_processor;
}

ConverterSetup converter_setup(const CapturePlan& plan, std::uint32_t fps, ConvertMode mode) {
  ConverterSetup setup;
  setup.fps = fps;
  setup.item = plan.area.item;
  setup.crop_x = plan.area.crop.x;
  setup.crop_y = plan.area.crop.y;
  setup.encode = plan.encode;
  setup.mode = mode;
  return setup;
}

// The bitrate is shown in kbit/s by integer division: 1,500,500 bit/s prints as 1500.
std::string capturing_line(const CapturePlan& plan, std::string_view codec, std::uint32_t fps) {
  return fmt::format("capturing {}x{} (window {}x{}, crop +{}+{}), encoder \"{}\" @ {} fps, {} kbit/s",
                     plan.encode.width, plan.encode.height, plan.area.item.width,
                     plan.area.item.height, plan.area.crop.x, plan.area.crop.y, codec, fps,
                     plan.bitrate / 1000);
}

std::string interval_line(std::uint32_t refresh_hz, Ticks interval) {
  // Example: 145,831 ticks print as 14.58 ms.
  return fmt::format("monitor {} Hz: capture interval {:.2f} ms", refresh_hz,
                     static_cast<double>(interval.count()) / 10'000.0);
}

}  // namespace orvelle::clips
