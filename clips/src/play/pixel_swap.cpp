#include "play/pixel_swap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELLE_X86 1
#endif

namespace orvelle::clips {
namespace {

// Pictures from this size on are streamed. Measured with the client's copy
// out of the slot in another thread, beside memcpy's pair, a picture of
// 1280 × 720 (3.7 MB) up to 3840 × 2160 costs the pair less streamed: the
// writer saves more than the reader loses fetching the picture from main
// memory. One of 640 × 360 (0.9 MB) or less costs less cached, the reader
// finding it in the caches. This lies between, at the size of one core's
// second-level cache.
constexpr std::size_t kStreamFromBytes = 2 << 20;

// B, G, R, X in memory is 0xXXRRGGBB read little-endian; R, G, B, 255 is
// 0xFFBBGGRR.
inline std::uint32_t swap_pixel(std::uint32_t p) {
  return (p & 0x0000ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16 | 0xff000000u;
}

void swap_plain(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels) {
  std::size_t i = 0;
  // Eight pixels a round through registers; memcpy keeps unaligned rows
  // legal and compiles to plain loads, which the compiler vectorises.
  for (; i + 8 <= pixels; i += 8) {
    std::uint32_t p[8];
    std::memcpy(p, source + i * 4, sizeof p);
    for (auto& v : p) v = swap_pixel(v);
    std::memcpy(destination + i * 4, p, sizeof p);
  }
  for (; i < pixels; ++i) {
    std::uint32_t v;
    std::memcpy(&v, source + i * 4, 4);
    v = swap_pixel(v);
    std::memcpy(destination + i * 4, &v, 4);
  }
}

#ifdef ORVELLE_X86
// Streamed stores fill whole cache lines: of a line written in part the
// processor writes the parts one by one, and a line the cached stores of a
// row's ends touch as well is flushed half made. So a row is streamed from
// its first line boundary to its last, with cached stores on either side;
// a row off the four-byte grid never reaches a boundary and stays cached.
constexpr std::size_t kLineBytes = 64;

inline bool streams(bool stream, const std::uint8_t* destination) {
  return stream && reinterpret_cast<std::uintptr_t>(destination) % 4 == 0;
}
// The pixels before `destination` reaches a line boundary.
inline std::size_t head_pixels(const std::uint8_t* destination, std::size_t pixels) {
  const std::size_t bytes = (kLineBytes - reinterpret_cast<std::uintptr_t>(destination) % kLineBytes) % kLineBytes;
  return std::min(bytes / 4, pixels);
}

// Each pixel's bytes 2, 1, 0 to 0, 1, 2; the X byte is cleared (index with
// the top bit set) and then set to 255 by the or.
#define ORVELLE_SWAP_ORDER 2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128

// The function-level targets keep these instructions out of every other
// function, so nothing runs them on a processor without them.
__attribute__((target("ssse3"))) void swap_ssse3(const std::uint8_t* source, std::uint8_t* destination,
                                                 std::size_t pixels, bool stream) {
  stream = streams(stream, destination);
  std::size_t i = stream ? head_pixels(destination, pixels) : 0;
  swap_plain(source, destination, i);
  const __m128i order = _mm_setr_epi8(ORVELLE_SWAP_ORDER);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  // A line a round.
  for (; i + 16 <= pixels; i += 16) {
    const auto* from = reinterpret_cast<const __m128i*>(source + i * 4);
    auto* to = reinterpret_cast<__m128i*>(destination + i * 4);
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(from + k), order), alpha);
      if (stream)
        _mm_stream_si128(to + k, v);
      else
        _mm_storeu_si128(to + k, v);
    }
  }
  swap_plain(source + i * 4, destination + i * 4, pixels - i);
}

__attribute__((target("avx2"))) void swap_avx2(const std::uint8_t* source, std::uint8_t* destination,
                                               std::size_t pixels, bool stream) {
  stream = streams(stream, destination);
  std::size_t i = stream ? head_pixels(destination, pixels) : 0;
  swap_plain(source, destination, i);
  // The shuffle works within each 16-byte lane, and no pixel crosses one.
  const __m256i order = _mm256_setr_epi8(ORVELLE_SWAP_ORDER, ORVELLE_SWAP_ORDER);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  // A line a round.
  for (; i + 16 <= pixels; i += 16) {
    const auto* from = reinterpret_cast<const __m256i*>(source + i * 4);
    auto* to = reinterpret_cast<__m256i*>(destination + i * 4);
    for (int k = 0; k < 2; ++k) {
      const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(from + k), order), alpha);
      if (stream)
        _mm256_stream_si256(to + k, v);
      else
        _mm256_storeu_si256(to + k, v);
    }
  }
  // The narrower code that runs next does not know these registers: on Intel
  // processors it pays for every upper half left dirty, and the compiler
  // cleans none before a call out of an AVX2 function.
  _mm256_zeroupper();
  swap_plain(source + i * 4, destination + i * 4, pixels - i);
}
#undef ORVELLE_SWAP_ORDER
#endif

std::vector<SwapPath> find_paths() {
  std::vector<SwapPath> paths{SwapPath::plain};
#ifdef ORVELLE_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) paths.push_back(SwapPath::ssse3);
  if (__builtin_cpu_supports("avx2")) paths.push_back(SwapPath::avx2);
#endif
  return paths;
}

}  // namespace

std::span<const SwapPath> available_swap_paths() {
  static const std::vector<SwapPath> paths = find_paths();
  return paths;
}

void bgrx_to_rgba(SwapPath path, SwapStores stores, const SwapRows& rows) {
  const bool stream = stores == SwapStores::streamed;
  for (std::size_t r = 0; r < rows.rows; ++r) {
    const std::uint8_t* source = rows.source + static_cast<std::ptrdiff_t>(r) * rows.source_pitch;
    std::uint8_t* destination = rows.destination + r * rows.destination_pitch;
    switch (path) {
#ifdef ORVELLE_X86
      case SwapPath::ssse3: swap_ssse3(source, destination, rows.pixels, stream); break;
      case SwapPath::avx2: swap_avx2(source, destination, rows.pixels, stream); break;
#endif
      default: swap_plain(source, destination, rows.pixels);
    }
  }
#ifdef ORVELLE_X86
  // Streamed stores are weakly ordered: all of them land before the caller
  // publishes the slot to the reader.
  if (stream) _mm_sfence();
#endif
}

void bgrx_to_rgba(const SwapRows& rows) {
  static const SwapPath best = available_swap_paths().back();
  const bool large = rows.rows * rows.pixels * 4 >= kStreamFromBytes;
  bgrx_to_rgba(best, large ? SwapStores::streamed : SwapStores::cached, rows);
}

}  // namespace orvelle::clips
