/*
 * Sends batches of lane jobs to one of two builds of the same kernels. Each namespace defines its
 * vector types, lane count, LaneBits and gathers, includes LaneKernelBody.inc, and is compiled for
 * its own instruction set: AVX2 with four 64-bit lanes or AVX-512 with eight. Each public entry
 * asserts its jobs' preconditions, runs the namespace that `units` names and aborts on None. The
 * whole-title entries first carve 64-byte-aligned room from the caller's scratch vector.
 */
#include "similarity/LaneKernel.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUENFOLD_LANE_KERNELS 1
#include <immintrin.h>

#include "similarity/TitleSignature.h"  // CountBits
#endif

namespace quenfold {

#if defined(QUENFOLD_LANE_KERNELS)

// Each set's kernels are compiled for that set alone; they run only where BestVectorUnits
// has found it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using U = std::uint64_t __attribute__((vector_size(32)));
using S = std::int64_t __attribute__((vector_size(32)));
constexpr int kLanes = 4;
// Reads the register as four doubles and takes their sign bits, so lane i sets bit i when its top
// bit is set, as it is in a lane that a comparison filled with ones.
inline unsigned LaneBits(S lanes) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd((__m256i)lanes)));
}
// A null base and a scale of 1 make each lane's value a full address, from which it loads one
// 64-bit word.
inline U Gather(U addresses) {
    return (U)_mm256_i64gather_epi64(static_cast<const long long*>(nullptr), (__m256i)addresses, 1);
}
// Reads the lanes whose mask is set; the others are zero and their addresses never read.
inline U MaskedGather(U addresses, S mask) {
    return (U)_mm256_mask_i64gather_epi64(_mm256_setzero_si256(), static_cast<const long long*>(nullptr),
                                          (__m256i)addresses, (__m256i)mask, 1);
}
#include "similarity/LaneKernelBody.inc"
// A one-word table takes the one-word instantiation; any other count takes the two-word one, and
// RunLaneJobs asserts at most two.
void Run(const PatternTable& table, const LaneJob* jobs, std::size_t count) {
    if (table.Words() == 1) {
        RunJobs<1>(table, jobs, count);
    } else {
        RunJobs<2>(table, jobs, count);
    }
}
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif
namespace avx512 {
using U = std::uint64_t __attribute__((vector_size(64)));
using S = std::int64_t __attribute__((vector_size(64)));
constexpr int kLanes = 8;
// AVX-512 yields the mask straight from the sign bits, one bit per lane.
inline unsigned LaneBits(S lanes) { return _mm512_movepi64_mask((__m512i)lanes); }
// Mask 0xFF loads all eight lanes, like the AVX2 Gather.
inline U Gather(U addresses) {
    return (U)_mm512_mask_i64gather_epi64(_mm512_setzero_si512(), 0xFF, (__m512i)addresses, nullptr, 1);
}
// Reads the lanes whose mask is set; the others are zero and their addresses never read.
inline U MaskedGather(U addresses, S mask) {
    return (U)_mm512_mask_i64gather_epi64(_mm512_setzero_si512(), _mm512_movepi64_mask((__m512i)mask),
                                          (__m512i)addresses, nullptr, 1);
}
#include "similarity/LaneKernelBody.inc"
void Run(const PatternTable& table, const LaneJob* jobs, std::size_t count) {
    if (table.Words() == 1) {
        RunJobs<1>(table, jobs, count);
    } else {
        RunJobs<2>(table, jobs, count);
    }
}
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Returns `scratch` grown to `vectors` vectors of 64 bytes, aligned to 64 bytes.
void* AlignedScratch(std::vector<std::uint64_t>& scratch, std::size_t vectors) {
    // Eight words make one 64-byte vector; the extra eight let the start move up to 56 bytes to
    // reach alignment and still leave `vectors` whole vectors. The outer % 64 keeps an aligned
    // start in place, while a start at 40 mod 64 moves 24 bytes, three words.
    scratch.resize(8 * vectors + 8);
    const auto address = reinterpret_cast<std::uintptr_t>(scratch.data());
    return scratch.data() + ((64 - address % 64) % 64) / sizeof(std::uint64_t);
}

void RunWholeLaneJobs(VectorUnits units, const PatternTable& table, std::size_t keptLength,
                      std::span<const WholeJob> jobs, std::vector<std::uint64_t>& scratch) {
    assert(table.Dense() && keptLength > 128);
    assert(std::all_of(jobs.begin(), jobs.end(), [](const WholeJob& job) { return job.n >= 1 && job.kmax >= 1; }));
    // Three vectors per 64-unit block of the kept title: keptLength 200 gives 4 blocks, 12
    // vectors, and 104 words with the slack.
    void* vectors = AlignedScratch(scratch, 3 * ((keptLength + 63) / 64));
    if (units == VectorUnits::Avx512) {
        avx512::RunWholeJobs(table, keptLength, jobs.data(), jobs.size(), static_cast<avx512::U*>(vectors));
    } else if (units == VectorUnits::Avx2) {
        avx2::RunWholeJobs(table, keptLength, jobs.data(), jobs.size(), static_cast<avx2::U*>(vectors));
    } else {
        std::abort();  // callers compute without lanes
    }
}

std::uint64_t RunBandLaneJobs(VectorUnits units, const PatternTable& table, std::size_t keptLength,
                              std::span<const WholeJob> jobs, std::vector<std::uint64_t>& scratch) {
    assert(table.Dense() && keptLength > 128);
    assert(std::all_of(jobs.begin(), jobs.end(), [](const WholeJob& job) { return job.n >= 1 && job.kmax >= 1; }));
    const std::size_t blocks = (keptLength + 63) / 64;
    // The banded kernel adds 64 vectors, plus one per eight blocks, to the three per block:
    // keptLength 200 gives 12 + 64 + 1 = 77 vectors.
    void* vectors = AlignedScratch(scratch, 3 * blocks + 64 + (blocks + 7) / 8);
    if (units == VectorUnits::Avx512) {
        return avx512::RunBandJobs(table, keptLength, jobs.data(), jobs.size(), static_cast<avx512::U*>(vectors));
    }
    if (units == VectorUnits::Avx2) {
        return avx2::RunBandJobs(table, keptLength, jobs.data(), jobs.size(), static_cast<avx2::U*>(vectors));
    }
    std::abort();  // callers compute without lanes
}

void RunDiagonalLaneJobs(VectorUnits units, const PatternTable& table, std::span<const LaneJob> jobs) {
    assert(table.Dense() && table.Words() == 2);
    // Beyond RunLaneJobs' rules, the kept remainder must end within the table's 128 units, kmax
    // must lie between 1 and 61, and the lengths may differ by at most kmax, since a larger
    // difference already puts the distance above the limit.
    assert(std::all_of(jobs.begin(), jobs.end(), [](const LaneJob& job) {
        return job.n >= 1 && job.m >= 1 && job.m <= 128 && job.kmax >= 1 && job.kmax <= 61 &&
               std::abs(job.m - job.n) <= job.kmax && job.offset + job.m <= 128;
    }));
    if (units == VectorUnits::Avx512) {
        avx512::RunDiagonalJobs(table, jobs.data(), jobs.size());
    } else if (units == VectorUnits::Avx2) {
        avx2::RunDiagonalJobs(table, jobs.data(), jobs.size());
    } else {
        std::abort();  // callers compute without lanes
    }
}

void RunLaneJobs(VectorUnits units, const PatternTable& table, std::span<const LaneJob> jobs) {
    assert(table.Dense() && table.Words() <= 2);
    assert(std::all_of(jobs.begin(), jobs.end(),
                       [](const LaneJob& job) { return job.n >= 1 && job.m >= 1 && job.m <= 128 && job.kmax >= 1; }));
    if (units == VectorUnits::Avx512) {
        avx512::Run(table, jobs.data(), jobs.size());
    } else if (units == VectorUnits::Avx2) {
        avx2::Run(table, jobs.data(), jobs.size());
    } else {
        std::abort();  // callers compute without lanes
    }
}

#else

// Without lane kernels every entry aborts, whatever unit it is given; these definitions only let
// callers link on every target.
void RunLaneJobs(VectorUnits, const PatternTable&, std::span<const LaneJob>) { std::abort(); }

void RunDiagonalLaneJobs(VectorUnits, const PatternTable&, std::span<const LaneJob>) { std::abort(); }

void RunWholeLaneJobs(VectorUnits, const PatternTable&, std::size_t, std::span<const WholeJob>,
                      std::vector<std::uint64_t>&) {
    std::abort();
}

std::uint64_t RunBandLaneJobs(VectorUnits, const PatternTable&, std::size_t, std::span<const WholeJob>,
                              std::vector<std::uint64_t>&) {
    std::abort();
}

#endif

}  // namespace quenfold
