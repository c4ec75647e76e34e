/*
 * Starts one capture of the scripted window and owns its parts until closed. `start` fixes the
 * scenario epoch and measures the window once to plan the capture. Depending on the stage, it
 * builds a libx264 encoder and a libswscale converter, then logs the choices. It links the frame
 * handler to the encoder thread through a frame channel. Finally it starts the game's frame source
 * and pump, whose callback wraps each presented picture and hands it to the core's handler.
 */
#include "sim/sim_capture.h"

#include "capture/capture_plan.h"
#include "capture/frame_arrival.h"
#include "encode/encoder_choice.h"
#include "encode/encoder_thread.h"
#include "sim/ffmpeg/sws_converter.h"
#include "sim/ffmpeg/textures.h"
#include "sim/ffmpeg/x264_transform.h"
#include "sim/frame_source.h"

#include <mutex>
#include <optional>

namespace orvelle::clips::sim {
namespace {

// What the simulation's encoder takes: libswscale makes NV12 only.
constexpr Guid kOffered[] = {subtype::kNv12};

// This holds only a reference to the frame, so it must not outlive the pump callback that owns
// that frame.
class PresentedFrame final : public ArrivedFrame {
 public:
  explicit PresentedFrame(BgraFrame& frame) : frame_(frame) {}
  std::optional<Ticks> time() override { return frame_.time; }
  Size content_size() override { return frame_.content; }
  Result<FrameTexture> texture() override { return captured_texture(frame_.picture); }

 private:
  BgraFrame& frame_;
};

// This adapts SwsConverter to the core's conversion interface, unwrapping the captured picture and
// wrapping the result; a converter error passes straight through.
class SwsConversion final : public FrameConversion {
 public:
  explicit SwsConversion(std::unique_ptr<SwsConverter> converter) : converter_(std::move(converter)) {}
  Result<FrameTexture> convert(const FrameTexture& captured) override {
    auto picture = converter_->convert(captured_picture(captured));
    if (!picture) return error(picture.error());
    return converted_texture(std::move(*picture));
  }

 private:
  std::unique_ptr<SwsConverter> converter_;
};

// One running capture. Closing stops the game's pictures first, so no frame
// reaches the handler after it, then the encoder thread.
class SimCapture final : public RunningCapture {
 public:
  ~SimCapture() override { close(); }
  Size frame_size() const override { return size; }
  std::uint32_t bitrate() const override { return bits; }
  std::string codec() const override { return codec_name; }
  std::uint64_t in_flight() const override { return flight->value(); }
  // `call_once` makes a second close, such as the destructor's after an explicit one, do nothing.
  // The stop flag is released before the pump is reset and the encoder stopped.
  void close() override {
    std::call_once(closed_, [this] {
      stop->store(true, std::memory_order_release);
      pump.reset();
      encoder.stop();
    });
  }

  Size size;
  std::uint32_t bits = 0;
  std::string codec_name{kNoCodec};
  std::shared_ptr<InFlight> flight = std::make_shared<InFlight>();
  // This flag is shared with the encoder thread, which receives it when spawned.
  StopFlag stop = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<FrameSource> source;
  std::unique_ptr<FrameArrival> arrival;
  std::unique_ptr<FramePump> pump;
  EncoderThread encoder;

 private:
  std::once_flag closed_;
};

// The client rectangle is placed at the origin with the client's size, e.g. 1280 × 720 gives {0,
// 0, 1280, 720}; the client area's top-left is passed separately.
WindowGeometry geometry_of(const WindowState& window) {
  return {window.item(), window.frame,
          Rect{0, 0, static_cast<std::int32_t>(window.client.width),
               static_cast<std::int32_t>(window.client.height)},
          Point{window.client_area.left, window.client_area.top}};
}

}  // namespace

Result<std::unique_ptr<RunningCapture>> SimCaptureFactory::start() {
  const SimCaptureSetup& s = setup_;
  const RecorderOptions& options = s.options;
  // `begin` sets the origin only while it is unset, so a later start keeps the first capture's
  // origin.
  s.epoch.begin(s.clock.now());
  const WindowState window = s.windows.state(s.windows.handle());
  if (!window.exists) return error(fail("the game window is gone", hresult::kInvalidArg));

  // The window is measured once: the plan and the frame handler's expected
  // size agree.
  auto plan = plan_capture(options, geometry_of(window), s.scenario.window.refresh);
  if (!plan) return error(plan.error());

  auto capture = std::make_unique<SimCapture>();
  capture->size = plan->encode;
  capture->bits = plan->bitrate;

  std::optional<InputChoice> input;
  std::unique_ptr<X264Encoder> encoder;
  // Without an encoder stage, `codec_name` stays `kNoCodec` and the handler is told not to send
  // frames.
  if (stage_has_encoder(options.stage)) {
    auto chosen = choose_input(options.input, kOffered);
    if (!chosen) return error(chosen.error());
    input = *chosen;
    auto made = X264Encoder::create({plan->encode, options.fps, plan->bitrate});
    if (!made) return error(made.error());
    encoder = std::move(*made);
    capture->codec_name = kSimCodec;
  }

  std::unique_ptr<FrameConversion> converter;
  if (stage_has_converter(options.stage)) {
    // The conversion mode depends on the input the encoder chose, when an encoder was made.
    std::optional<std::string_view> encoder_input;
    if (input) encoder_input = input->name;
    auto made = SwsConverter::create(
        converter_setup(*plan, options.fps, converter_mode(options.input, encoder_input)));
    if (!made) return error(made.error());
    converter = std::make_unique<SwsConversion>(std::move(*made));
  }

  if (input) emit_log(s.output->json, encoder_input_line(*input));
  emit_log(s.output->json, capturing_line(*plan, capture->codec_name, options.fps));
  // The channel is made after the capturing line and before the interval line, so the log order is
  // input, capturing, interval.
  auto [sender, receiver] = make_frame_channel();
  emit_log(s.output->json, interval_line(s.scenario.window.refresh, plan->interval));

  capture->arrival = std::make_unique<FrameArrival>(FrameHandlerSetup{
      .sender = std::move(sender), .stats = s.stats, .in_flight = capture->flight, .ring = s.ring,
      .frame_time = plan->frame_time, .window = s.windows.handle(), .converter = std::move(converter),
      .expected = plan->area.item, .send = encoder != nullptr});
  // The receiver is moved into the encoder thread only when an encoder exists.
  if (encoder)
    capture->encoder = spawn_encoder_thread({std::make_shared<X264Transform>(std::move(encoder)),
                                             std::move(receiver), capture->stop, s.ring, s.stats,
                                             capture->flight, s.output});
  // The origin read here is already fixed by the `begin` call above.
  capture->source = std::make_unique<FrameSource>(s.window, s.scenario.fps, s.epoch.origin());
  capture->pump = std::make_unique<FramePump>(
      *capture->source, s.clock, [arrival = capture->arrival.get()](BgraFrame frame) {
        PresentedFrame presented(frame);
        on_frame_arrived(*arrival, presented);
      });
  return std::unique_ptr<RunningCapture>(std::move(capture));
}

}  // namespace orvelle::clips::sim
