// The sound stream's format block, as a reader gives it, before the playback
// device reads it. A block that is taken must hold every byte the device
// reads of it (its 18 bytes and cbSize more, an extensible one's 40): the
// input, copied to storage of its exact size, is read that far, so a block
// taken that says more than it holds is a finding of AddressSanitizer.
//
// The seeds of corpus/format_block/ are blocks the reader gives (plain
// float, 5.1 extensible) and a few cut short.

#include "common/tests/fuzz/fuzz_target.h"

#include "play/format_block.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvelle::clips;
  const std::vector<std::uint8_t> bytes(data, data + size);
  orvelle::Status taken = check_format_block(bytes);
  if (!taken) {
    FUZZ_CHECK(taken.error().code == 0x80070057u);
    FUZZ_CHECK((size < 18) == (taken.error().message == "the sound stream has no format"));
    return 0;
  }
  FUZZ_CHECK(size >= 18);
  const std::size_t extra = bytes[16] | bytes[17] << 8;
  const bool extensible = bytes[0] == 0xFE && bytes[1] == 0xFF;
  const std::size_t read = std::max<std::size_t>(18 + extra, extensible ? 40 : 0);
  std::vector<std::uint8_t> device(read);
  std::memcpy(device.data(), bytes.data(), read);
  return 0;
}
