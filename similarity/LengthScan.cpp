#include "similarity/LengthScan.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <cassert>
#define QUENFOLD_X86 1
#endif

namespace quenfold {

namespace {

constexpr std::size_t kUnits = 0x10000;
constexpr std::uint32_t kOwnClasses = 24;

using SurvivorsFunction = std::size_t (*)(const UnitCounts*, std::size_t, const UnitCounts&, int, std::uint16_t*);

std::size_t SurvivorsPlain(const UnitCounts* counts, std::size_t count, const UnitCounts& query, int budget,
                           std::uint16_t* out) {
    std::size_t survivors = 0;
    for (std::size_t p = 0; p < count; ++p) {
        int sum = 0;
        for (std::size_t c = 0; c < query.counts.size(); ++c) {
            sum += std::abs(static_cast<int>(query.counts[c]) - static_cast<int>(counts[p].counts[c]));
        }
        out[survivors] = static_cast<std::uint16_t>(p);
        survivors += sum <= budget ? 1 : 0;
    }
    return survivors;
}

#if QUENFOLD_X86
// Two titles a step: the sums of absolute differences of both halves of each, gathered into
// one register of two sums.
std::size_t SurvivorsSse2(const UnitCounts* counts, std::size_t count, const UnitCounts& query, int budget,
                          std::uint16_t* out) {
    const __m128i q0 = _mm_load_si128(reinterpret_cast<const __m128i*>(query.counts.data()));
    const __m128i q1 = _mm_load_si128(reinterpret_cast<const __m128i*>(query.counts.data() + 16));
    const __m128i limit = _mm_set1_epi32(budget);
    std::size_t survivors = 0;
    std::size_t p = 0;
    for (; p + 2 <= count; p += 2) {
        const auto* a = reinterpret_cast<const __m128i*>(counts[p].counts.data());
        const auto* b = reinterpret_cast<const __m128i*>(counts[p + 1].counts.data());
        const __m128i sa = _mm_add_epi64(_mm_sad_epu8(q0, _mm_load_si128(a)), _mm_sad_epu8(q1, _mm_load_si128(a + 1)));
        const __m128i sb = _mm_add_epi64(_mm_sad_epu8(q0, _mm_load_si128(b)), _mm_sad_epu8(q1, _mm_load_si128(b + 1)));
        // [sa0 + sa1, sb0 + sb1] in the low halves of two 64-bit lanes.
        const __m128i sums = _mm_add_epi64(_mm_unpacklo_epi64(sa, sb), _mm_unpackhi_epi64(sa, sb));
        const int over = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(sums, limit)));
        out[survivors] = static_cast<std::uint16_t>(p);
        survivors += (over & 1) == 0 ? 1 : 0;
        out[survivors] = static_cast<std::uint16_t>(p + 1);
        survivors += (over & 4) == 0 ? 1 : 0;
    }
    if (p < count && SurvivorsPlain(counts + p, 1, query, budget, out + survivors) == 1) {
        out[survivors++] = static_cast<std::uint16_t>(p);
    }
    return survivors;
}

