/*
 * Starts a Windows graphics capture of one window and connects it to the conversion and encoding
 * pipeline. start_capture first resolves the capture item and plans sizes and rates from its
 * geometry. It then, depending on the stage, chooses an H.264 encoder and builds a frame
 * converter. Next it creates a free-threaded frame pool, registers a frame-arrived handler,
 * creates, configures and starts the session, and spawns the encoder thread last. Every object
 * made along the way is held by a shared CaptureRun, whose close stops and releases them in a
 * fixed order. The item and pool-factory sources come in through CaptureActivation, so the other
 * overload can be handed different ones.
 */
#include "capture/capture_session_win.h"

#include "capture/capture_plan.h"
#include "capture/convert_win.h"
#include "capture/window_geometry_win.h"
#include "common/win/async_wait.h"
#include "common/try.h"
#include "common/win/checked.h"
#include "common/win/hstring.h"
#include "encode/h264_encoder_win.h"

#include <roapi.h>

#include <optional>

namespace orvelle::clips {
namespace {

using win::checked;
using win::ComPtr;
using win::made;

// The access request may show the user nothing, or wait on the system; the
// capture does not wait on it longer than this.
constexpr DWORD kAccessRequestWaitMs = 10'000;
// The pool is sized to the whole item, not to the encode size; the crop is handed to the converter
// instead.
constexpr std::int32_t kPoolBuffers = 2;

// A thread outside any apartment joins the process's multithreaded one,
// once, so activation works from it.
void join_multithreaded_apartment() {
  // The static initializer runs once even with concurrent callers. A failed increment is not tried
  // again: the second RoGetActivationFactory then returns the failure. The cookie is never
  // released.
  static const bool joined = [] {
    CO_MTA_USAGE_COOKIE cookie = nullptr;
    return SUCCEEDED(CoIncrementMTAUsage(&cookie));
  }();
  (void)joined;
}

template <typename Factory>
Result<ComPtr<Factory>> activation_factory(const wchar_t* class_name) {
  auto name = win::HString::make(class_name);
  if (!name) return error(name.error());
  ComPtr<Factory> factory;
  HRESULT hr = RoGetActivationFactory(name->get(), __uuidof(Factory), factory.put_void());
  // Only the not-initialized failure is retried, after joining the apartment. Any other result
  // goes straight to made.
  if (hr == CO_E_NOTINITIALIZED) {
    join_multithreaded_apartment();
    hr = RoGetActivationFactory(name->get(), __uuidof(Factory), factory.put_void());
  }
  ORVELLE_TRY(made(hr, factory));
  return factory;
}

Result<ComPtr<win::IGraphicsCaptureItem>> capture_item(HWND window) {
  auto interop = activation_factory<win::IGraphicsCaptureItemInterop>(win::kGraphicsCaptureItemClass);
  if (!interop) return error(interop.error());
  ComPtr<win::IGraphicsCaptureItem> item;
  ORVELLE_TRY(made((*interop)->CreateForWindow(window, __uuidof(win::IGraphicsCaptureItem),
                                               item.put_void()),
                   item));
  return item;
}

// Negative sides as 0; the plan raises them to 1.
Size item_size(win::IGraphicsCaptureItem* item) {
  win::SizeInt32 s{};
  // A failed size read gives 0 by 0. The plan raises it to 1 by 1, which then ends in the
  // too-small-window error.
  if (FAILED(item->get_Size(&s))) return {};
  return {static_cast<std::uint32_t>(std::max(s.Width, 0)),
          static_cast<std::uint32_t>(std::max(s.Height, 0))};
}

// Fetched once per process and kept; a failed fetch is tried again next time.
// Kept past the end of main on purpose: released by a static destructor, it
// could outlive the apartment it came from.
Result<ComPtr<win::IDirect3D11CaptureFramePoolStatics2>> frame_pool_statics() {
  static std::mutex mutex;
  static auto* kept = new ComPtr<win::IDirect3D11CaptureFramePoolStatics2>();
  // The lock covers the check and the fetch, so concurrent starts cannot fetch the factory twice
  // at once.
  std::lock_guard lock(mutex);
  if (!*kept) {
    auto statics = activation_factory<win::IDirect3D11CaptureFramePoolStatics2>(win::kFramePoolClass);
    if (!statics) return error(statics.error());
    *kept = *statics;
  }
  return *kept;
}

// The borderless capture needs the user's consent on some systems; its
// outcome changes nothing here, the border setting below is tried either way.
void request_borderless_access() {
  auto statics =
      activation_factory<win::IGraphicsCaptureAccessStatics>(win::kGraphicsCaptureAccessClass);
  // Every failure here just returns, and the result of the wait is not looked at either.
  if (!statics) return;
  ComPtr<win::IAccessStatusOperation> operation;
  if (FAILED((*statics)->RequestAccessAsync(win::GraphicsCaptureAccessKind::Borderless,
                                            operation.put())) ||
      !operation)
    return;
  // Blocks this thread for up to 10 seconds while the request completes.
  win::wait_for_completion<win::IAccessStatusOperation, win::IAccessStatusCompletedHandler>(
      operation.get(), kAccessRequestWaitMs);
}

// Each setting through its own interface, which older systems lack; every
// failure leaves the system's default.
void configure_session(const ComPtr<win::IGraphicsCaptureSession>& session, Ticks interval) {
  // Cursor capture is switched on. Borderless access is requested before the border setting it
  // concerns. Secondary windows are left out, and the minimum update interval is passed as a
  // TimeSpan of the same 100 ns ticks.
  if (ComPtr<win::IGraphicsCaptureSession2> s2; SUCCEEDED(session.as(s2)) && s2)
    s2->put_IsCursorCaptureEnabled(TRUE);
  request_borderless_access();
  if (ComPtr<win::IGraphicsCaptureSession3> s3; SUCCEEDED(session.as(s3)) && s3)
    s3->put_IsBorderRequired(FALSE);
  if (ComPtr<win::IGraphicsCaptureSession6> s6; SUCCEEDED(session.as(s6)) && s6)
    s6->put_IncludeSecondaryWindows(FALSE);
  if (ComPtr<win::IGraphicsCaptureSession5> s5; SUCCEEDED(session.as(s5)) && s5)
    s5->put_MinUpdateInterval(win::TimeSpan{interval.count()});
}

// Close is called only when the object offers IClosable; null objects and objects without it are
// left alone.
void close_object(IUnknown* object) {
  ComPtr<win::IClosable> closable;
  if (object && SUCCEEDED(ComPtr<IUnknown>::share(object).as(closable)) && closable)
    closable->Close();
}

}  // namespace

void CaptureRun::close() {
  // call_once makes every later or concurrent close do nothing. Stop is raised first, then the
  // session and pool are closed, and the encoder is joined within kEncoderJoinLimit. Only after
  // that are the handler and the system objects released.
  std::call_once(closed_, [this] {
    stop->store(true, std::memory_order_release);
    close_object(session.get());
    close_object(pool.get());
    encoder.stop(kEncoderJoinLimit);
    handler.reset();
    session.reset();
    pool.reset();
    item.reset();
  });
}

// The system's own item and frame-pool sources; the other start_capture overload accepts any pair.
CaptureActivation system_capture_activation() { return {capture_item, frame_pool_statics}; }

Result<CaptureSession> start_capture(const RecorderOptions& options, WindowHandle window,
                                     const GpuAdapter& gpu, std::shared_ptr<Ring> ring,
                                     std::shared_ptr<CaptureStats> stats, SharedOutput output) {
  return start_capture(system_capture_activation(), options, window, gpu, std::move(ring),
                       std::move(stats), std::move(output));
}

Result<CaptureSession> start_capture(const CaptureActivation& activation,
                                     const RecorderOptions& options, WindowHandle window,
                                     const GpuAdapter& gpu, std::shared_ptr<Ring> ring,
                                     std::shared_ptr<CaptureStats> stats, SharedOutput output) {
  HWND hwnd = static_cast<HWND>(window);
  auto run = std::make_shared<CaptureRun>();  // closes what was made should a step fail
  auto item = activation.item(hwnd);
  if (!item) return error(item.error());
  run->item = *item;

  // The item's size is read once: the converter, the expected frame size and
  // the frame pool all use it.
  const std::uint32_t refresh_hz = monitor_refresh_rate(hwnd);
  // The refresh rate is read before planning because min_update_interval needs it, and it is
  // logged later with the interval.
  auto plan = plan_capture(options, window_geometry(hwnd, item_size(run->item.get())), refresh_hz);
  if (!plan) return error(plan.error());

  CaptureSession session;
  // The codec stays "none" unless an encoder is chosen below; it appears in the capturing line.
  session.codec = kNoCodec;
  session.width = plan->encode.width;
  session.height = plan->encode.height;
  session.bitrate = plan->bitrate;

  std::optional<ChosenEncoder> encoder;
  if (stage_has_encoder(options.stage)) {
    auto chosen = choose_h264_encoder(
        gpu.device.get(), EncoderRequest{gpu.description, gpu.vendor, plan->encode,
                                         plan->bitrate, options.fps, options.input});
    if (!chosen) return error(chosen.error());
    encoder = std::move(*chosen);
    session.codec = encoder->name;
  }

  std::unique_ptr<FrameConversion> converter;
  if (stage_has_converter(options.stage)) {
    std::optional<std::string_view> encoder_input;
    // Without an encoder this stays empty, and converter_mode falls back to --input.
    if (encoder) encoder_input = encoder->input.name;
    auto made_converter = create_frame_converter(
        gpu.device.get(), gpu.context.get(),
        converter_setup(*plan, options.fps, converter_mode(options.input, encoder_input)));
    if (!made_converter) return error(made_converter.error());
    converter = gpu_conversion(std::move(*made_converter));
  }

  if (encoder) emit_log(output->json, encoder_input_line(encoder->input));
  emit_log(output->json, capturing_line(*plan, session.codec, options.fps));
  // The sender goes to the frame handler and the receiver to the encoder thread. Without an
  // encoder, the receiver is dropped when this function returns and the handler is built with send
  // false.
  auto [sender, receiver] = make_frame_channel();
  emit_log(output->json, interval_line(refresh_hz, plan->interval));

  auto statics = activation.frame_pools();
  if (!statics) return error(statics.error());
  // The pool uses the item size read once above and gpu.capture_device, not gpu.device.
  const win::SizeInt32 pool_size{static_cast<std::int32_t>(plan->area.item.width),
                                 static_cast<std::int32_t>(plan->area.item.height)};
  ORVELLE_TRY(made((*statics)->CreateFreeThreaded(gpu.capture_device.get(),
                                                  win::DirectXPixelFormat::B8G8R8A8UIntNormalized,
                                                  kPoolBuffers, pool_size, run->pool.put()),
                   run->pool));

  // A fresh count shared by the handler, the encoder thread and the returned session, so frames
  // counted by an earlier session are not mixed in.
  auto in_flight = std::make_shared<InFlight>();  // this session's own count
  run->handler = FrameArrivedHandler::make(FrameHandlerSetup{
      .sender = std::move(sender), .stats = stats, .in_flight = in_flight, .ring = ring,
      .frame_time = plan->frame_time, .window = window, .converter = std::move(converter),
      .expected = plan->area.item, .send = encoder.has_value()});
  EventRegistrationToken token{};
  // The handler is registered before the session is created and started, so it is in place for the
  // first frame. The token is not kept.
  ORVELLE_TRY(checked(run->pool->add_FrameArrived(run->handler.get(), &token)));

  ORVELLE_TRY(made(run->pool->CreateCaptureSession(run->item.get(), run->session.put()),
                   run->session));
  // This may block for up to the access-request wait before capture starts.
  configure_session(run->session, plan->interval);
  ORVELLE_TRY(checked(run->session->StartCapture()));

  // The encoder thread is spawned only after StartCapture succeeded, so any earlier failure
  // returns before this thread exists.
  if (encoder)
    run->encoder = spawn_encoder_thread(
        {encoder->transform, std::move(receiver), run->stop, ring, stats, in_flight, output});
  session.in_flight = in_flight;
  session.run = std::move(run);
  return session;
}

void close_capture_session(CaptureSession& session) {
  // A session without a run is skipped. Repeated calls reach close, whose body runs only once.
  if (session.run) session.run->close();
}

}  // namespace orvelle::clips
