#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "similarity/Title.h"
#include "similarity/TitleSignature.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenfold {

// A fixed-size summary of a title's multiset of code units, from which a lower bound of the
// bag distance of two titles follows in a few instructions: the signature (which units
// occur, hashed to 64 bits) and the counts of units hashed to 32 buckets (saturating at 255).
// Trivial, so that an array of sketches is not cleared before they are computed.
struct TitleSketch {
    std::uint64_t signature;
    alignas(16) std::array<std::uint8_t, 32> counts;
};

// Returns the sketch of a title.
inline TitleSketch SketchOf(TitleView title) {
    // One read of the title: the signature's bits and full counts, which saturate at the end,
    // so that no count waits for the test of the one before.
    std::uint64_t signature = 0;
    std::size_t counts[32] = {};
    for (const char16_t unit : title) {
        signature |= std::uint64_t{1} << HashUnit(unit, 6);
        ++counts[(static_cast<std::uint32_t>(unit) * 0x85EBCA6Bu) >> 27];
    }
    TitleSketch sketch{};
    sketch.signature = signature;
    for (std::size_t b = 0; b < 32; ++b)
        sketch.counts[b] = static_cast<std::uint8_t>(counts[b] < 255 ? counts[b] : 255);
    return sketch;
}

// Returns a lower bound of max(|A \ B|, |B \ A|), the bag distance, from the sketches.
// Merging units into buckets can only hide differences, and min(count, 255) never grows a
// difference, so sum over buckets of max(0, countA - countB) is at most |A \ B|; each signature
// bit of A missing from B is a distinct unit of A missing from B.
inline int BagDistanceBound(const TitleSketch& a, const TitleSketch& b) {
    const int missingA = CountBits(a.signature & ~b.signature);
    const int missingB = CountBits(b.signature & ~a.signature);
#if defined(__SSE2__)
    const __m128i a0 = _mm_load_si128(reinterpret_cast<const __m128i*>(a.counts.data()));
    const __m128i a1 = _mm_load_si128(reinterpret_cast<const __m128i*>(a.counts.data() + 16));
    const __m128i b0 = _mm_load_si128(reinterpret_cast<const __m128i*>(b.counts.data()));
    const __m128i b1 = _mm_load_si128(reinterpret_cast<const __m128i*>(b.counts.data() + 16));
    const __m128i zero = _mm_setzero_si128();
    // Saturating subtraction gives max(0, x - y) per bucket; the sum of absolute
    // differences against zero adds the 16 bytes of each half into two 64-bit lanes.
    const __m128i ab =
        _mm_add_epi64(_mm_sad_epu8(_mm_subs_epu8(a0, b0), zero), _mm_sad_epu8(_mm_subs_epu8(a1, b1), zero));
    const __m128i ba =
        _mm_add_epi64(_mm_sad_epu8(_mm_subs_epu8(b0, a0), zero), _mm_sad_epu8(_mm_subs_epu8(b1, a1), zero));
    const int overA = _mm_cvtsi128_si32(ab) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(ab, ab));
    const int overB = _mm_cvtsi128_si32(ba) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(ba, ba));
#else
    int overA = 0;
    int overB = 0;
    for (std::size_t k = 0; k < a.counts.size(); ++k) {
        const int difference = static_cast<int>(a.counts[k]) - static_cast<int>(b.counts[k]);
        if (difference > 0)
            overA += difference;
        else
            overB -= difference;
    }
#endif
    const int fromA = overA > missingA ? overA : missingA;
    const int fromB = overB > missingB ? overB : missingB;
    return fromA > fromB ? fromA : fromB;
}

}  // namespace quenfold