// Four titles a step: a 32-byte sum of absolute differences each, gathered into one register
// of four sums.
__attribute__((target("avx2"))) std::size_t SurvivorsAvx2(const UnitCounts* counts, std::size_t count,
                                                          const UnitCounts& query, int budget, std::uint16_t* out) {
    const __m256i q = _mm256_load_si256(reinterpret_cast<const __m256i*>(query.counts.data()));
    const __m256i limit = _mm256_set1_epi64x(budget);
    std::size_t survivors = 0;
    std::size_t p = 0;
    for (; p + 4 <= count; p += 4) {
        const __m256i s0 =
            _mm256_sad_epu8(q, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts[p].counts.data())));
        const __m256i s1 =
            _mm256_sad_epu8(q, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts[p + 1].counts.data())));
        const __m256i s2 =
            _mm256_sad_epu8(q, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts[p + 2].counts.data())));
        const __m256i s3 =
            _mm256_sad_epu8(q, _mm256_load_si256(reinterpret_cast<const __m256i*>(counts[p + 3].counts.data())));
        // Pairwise sums within each 128-bit half, then across the halves: [t0, t1, t2, t3].
        const __m256i w01 = _mm256_add_epi64(_mm256_unpacklo_epi64(s0, s1), _mm256_unpackhi_epi64(s0, s1));
        const __m256i w23 = _mm256_add_epi64(_mm256_unpacklo_epi64(s2, s3), _mm256_unpackhi_epi64(s2, s3));
        const __m256i sums =
            _mm256_add_epi64(_mm256_permute2x128_si256(w01, w23, 0x20), _mm256_permute2x128_si256(w01, w23, 0x31));
        const int over = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(sums, limit)));
        for (int lane = 0; lane < 4; ++lane) {
            out[survivors] = static_cast<std::uint16_t>(p + static_cast<std::size_t>(lane));
            survivors += (over >> lane & 1) == 0 ? 1 : 0;
        }
    }
    for (; p < count; ++p) {
        if (SurvivorsPlain(counts + p, 1, query, budget, out + survivors) == 1)
            out[survivors++] = static_cast<std::uint16_t>(p);
    }
    return survivors;
}

// Eight titles a step: two titles' sums of absolute differences per register, four partial
// sums each, added up into one register of eight sums in place order. Few titles pass, so the
// places are written only when one does.
__attribute__((target("avx512f,avx512bw"))) std::size_t SurvivorsAvx512(const UnitCounts* counts, std::size_t count,
                                                                        const UnitCounts& query, int budget,
                                                                        std::uint16_t* out) {
    const __m512i q =
        _mm512_maskz_broadcast_i64x4(0xFF, _mm256_load_si256(reinterpret_cast<const __m256i*>(query.counts.data())));
    const __m512i limit = _mm512_set1_epi64(budget);
    // Register r of a step holds titles 2r and 2r + 1 (rows are only 32-byte aligned). After
    // the first additions, qwords 0, 1 and 4, 5 of each pair of registers hold the sums of the
    // titles' first halves, qwords 2, 3 and 6, 7 those of their second halves.
    const __m512i firstHalves = _mm512_setr_epi64(0, 4, 1, 5, 8, 12, 9, 13);
    const __m512i secondHalves = _mm512_setr_epi64(2, 6, 3, 7, 10, 14, 11, 15);
    std::size_t survivors = 0;
    std::size_t p = 0;
    for (; p + 8 <= count; p += 8) {
        const __m512i s0 = _mm512_sad_epu8(q, _mm512_loadu_si512(counts + p));
        const __m512i s1 = _mm512_sad_epu8(q, _mm512_loadu_si512(counts + p + 2));
        const __m512i s2 = _mm512_sad_epu8(q, _mm512_loadu_si512(counts + p + 4));
        const __m512i s3 = _mm512_sad_epu8(q, _mm512_loadu_si512(counts + p + 6));
        const __m512i w01 =
            _mm512_add_epi64(_mm512_maskz_unpacklo_epi64(0xFF, s0, s1), _mm512_maskz_unpackhi_epi64(0xFF, s0, s1));
        const __m512i w23 =
            _mm512_add_epi64(_mm512_maskz_unpacklo_epi64(0xFF, s2, s3), _mm512_maskz_unpackhi_epi64(0xFF, s2, s3));
        const __m512i sums = _mm512_add_epi64(_mm512_permutex2var_epi64(w01, firstHalves, w23),
                                              _mm512_permutex2var_epi64(w01, secondHalves, w23));
        unsigned within = _mm512_cmple_epu64_mask(sums, limit);
        for (; within != 0; within &= within - 1) {
            out[survivors++] = static_cast<std::uint16_t>(p + static_cast<std::size_t>(__builtin_ctz(within)));
        }
    }
    for (; p < count; ++p) {
        if (SurvivorsPlain(counts + p, 1, query, budget, out + survivors) == 1)
            out[survivors++] = static_cast<std::uint16_t>(p);
    }
    return survivors;
}

