/*
 * Refuses a sound format block shorter than 18 bytes, shorter than its own cbSize says, or, when
 * its tag marks it extensible, shorter than 40 bytes.
 */
#include "play/format_block.h"

namespace orvelle::clips {
namespace {

constexpr std::size_t kBaseSize = 18;        // WAVEFORMATEX with its cbSize
constexpr std::size_t kExtensibleSize = 40;  // WAVEFORMATEXTENSIBLE
constexpr std::uint16_t kTagExtensible = 0xFFFE;

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

Status check_format_block(std::span<const std::uint8_t> block) {
  if (block.size() < kBaseSize) return error(fail("the sound stream has no format", hresult::kInvalidArg));
  // cbSize is the little-endian word at offset 16, in range after the 18-byte check; a cbSize of
  // 22 makes says 40, the extensible size.
  const std::size_t says = kBaseSize + u16_at(block, 16);
  const bool extensible = u16_at(block, 0) == kTagExtensible;
  if (block.size() < says || (extensible && block.size() < kExtensibleSize))
    return error(fail("the sound stream's format is cut short", hresult::kInvalidArg));
  return {};
}

}  // namespace orvelle::clips
