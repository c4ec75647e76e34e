/*
 * Opens an audio client in shared mode on the stream's own format and wraps it as a SoundDevice.
 * open_render_client checks the format block, gets a client from make_client and initialises it
 * with a 100 ms buffer and engine conversion. It then takes the render and clock services and
 * reads the clock frequency and buffer size once. WasapiDevice keeps these and hands each call to
 * the client, render or clock, turning a failed HRESULT into an error through checked.
 */
#include "play/render_win.h"

#include "common/try.h"
#include "common/win/checked.h"
#include "common/win/com_ptr.h"
#include "play/format_block.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

namespace orvelle::clips {
namespace {

using win::checked;
using win::ComPtr;

// AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY:
// the engine converts the stream's rate and layout to the mix format.
constexpr DWORD kConvertFlags = 0x88000000;
// The requested buffer length in 100-ns units. The frame count actually given is read back through
// GetBufferSize and served as buffer_frames.
constexpr REFERENCE_TIME kBufferDuration = 1'000'000;  // 100 ms

class WasapiDevice final : public SoundDevice {
 public:
  WasapiDevice(ComPtr<IAudioClient> client, ComPtr<IAudioRenderClient> render, ComPtr<IAudioClock> clock,
               std::uint64_t frequency, std::uint32_t frames, std::uint32_t channels)
      : client_(std::move(client)), render_(std::move(render)), clock_(std::move(clock)),
        frequency_(frequency), frames_(frames), channels_(channels) {}

  std::uint32_t buffer_frames() const override { return frames_; }
  std::uint64_t frequency() const override { return frequency_; }
  Result<std::uint32_t> padding() override {
    UINT32 padding = 0;
    ORVELLE_TRY(checked(client_->GetCurrentPadding(&padding)));
    return padding;
  }
  // The span holds frames times channels floats, for example 480 frames of 2 channels give 960. A
  // null buffer for a nonzero request is an error, not an empty span.
  Result<std::span<float>> get_buffer(std::uint32_t frames) override {
    BYTE* data = nullptr;
    ORVELLE_TRY(checked(render_->GetBuffer(frames, &data)));
    if (!data && frames) return error(win::no_object());
    return std::span<float>(reinterpret_cast<float*>(data), std::size_t{frames} * channels_);
  }
  // Flags 0: the written frames play as written, not as silence.
  Status release_buffer(std::uint32_t frames) override { return checked(render_->ReleaseBuffer(frames, 0)); }
  Status start() override { return checked(client_->Start()); }
  Status stop() override { return checked(client_->Stop()); }
  Status reset() override { return checked(client_->Reset()); }
  // p counts in frequency() units, so p divided by frequency() gives seconds of sound played.
  Result<DevicePosition> position() override {
    UINT64 p = 0, q = 0;
    ORVELLE_TRY(checked(clock_->GetPosition(&p, &q)));
    // The counter time comes in 100-ns units, the playback clock's own.
    return DevicePosition{p, static_cast<std::int64_t>(q)};
  }

 private:
  ComPtr<IAudioClient> client_;
  ComPtr<IAudioRenderClient> render_;
  ComPtr<IAudioClock> clock_;
  std::uint64_t frequency_;
  std::uint32_t frames_, channels_;
};

}  // namespace

// Goes from the enumerator to the default render endpoint for the console role, then to its
// IAudioClient. The first failure is returned.
Result<ComPtr<IAudioClient>> default_playback_client() {
  ComPtr<IMMDeviceEnumerator> devices;
  ORVELLE_TRY(win::made(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                         __uuidof(IMMDeviceEnumerator), devices.put_void()),
                        devices));
  ComPtr<IMMDevice> device;
  ORVELLE_TRY(win::made(devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()), device));
  ComPtr<IAudioClient> client;
  ORVELLE_TRY(win::made(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.put_void()), client));
  return client;
}

Result<std::unique_ptr<SoundDevice>> open_render_client(const SoundFormat& format,
                                                        const MakeAudioClient& make_client) {
  // Before the device reads a byte of it.
  ORVELLE_TRY(check_format_block(format.description));
  ORVELLE_ASSIGN_OR_RETURN(ComPtr<IAudioClient> client, make_client());
  // The stream's own format, as the reader gave it: past two channels only
  // its WAVEFORMATEXTENSIBLE says which speaker each channel feeds.
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format.description.data());
  // In shared mode a period of 0 takes the engine's default. kConvertFlags lets the stream differ
  // from the mix format.
  ORVELLE_TRY(checked(client->Initialize(AUDCLNT_SHAREMODE_SHARED, kConvertFlags, kBufferDuration, 0, wave, nullptr)));
  ComPtr<IAudioRenderClient> render;
  ORVELLE_TRY(win::made(client->GetService(__uuidof(IAudioRenderClient), render.put_void()), render));
  ComPtr<IAudioClock> clock;
  ORVELLE_TRY(win::made(client->GetService(__uuidof(IAudioClock), clock.put_void()), clock));
  UINT64 frequency = 0;
  ORVELLE_TRY(checked(clock->GetFrequency(&frequency)));
  UINT32 frames = 0;
  ORVELLE_TRY(checked(client->GetBufferSize(&frames)));
  // format.channels sets the length of every get_buffer span, so it has to match the channel count
  // in the format block given to Initialize.
  return std::unique_ptr<SoundDevice>(std::make_unique<WasapiDevice>(
      std::move(client), std::move(render), std::move(clock), frequency, frames, format.channels));
}

Result<std::unique_ptr<SoundDevice>> open_render_client(const SoundFormat& format) {
  return open_render_client(format, default_playback_client);
}

}  // namespace orvelle::clips