SurvivorsFunction SurvivorsFor(VectorUnits units) {
    switch (AvailableVectorUnits(units)) {
        case VectorUnits::Avx512: return SurvivorsAvx512;
        case VectorUnits::Avx2: return SurvivorsAvx2;
        case VectorUnits::None: break;
    }
    return SurvivorsSse2;
}
#else
SurvivorsFunction SurvivorsFor(VectorUnits) { return SurvivorsPlain; }
#endif

const SurvivorsFunction kSurvivors = SurvivorsFor(BestVectorUnits());

}  // namespace

std::size_t LengthScan::Survivors(const UnitCounts* counts, std::size_t count, const UnitCounts& query, int budget,
                                  std::uint16_t* out) {
    assert(count <= kChunk);
    return kSurvivors(counts, count, query, budget, out);
}

std::size_t LengthScan::Survivors(VectorUnits units, const UnitCounts* counts, std::size_t count,
                                  const UnitCounts& query, int budget, std::uint16_t* out) {
    assert(count <= kChunk);
    return SurvivorsFor(units)(counts, count, query, budget, out);
}

LengthScan::LengthScan(const FoldedTitles& titles, const DistanceLimitTable& limits, WorkTeam& team)
    : titles_(titles), limits_(limits) {
    // The units that occur most get classes of their own.
    std::vector<std::uint64_t> keys;  // occurrences << 16 | unit, for the units that occur
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        const std::uint64_t occurrences = titles.UnitOccurrences()[unit];
        if (occurrences != 0) keys.push_back(std::min<std::uint64_t>(occurrences, UINT64_MAX >> 16) << 16 | unit);
    }
    const std::size_t own = std::min<std::size_t>(kOwnClasses, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(own), keys.end(), std::greater<>());
    classOf_ = std::make_unique_for_overwrite<std::uint8_t[]>(kUnits);
    for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
        classOf_[unit] = static_cast<std::uint8_t>(kOwnClasses + ((unit * 0x85EBCA6Bu) >> 29));
    }
    for (std::size_t c = 0; c < own; ++c) classOf_[keys[c] & 0xFFFF] = static_cast<std::uint8_t>(c);

    Place(nullptr, team);
}

LengthScan::LengthScan(const LengthScan& all, std::span<const std::uint32_t> subset, WorkTeam& team)
    : titles_(all.titles_), limits_(all.limits_) {
    classOf_ = std::make_unique_for_overwrite<std::uint8_t[]>(kUnits);
    std::copy(all.classOf_.get(), all.classOf_.get() + kUnits, classOf_.get());
    Place(&subset, team);
}

