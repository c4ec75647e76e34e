#pragma once
// A picture's rows of pixels, B, G, R, X to R, G, B, 255: a byte shuffle, run
// with the widest shuffle the processor has (AVX2, SSSE3), chosen once at run
// time so the programs still run on any x86-64 processor. Every path gives
// the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvelle::clips {

struct SwapRows {
  const std::uint8_t* source;
  std::ptrdiff_t source_pitch;  // from one row's start to the next's, either sign
  std::uint8_t* destination;
  std::size_t destination_pitch;
  std::size_t rows;
  std::size_t pixels;  // of each row
};

void bgrx_to_rgba(const SwapRows& rows);

// The paths by name, for the tests that hold them to the plain one and the
// benchmarks.
enum class SwapPath { plain, ssse3, avx2 };
// The paths this processor runs, the plain one first.
std::span<const SwapPath> available_swap_paths();
// Streamed stores go past the caches: this thread never reads the slot again
// (the reader is another process), and a large picture then costs the memory
// traffic memcpy's copy costs, the reader's copy out included. A small
// picture is written and read faster through the caches. The plain path's
// stores are always cached.
enum class SwapStores { cached, streamed };
void bgrx_to_rgba(SwapPath path, SwapStores stores, const SwapRows& rows);

}  // namespace orvelle::clips
