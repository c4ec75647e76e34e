// The playback device as the player opens it: on the stream's own format
// block, as the reader gave it, and never on a block that says more than it
// holds. The device is an audio client of the test's own that keeps what
// Initialize was given and refuses the format, so nothing is played.

#include "play/render_win.h"

#include "play/media_reader_win.h"

#include "common/utf.h"
#include "common/win/com_object.h"
#include "win/media_foundation_up.h"
#include "win/test_paths.h"

#include <gtest/gtest.h>

#include <audioclient.h>  // after the Media Foundation headers
#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvelle::clips {
namespace {

constexpr HRESULT kRefused = static_cast<HRESULT>(0x88890008);  // AUDCLNT_E_UNSUPPORTED_FORMAT

class KeepingAudioClient final : public win::ComObject<IAudioClient> {
 public:
  HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME buffer,
                                       REFERENCE_TIME period, const WAVEFORMATEX* format,
                                       LPCGUID session) override {
    ++initialized;
    this->mode = mode;
    this->flags = flags;
    this->buffer = buffer;
    this->period = period;
    this->session = session;
    // As far as the device reads it.
    std::size_t size = sizeof(WAVEFORMATEX) + format->cbSize;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE) size = std::max(size, sizeof(WAVEFORMATEXTENSIBLE));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(format);
    block.assign(bytes, bytes + size);
    return kRefused;
  }
  HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamLatency(REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCurrentPadding(UINT32*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX*, WAVEFORMATEX**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDevicePeriod(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Start() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEventHandle(HANDLE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetService(REFIID, void**) override { return E_NOTIMPL; }

  int initialized = 0;
  AUDCLNT_SHAREMODE mode{};
  DWORD flags = 0;
  REFERENCE_TIME buffer = 0, period = -1;
  LPCGUID session = nullptr;
  std::vector<std::uint8_t> block;
};

struct Opened {
  win::ComPtr<KeepingAudioClient> client = win::make_com<KeepingAudioClient>();
  Result<std::unique_ptr<SoundDevice>> device;
};

Opened open_on_keeping_client(const SoundFormat& format) {
  Opened o;
  o.device = open_render_client(format, [&]() -> Result<win::ComPtr<IAudioClient>> {
    return win::ComPtr<IAudioClient>(o.client);
  });
  return o;
}

SoundFormat surround_format() {
  start_media_foundation();
  std::wstring path = beside_this_program(L"surround_clip.mp4");
  auto reader = open_sound_reader_win(utf16_to_utf8(std::u16string(path.begin(), path.end())));
  EXPECT_TRUE(reader && *reader);
  if (!reader || !*reader) return {};
  auto format = (**reader)->set_float_output();
  EXPECT_TRUE(format) << format.error().text();
  return format ? *format : SoundFormat{};
}

// Stereo float whose block carries two bytes past the WAVEFORMATEX: only
// the block itself, passed on, keeps them.
SoundFormat stereo_with_extra_bytes() {
  SoundFormat f{2, 48'000, true, 0, std::vector<std::uint8_t>(sizeof(WAVEFORMATEX) + 2)};
  WAVEFORMATEX wave{WAVE_FORMAT_IEEE_FLOAT, 2, 48'000, 48'000 * 8, 8, 32, 2};
  std::memcpy(f.description.data(), &wave, sizeof wave);
  f.description[18] = 0xAB;
  f.description[19] = 0xCD;
  return f;
}

TEST(RenderClientWin, TheDeviceIsOpenedInSharedModeOnTheStreamsOwnFormatBlock) {
  for (const SoundFormat& format : {surround_format(), stereo_with_extra_bytes()}) {
    ASSERT_GE(format.description.size(), sizeof(WAVEFORMATEX));
    Opened o = open_on_keeping_client(format);
    ASSERT_FALSE(o.device);
    EXPECT_EQ(o.device.error().code, static_cast<std::uint32_t>(kRefused));
    ASSERT_EQ(o.client->initialized, 1);
    EXPECT_EQ(o.client->block, format.description) << format.channels << " channels";
    EXPECT_EQ(o.client->mode, AUDCLNT_SHAREMODE_SHARED);
    // The engine converts the stream's rate and layout, at its default quality.
    EXPECT_EQ(o.client->flags, 0x88000000u);
    EXPECT_EQ(o.client->buffer, 1'000'000);  // 100 ms
    EXPECT_EQ(o.client->period, 0);
    EXPECT_EQ(o.client->session, nullptr);
  }
}

// The picture goes on without sound: the audio thread reports the refusal
// as any other failed device.
TEST(RenderClientWin, ABlockThatSaysMoreThanItHoldsNeverReachesTheDevice) {
  SoundFormat surround = surround_format();
  ASSERT_EQ(surround.description.size(), sizeof(WAVEFORMATEXTENSIBLE));
  SoundFormat cut_extensible = surround;
  cut_extensible.description.resize(30);
  SoundFormat extensible_without_extension = surround;
  extensible_without_extension.description.resize(sizeof(WAVEFORMATEX));
  extensible_without_extension.description[16] = 0;  // cbSize
  SoundFormat extra_past_the_end = stereo_with_extra_bytes();
  extra_past_the_end.description.pop_back();
  SoundFormat too_short = stereo_with_extra_bytes();
  too_short.description.resize(sizeof(WAVEFORMATEX) - 1);
  struct Case {
    const char* what;
    const SoundFormat& format;
    const char* text;
  } cases[] = {
      {"an extensible block cut short", cut_extensible, "the sound stream's format is cut short"},
      {"an extensible tag on a plain block", extensible_without_extension, "the sound stream's format is cut short"},
      {"cbSize past the end", extra_past_the_end, "the sound stream's format is cut short"},
      {"under 18 bytes", too_short, "the sound stream has no format"},
  };
  for (const auto& c : cases) {
    Opened o = open_on_keeping_client(c.format);
    ASSERT_FALSE(o.device) << c.what;
    EXPECT_EQ(o.device.error().text(), std::string(c.text) + " (0x80070057)") << c.what;
    EXPECT_EQ(o.client->initialized, 0) << c.what;
  }
}

}  // namespace
}  // namespace orvelle::clips