void LengthScan::Place(const std::span<const std::uint32_t>* subset, WorkTeam& team) {
    // Places by group, then by title descending: a counting sort on the group.
    const std::size_t count = subset == nullptr ? titles_.size() : subset->size();
    const auto titleAt = [&](std::size_t s) {
        return subset == nullptr ? static_cast<std::uint32_t>(s) : (*subset)[s];
    };
    const std::vector<std::int32_t>& lengths = titles_.Lengths();
    // Each length's bands get slots side by side, from band 0 to the highest it holds; the
    // slots that hold titles become the groups.
    std::vector<std::uint32_t> slotOf(count);  // by s, first the band, then the slot
    std::vector<std::size_t> slotsBefore(lengths.size() + 1, 0);
    {
        std::vector<std::uint32_t> keys(count);
        const std::size_t tasks = team.TaskCount(count, 4096);
        team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
            for (std::size_t s = count * task / tasks; s < count * (task + 1) / tasks; ++s)
                keys[s] = static_cast<std::uint32_t>(KeyOf(titles_[titleAt(s)]));
        });
        std::vector<std::uint32_t> lengthIndex(count);  // by s: where its length is in `lengths`
        for (std::size_t s = 0; s < count; ++s) {
            const auto g = static_cast<std::size_t>(
                std::lower_bound(lengths.begin(), lengths.end(), titles_.Length(titleAt(s))) - lengths.begin());
            lengthIndex[s] = static_cast<std::uint32_t>(g);
            slotOf[s] = keys[s] / kBandWidth;
            slotsBefore[g + 1] = std::max<std::size_t>(slotsBefore[g + 1], slotOf[s] + std::size_t{1});
        }
        for (std::size_t g = 0; g < lengths.size(); ++g) slotsBefore[g + 1] += slotsBefore[g];
        for (std::size_t s = 0; s < count; ++s) slotOf[s] += static_cast<std::uint32_t>(slotsBefore[lengthIndex[s]]);
    }
    std::vector<std::uint32_t> groupOfSlot(slotsBefore.back(), 0);
    for (std::size_t s = 0; s < count; ++s) groupOfSlot[slotOf[s]] = 1;
    groupLength_.clear();
    groupBandKey_.clear();
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        for (std::size_t slot = slotsBefore[g]; slot < slotsBefore[g + 1]; ++slot) {
            if (groupOfSlot[slot] == 0) continue;
            groupOfSlot[slot] = static_cast<std::uint32_t>(groupLength_.size());
            groupLength_.push_back(lengths[g]);
            groupBandKey_.push_back(static_cast<std::int32_t>(slot - slotsBefore[g]) * kBandWidth);
        }
    }
    groupBegin_.assign(groupLength_.size() + 1, 0);
    for (std::size_t s = 0; s < count; ++s) ++groupBegin_[groupOfSlot[slotOf[s]] + 1];
    for (std::size_t g = 0; g < groupLength_.size(); ++g) groupBegin_[g + 1] += groupBegin_[g];
    title_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    {
        std::vector<std::size_t> next(groupBegin_.begin(), groupBegin_.end() - 1);
        for (std::size_t s = count; s-- > 0;) title_[next[groupOfSlot[slotOf[s]]]++] = titleAt(s);
    }
    counts_ = std::make_unique_for_overwrite<UnitCounts[]>(count);
    const std::size_t tasks = team.TaskCount(count, 4096);
    team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
        for (std::size_t p = count * task / tasks; p < count * (task + 1) / tasks; ++p) {
            counts_[p] = CountsOf(titles_[title_[p]]);
        }
    });
    held_ = count;
    layout_ = NewLayout();
}

std::uint64_t LengthScan::NewLayout() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int32_t LengthScan::KeyOf(TitleView title) {
    std::int32_t key = 0;
    for (const char16_t unit : title) key += unit < 0x80 ? 1 : 0;
    return key;
}

UnitCounts LengthScan::CountsOf(TitleView title) const {
    UnitCounts result{};
    for (const char16_t unit : title) {
        std::uint8_t& count = result.counts[classOf_[unit]];
        if (count < 255) ++count;
    }
    return result;
}

std::pair<std::size_t, std::size_t> LengthScan::GroupsInReach(std::int32_t length) const {
    // One run of groups: from `shortest` (a shorter title is within kmax of this one from
    // there on) to the first longer length whose own limit leaves it too long (length - kmax
    // never falls as the length grows: kmax grows by at most one per unit).
    const std::int32_t shortest = length - limits_(length);
    const auto first = std::lower_bound(groupLength_.begin(), groupLength_.end(), shortest);
    const auto end = std::partition_point(first, groupLength_.end(), [&](std::int32_t other) {
        return other <= length || other - limits_(other) <= length;
    });
    return {static_cast<std::size_t>(first - groupLength_.begin()),
            static_cast<std::size_t>(end - groupLength_.begin())};
}

std::size_t LengthScan::Estimate(std::size_t i, std::int32_t length) const {
    const std::size_t n = titles_.size();
    if (i + 1 >= n) return 0;
    // The titles held in the groups within reach.
    const std::int32_t key = KeyOf(titles_[i]);
    const auto [firstGroup, endGroup] = GroupsInReach(length);
    std::size_t held = 0;
    for (std::size_t g = firstGroup; g < endGroup; ++g) {
        if (BandInReach(g, length, key, limits_(std::max(length, groupLength_[g]))))
            held += groupBegin_[g + 1] - groupBegin_[g];
    }
    // The held titles are spread about evenly over [first_, n); those after i are read.
    const double after = static_cast<double>(n - 1 - i) / static_cast<double>(n - std::min(first_, i));
    return static_cast<std::size_t>(static_cast<double>(held) * after);
}

}  // namespace quenfold
