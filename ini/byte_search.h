// The byte searches the profile parser runs over whole files, as wide as the
// processor allows: a profile is read whole for every lookup, and outside
// the section asked for these searches are all the parser does. Defined
// here, in the header, so that the parser's loops take them in whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// AVX2 is asked for at the first search of a large text, never at start-up:
// the compiler's own check would ask the processor in every run (see
// docs/performance.md).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define NVKEYCTL_AVX2_SEARCH 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ini::byte_search {

// Each width can run wherever the next one can.
enum class Width {
  kBytes,  // one byte at a time
  kSse2,   // 16 bytes at a time
  kAvx2,   // 64 bytes at a time
};

inline bool IsHigh(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

#if defined(__SSE2__)
inline std::size_t At(std::size_t block, unsigned mask) {
  return block + static_cast<std::size_t>(__builtin_ctz(mask));
}
#endif

inline std::size_t FindOpenOrHighByteByBytes(std::string_view text, std::size_t at) {
  for (; at < text.size(); ++at) {
    if (text[at] == '[' || IsHigh(text[at])) return at;
  }
  return text.size();
}

#if defined(__SSE2__)
inline std::size_t FindOpenOrHighByteSse2(std::string_view text, std::size_t at) {
  const __m128i opens = _mm_set1_epi8('[');
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // A byte with its high bit set after the OR is a '[' or a high byte.
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, opens), bytes));
    if (mask != 0) return At(at, static_cast<unsigned>(mask));
  }
  return FindOpenOrHighByteByBytes(text, at);
}
#endif

#if defined(NVKEYCTL_AVX2_SEARCH)
__attribute__((target("avx2"))) inline std::size_t FindOpenOrHighByteAvx2(std::string_view text,
                                                                          std::size_t at) {
  const __m256i opens = _mm256_set1_epi8('[');
  for (; at + 64 <= text.size(); at += 64) {
    const auto* block = reinterpret_cast<const __m256i*>(text.data() + at);
    const __m256i low = _mm256_loadu_si256(block);
    const __m256i high = _mm256_loadu_si256(block + 1);
    const __m256i lowHits = _mm256_or_si256(_mm256_cmpeq_epi8(low, opens), low);
    const __m256i highHits = _mm256_or_si256(_mm256_cmpeq_epi8(high, opens), high);
    if (_mm256_movemask_epi8(_mm256_or_si256(lowHits, highHits)) == 0) continue;
    const auto lowMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(lowHits));
    const auto highMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(highHits));
    const std::uint64_t mask = lowMask | static_cast<std::uint64_t>(highMask) << 32;
    return at + static_cast<std::size_t>(__builtin_ctzll(mask));
  }
  return FindOpenOrHighByteSse2(text, at);
}
#endif

#if defined(NVKEYCTL_AVX2_SEARCH)
// Whether the processor has AVX2 and the system keeps its registers.
inline bool RunsAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((low & kSseAndAvxState) != kSseAndAvxState) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_AVX2) != 0;
}
#endif

// The widest search this processor runs.
inline Width Widest() {
#if defined(NVKEYCTL_AVX2_SEARCH)
  static const bool avx2 = RunsAvx2();
  if (avx2) return Width::kAvx2;
#endif
#if defined(__SSE2__)
  return Width::kSse2;
#else
  return Width::kBytes;
#endif
}

// The first '[' or byte of 0x80 or more from `at`, else the text's size,
// searched `width` bytes at a time (a width this processor runs).
inline std::size_t FindOpenOrHighByte(std::string_view text, std::size_t at, Width width) {
  switch (width) {
#if defined(NVKEYCTL_AVX2_SEARCH)
    case Width::kAvx2:
      return FindOpenOrHighByteAvx2(text, at);
#endif
#if defined(__SSE2__)
    case Width::kSse2:
      return FindOpenOrHighByteSse2(text, at);
#endif
    default:
      return FindOpenOrHighByteByBytes(text, at);
  }
}

// A text shorter than this is searched 16 bytes at a time: the usual profile
// is a few lines long, and its run need not even ask for the widest search.
constexpr std::size_t kWideSearchFrom = 4096;

inline std::size_t FindOpenOrHighByte(std::string_view text, std::size_t at) {
  return FindOpenOrHighByte(text, at, text.size() < kWideSearchFrom ? Width::kSse2 : Widest());
}

// The first CR, LF or byte of 0x80 or more from `at`, else the text's size.
// It runs to the end of a line, and lines are short: SSE2 is wide enough.
inline std::size_t FindBreakOrHighByte(std::string_view text, std::size_t at) {
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds));
    // The mask has a bit per byte: a break, or a byte with its high bit set.
    const int mask = _mm_movemask_epi8(_mm_or_si128(breaks, bytes));
    if (mask != 0) return At(at, static_cast<unsigned>(mask));
  }
#endif
  for (; at < size; ++at) {
    if (text[at] == '\r' || text[at] == '\n' || IsHigh(text[at])) return at;
  }
  return size;
}

}  // namespace ini::byte_search
