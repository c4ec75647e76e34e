/*
 * Checks the command-line number rules: exact unsigned and floating-point syntax, saturating
 * float-to-integer conversion, round-half-away-from-zero, and a saturating 64-bit sum.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

TEST(Numbers, UnsignedSyntax) {
  EXPECT_EQ(parse_u32("0"), 0u);
  EXPECT_EQ(parse_u32("+30"), 30u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  EXPECT_EQ(parse_u32("004"), 4u);
  // These are rejected: empty text, a lone sign, minus, spaces, doubled signs, values past
  // UINT32_MAX, exponents and hex.
  for (const char* bad : {"", "+", "-5", " 5", "5 ", "++5", "4294967296", "99999999999", "1e3", "0x10"})
    EXPECT_FALSE(parse_u32(bad)) << bad;
  EXPECT_EQ(parse_unsigned("18446744073709551615"), UINT64_MAX);
  // One past UINT64_MAX is refused rather than wrapped to 0.
  EXPECT_FALSE(parse_unsigned("18446744073709551616"));
}

TEST(Numbers, FloatSyntax) {
  EXPECT_EQ(parse_float("2.5"), 2.5);
  EXPECT_EQ(parse_float("-1"), -1.0);
  EXPECT_EQ(parse_float("+.5e1"), 5.0);
  // An out-of-range magnitude becomes infinity rather than failing.
  EXPECT_EQ(parse_float("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*parse_float("NaN")));
  for (const char* bad : {"", "abc", "1.5x", " 1", "0x1p3", "--1", "e5"})
    EXPECT_FALSE(parse_float(bad)) << bad;
}

TEST(Numbers, SaturatingConversion) {
  EXPECT_EQ(saturate_cast<std::uint32_t>(std::nan("")), 0u);
  // -5.0 is at or below the lower bound 0, so the result clamps to 0.
  EXPECT_EQ(saturate_cast<std::uint32_t>(-5.0), 0u);
  EXPECT_EQ(saturate_cast<std::uint32_t>(1e20), UINT32_MAX);
  EXPECT_EQ(round_saturate<std::int64_t>(2.5), 3);
  // Halves go away from zero, so -2.5 gives -3, not -2.
  EXPECT_EQ(round_saturate<std::int64_t>(-2.5), -3);
}

TEST(Numbers, SaturatingSum) {
  constexpr std::int64_t max = INT64_MAX, min = INT64_MIN;
  struct {
    std::int64_t a, b, sum;
  } cases[] = {{max - 10, 333'333, max}, {max - 10, 10, max}, {max, max, max}, {min + 10, -11, min},
               {min, min, min}, {max, min, -1}, {-5, 3, -2}, {min, 0, min}};
  for (const auto& c : cases) EXPECT_EQ(add_saturating(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

}  // namespace
}  // namespace orvelle
