#pragma once
// The sound stream's own format block, as the reader gave it, before the
// playback device is opened with it. The device reads the block as far as
// the block says it reaches (its 18 bytes and cbSize more; an extensible
// one's 40 bytes at least), so a block that says more than it holds is
// refused before the device sees it.

#include "common/win_error.h"

#include <cstdint>
#include <span>

namespace orvelle::clips {

// E_INVALIDARG with "the sound stream has no format" (under 18 bytes) or
// "the sound stream's format is cut short".
[[nodiscard]] Status check_format_block(std::span<const std::uint8_t> block);

}  // namespace orvelle::clips
