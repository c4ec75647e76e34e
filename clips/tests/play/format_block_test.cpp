#include "play/format_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvelle::clips {
namespace {

// A format block of `size` bytes whose tag and cbSize say what the test
// wants, whatever its length.
std::vector<std::uint8_t> block(std::size_t size, std::uint16_t tag, std::uint16_t extra) {
  std::vector<std::uint8_t> b(size);
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    if (at + 1 < b.size()) {
      b[at] = static_cast<std::uint8_t>(v);
      b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  };
  put16(0, tag);
  put16(16, extra);
  return b;
}

TEST(FormatBlock, ABlockIsTakenOnlyWhenItHoldsAllItSays) {
  constexpr std::uint16_t kFloat = 3, kExtensible = 0xFFFE;
  const std::string none = "the sound stream has no format", cut = "the sound stream's format is cut short";
  struct Case {
    std::size_t size;
    std::uint16_t tag, extra;
    std::string refusal;  // empty: taken
  } cases[] = {
      {18, kFloat, 0, ""},          // a plain WAVEFORMATEX
      {20, kFloat, 0, ""},          // bytes past what it says are no harm
      {40, kExtensible, 22, ""},    // a WAVEFORMATEXTENSIBLE
      {48, kExtensible, 30, ""},
      {0, 0, 0, none},
      {17, kFloat, 0, none},
      {18, kFloat, 1, cut},         // cbSize one past the end
      {39, kFloat, 22, cut},
      {18 + 65'534, kFloat, 65'535, cut},
      {18, kExtensible, 0, cut},    // the tag says 40 bytes at least
      {39, kExtensible, 21, cut},
      {39, kExtensible, 22, cut},
  };
  for (const auto& c : cases) {
    Status got = check_format_block(block(c.size, c.tag, c.extra));
    if (c.refusal.empty()) {
      EXPECT_TRUE(got) << c.size << " bytes, cbSize " << c.extra;
      continue;
    }
    ASSERT_FALSE(got) << c.size << " bytes, cbSize " << c.extra;
    EXPECT_EQ(got.error().message, c.refusal) << c.size << " bytes, cbSize " << c.extra;
    EXPECT_EQ(got.error().code, 0x80070057u);
  }
}

}  // namespace
}  // namespace orvelle::clips
