// The example's number shape (d.dddddddE+dd) tested whole by one vector
// compare where the processor has vector instructions of ours: SSE2 on
// x86-64, NEON on aarch64. Every other processor, and a build with
// GARVO_PORTABLE_NUMBER_SHAPES, tests it a word at a time. All give the same
// answer.
#pragma once

#include <cstddef>

#include "convert/number_shapes.hpp"

#if !defined(GARVO_PORTABLE_NUMBER_SHAPES) && (defined(__SSE2__) || defined(_M_X64))
#define GARVO_USUAL_SHAPE_SSE2
#include <emmintrin.h>
#elif !defined(GARVO_PORTABLE_NUMBER_SHAPES) && defined(__ARM_NEON)
#define GARVO_USUAL_SHAPE_NEON
#include <arm_neon.h>
#endif

// How many characters from its start the test reads.
inline constexpr std::size_t USUAL_SHAPE_TEST_SPAN = 16;

// Each of the shape's thirteen characters lies between the bounds its place
// allows, once the marker is put in lower case: a digit, the point, the
// marker, a sign. Only the comma lies between the two signs, and is turned
// away apart. The three characters after the shape may be anything.
inline constexpr unsigned char SHAPE_LOWER_CASE[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char SHAPE_LOW[16] = {'0', '.', '0', '0', '0', '0', '0', '0',
                                                '0', 'e', '+', '0', '0', 0,   0,   0};
inline constexpr unsigned char SHAPE_HIGH[16] = {'9', '.', '9', '9', '9', '9', '9', '9',
                                                 '9', 'e', '-', '9', '9', 255, 255, 255};

#if defined(GARVO_USUAL_SHAPE_SSE2)
inline constexpr const char* USUAL_SHAPE_TEST = "SSE2";

inline bool has_usual_shape(const char* at) {
  const auto vector = [](const unsigned char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  };
  const __m128i text =
      _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), vector(SHAPE_LOWER_CASE));
  const __m128i within = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(text, vector(SHAPE_LOW)), text),
                                       _mm_cmpeq_epi8(_mm_min_epu8(text, vector(SHAPE_HIGH)), text));
  return (_mm_movemask_epi8(within) == 0xFFFF) & (at[10] != ',');
}
#elif defined(GARVO_USUAL_SHAPE_NEON)
inline constexpr const char* USUAL_SHAPE_TEST = "NEON";

inline bool has_usual_shape(const char* at) {
  const uint8x16_t text =
      vorrq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)), vld1q_u8(SHAPE_LOWER_CASE));
  const uint8x16_t within =
      vandq_u8(vcgeq_u8(text, vld1q_u8(SHAPE_LOW)), vcleq_u8(text, vld1q_u8(SHAPE_HIGH)));
  return (vminvq_u8(within) == 0xFF) & (at[10] != ',');
}
#else
inline constexpr const char* USUAL_SHAPE_TEST = "words";

inline bool has_usual_shape(const char* at) { return has_usual_shape_within(at, at + USUAL_SHAPE_TEST_SPAN); }
#endif
