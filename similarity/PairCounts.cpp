#include "similarity/PairCounts.h"

#include <algorithm>
#include <cassert>

#include "similarity/VectorUnits.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUENFOLD_X86 1
#endif

namespace quenfold {

namespace {

// Returns how many of the tokens are shared: a token (bucket, r) is when counts[bucket] >= r.
// `counts` is readable 3 bytes past its last bucket (the vector versions read 4 bytes a bucket).
using SharedFunction = std::int64_t (*)(const std::uint8_t* counts, const std::uint16_t* tokens, std::size_t size);

std::int64_t SharedPlain(const std::uint8_t* counts, const std::uint16_t* tokens, std::size_t size) {
    std::int64_t shared = 0;
    for (std::size_t t = 0; t < size; ++t) shared += counts[tokens[t] >> 4] >= (tokens[t] & 15) ? 1 : 0;
    return shared;
}

#if QUENFOLD_X86
// Eight tokens a step: the buckets' counts gathered, compared with the tokens' r at once.
__attribute__((target("avx2,popcnt"))) std::int64_t SharedAvx2(const std::uint8_t* counts, const std::uint16_t* tokens,
                                                               std::size_t size) {
    const __m256i low4 = _mm256_set1_epi32(15);
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    std::int64_t shared = 0;
    std::size_t t = 0;
    for (; t + 8 <= size; t += 8) {
        const __m256i token = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tokens + t)));
        const __m256i count = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(counts),
                                                                      _mm256_srli_epi32(token, 4), 1),
                                               low8);
        // count >= r, as count > r - 1 (both small and signed-safe).
        const __m256i held =
            _mm256_cmpgt_epi32(count, _mm256_sub_epi32(_mm256_and_si256(token, low4), _mm256_set1_epi32(1)));
        shared += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(held))));
    }
    return shared + SharedPlain(counts, tokens + t, size - t);
}

// Sixteen tokens a step.
__attribute__((target("avx512f,avx512bw,avx512vl,popcnt"))) std::int64_t SharedAvx512(const std::uint8_t* counts,
                                                                                      const std::uint16_t* tokens,
                                                                                      std::size_t size) {
    const __m512i low4 = _mm512_set1_epi32(15);
    const __m512i low8 = _mm512_set1_epi32(0xFF);
    std::int64_t shared = 0;
    std::size_t t = 0;
    for (; t + 16 <= size; t += 16) {
        // The masked forms, with every lane set, leave nothing undefined.
        const __m512i token =
            _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tokens + t)));
        const __m512i bucket = _mm512_maskz_srli_epi32(0xFFFF, token, 4);
        const __m512i count =
            _mm512_and_si512(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, bucket, counts, 1), low8);
        const __mmask16 held = _mm512_cmpge_epu32_mask(count, _mm512_and_si512(token, low4));
        shared += __builtin_popcount(static_cast<unsigned>(held));
    }
    return shared + SharedPlain(counts, tokens + t, size - t);
}

SharedFunction SharedFor(VectorUnits units) {
    switch (AvailableVectorUnits(units)) {
        case VectorUnits::Avx512: return SharedAvx512;
        case VectorUnits::Avx2: return SharedAvx2;
        case VectorUnits::None: break;
    }
    return SharedPlain;
}
#else
SharedFunction SharedFor(VectorUnits) { return SharedPlain; }
#endif

const SharedFunction kShared = SharedFor(BestVectorUnits());

}  // namespace

PairTokens::PairTokens(const FoldedTitles& titles, WorkTeam& team) : titles_(titles) {
    const std::size_t n = titles.size();
    offsets_.assign(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t length = titles.Length(k);
        offsets_[k + 1] = offsets_[k] + static_cast<std::size_t>(length <= kLongest ? std::max(length - 1, 0) : 0);
    }
    tokens_ = std::make_unique_for_overwrite<std::uint16_t[]>(offsets_[n]);
    const std::size_t tasks = team.TaskCount(n, 4096);
    team.ForEachTask(tasks, [&](unsigned, std::size_t task) {
        std::vector<std::uint8_t> seen(kBuckets, 0);  // bigrams of the title so far, by bucket
        for (std::size_t k = n * task / tasks; k < n * (task + 1) / tasks; ++k) {
            if (!Tokenized(k)) continue;
            const TitleView title = titles[k];
            std::uint16_t* out = tokens_.get() + offsets_[k];
            for (std::size_t p = 1; p < title.size(); ++p) {
                const std::uint32_t bucket = BucketOf(title[p - 1], title[p]);
                if (seen[bucket] < 15) ++seen[bucket];
                out[p - 1] = static_cast<std::uint16_t>(bucket << 4 | seen[bucket]);
            }
            for (std::size_t p = 1; p < title.size(); ++p) seen[out[p - 1] >> 4] = 0;
        }
    });
}

void PairCounts::Reset(TitleView kept) {
    if (counts_.empty()) counts_.assign(PairTokens::kBuckets + 3, 0);
    for (const std::uint16_t bucket : kept_) counts_[bucket] = 0;
    kept_.clear();
    for (std::size_t p = 1; p < kept.size(); ++p) {
        const std::uint32_t bucket = PairTokens::BucketOf(kept[p - 1], kept[p]);
        kept_.push_back(static_cast<std::uint16_t>(bucket));
        if (counts_[bucket] < 255) ++counts_[bucket];
    }
    keptPairs_ = static_cast<std::int64_t>(kept_.size());
}

std::int64_t PairCounts::SharedTokens(VectorUnits units, std::span<const std::uint8_t> counts,
                                      std::span<const std::uint16_t> tokens) {
    assert(counts.size() == PairTokens::kBuckets + 3);
    return SharedFor(units)(counts.data(), tokens.data(), tokens.size());
}

bool PairCounts::Exceeds(std::span<const std::uint16_t> later, std::int32_t kmax) const {
    const auto laterPairs = static_cast<std::int64_t>(later.size());
    // Each step of the distance leaves at most 3 bigrams of either title unshared.
    const std::int64_t needed = std::max(keptPairs_, laterPairs) - 3 * static_cast<std::int64_t>(kmax);
    if (needed <= 0) return false;
    if (laterPairs < needed) return true;
    // A token (bucket, r) of the later title is shared when the kept title has at least r
    // bigrams in its bucket.
    return kShared(counts_.data(), later.data(), later.size()) < needed;
}

}  // namespace quenfold
