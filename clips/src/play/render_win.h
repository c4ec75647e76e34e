#pragma once
// The default playback device in shared mode, fed 32-bit float at the
// stream's own layout (the audio engine converts), with its own clock.

#include "common/win/com_ptr.h"
#include "play/sound_io.h"

#include <functional>
#include <memory>

// Declared, not included: audioclient.h before the Media Foundation headers
// defines what they define again.
struct IAudioClient;

namespace orvelle::clips {

// The audio client the device is opened on: the default playback
// endpoint's, or a test's own that keeps what it is given.
using MakeAudioClient = std::function<Result<win::ComPtr<IAudioClient>>()>;
[[nodiscard]] Result<win::ComPtr<IAudioClient>> default_playback_client();

[[nodiscard]] Result<std::unique_ptr<SoundDevice>> open_render_client(const SoundFormat& format,
                                                                      const MakeAudioClient& make_client);
// On the default playback endpoint.
[[nodiscard]] Result<std::unique_ptr<SoundDevice>> open_render_client(const SoundFormat& format);

}  // namespace orvelle::clips
