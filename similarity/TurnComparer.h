#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "similarity/CachedScorer.h"
#include "similarity/FoldedTitles.h"
#include "similarity/PairCounts.h"

namespace quenfold {

// The comparisons of a turn: one kept title of a folded list against later titles of the
// same list, each under its own distance limit, as both passes make them. Pairs that the
// lengths or the sketches put past their limit are settled at once; the others are queued
// and compared a batch at a time, so that short kept titles compare several at once (those
// the shared bigrams prove too far leave the batch first). The
// scorer is prepared for the kept title at the first pair its length does not settle: many
// turns compare with no title at all.
//
// `Tag` is what the caller hands in with each pair and gets back with each pair in reach.
template <typename Tag>
class TurnComparer {
public:
    explicit TurnComparer(const FoldedTitles& titles) : titles_(titles) {}

    // With `tokens` (the bigram tokens of the titles), the pairs the sketches leave are also
    // tried against the shared bigrams (PairCounts) before they are compared; with null, no
    // longer. Precondition: nothing is queued.
    void UseTokens(const PairTokens* tokens) {
        assert(batch_.empty());
        tokens_ = tokens;
    }

    // Starts the turn of title `kept`. Precondition: nothing is queued (Flush ended the last).
    void Start(std::size_t kept) {
        assert(batch_.empty());
        kept_ = kept;
        keptLength_ = titles_.Length(kept);
        prepared_ = false;
        bigrams_ = false;
    }

    // Compares the kept title with title `later` (of `laterLength` units) under the limit kmax,
    // now or with the batch.
    // For every pair within its limit, in the order the pairs were added, a full batch calls
    // reached(later, distance, tag). With `bagsTried`, a bound of the bag distance has already
    // passed the pair (the length scan's unit counts), and the sketches' is left to the scorer.
    template <typename Reached>
    void Add(std::uint32_t later, std::int32_t laterLength, std::int32_t kmax, const Tag& tag, Reached&& reached,
             bool bagsTried = false) {
        assert(laterLength == titles_.Length(later));
        if (!prepared_) {
            // Every edit changes the length by one at most, so the distance is at least the
            // difference of the lengths (ClearlyBeyond checks it too, once prepared).
            if (std::abs(keptLength_ - laterLength) > kmax) return;
            scorer_.Reset(titles_[kept_], titles_.Sketch(kept_));
            // Pairs with a long kept title are too far apart in length from the tokenized
            // titles, or too long for the bound to prove much. Nor does it prove much unless
            // a pair must share a quarter of the kept title's bigrams (thresholds of about 75
            // and above); this first pair's limit stands for the turn's.
            const std::int64_t keptPairs = std::max(keptLength_ - 1, 0);
            bigrams_ = tokens_ != nullptr && tokens_->Tokenized(kept_) &&
                       4 * (keptPairs - 3 * std::int64_t{kmax}) >= keptPairs;
            if (bigrams_) pairs_.Reset(titles_[kept_]);
            prepared_ = true;
        }
        // After the unit counts the sketches seldom prove a pair too far, and reading the
        // later title's sketch here is a cache miss: the scorer checks the sketches anyway, on
        // the pairs the shared bigrams leave it.
        if (!bagsTried && scorer_.ClearlyBeyond(titles_[later], titles_.Sketch(later), kmax)) return;
        const bool bigrams = bigrams_ && BigramCheckPays() && PairTokens::TokenizedLength(laterLength) &&
                             pairs_.MayExceed(laterLength, kmax);
        if (bigrams) {
            // The tokens are read when the batch is flushed; where they are is asked for now.
            tokens_->Prefetch(later);
            ++bigramsQueued_;
        }
        batch_.push_back({titles_[later], &titles_.Sketch(later), kmax, 0});
        queued_.push_back({later, bigrams, tag});
        ++queuedPairs_;
        if (batch_.size() == kBatch) Flush(reached);
    }

    // Compares the queued pairs, calling reached as Add does.
    template <typename Reached>
    void Flush(Reached&& reached) {
        if (bigramsQueued_ != 0) {
            // The tokens of the whole batch are asked for before the first is read, so that
            // they arrive side by side rather than one cache miss after another.
            for (std::size_t b = 0; b < batch_.size(); ++b) {
                if (!queued_[b].bigrams) continue;
                laterTokens_[b] = tokens_->Of(queued_[b].later);
                PrefetchLines(laterTokens_[b].data(), laterTokens_[b].size_bytes());
            }
            // The pairs the shared bigrams prove too far leave the batch.
            std::size_t kept = 0;
            for (std::size_t b = 0; b < batch_.size(); ++b) {
                if (queued_[b].bigrams) {
                    ++bigramChecks_;
                    if (pairs_.Exceeds(laterTokens_[b], batch_[b].kmax)) {
                        ++bigramProofs_;
                        continue;
                    }
                }
                batch_[kept] = batch_[b];
                queued_[kept] = queued_[b];
                ++kept;
            }
            batch_.resize(kept);
            queued_.resize(kept);
            bigramsQueued_ = 0;
        }
        if (batch_.empty()) return;
        // The scorer reads each later title's sketch, then both ends of its text, and the
        // lanes the rest of it; asked for all at once, they arrive side by side rather than one
        // cache miss after another (a tenth of the pass on 100,000 English titles at 80 %).
        for (const LaterComparison& comparison : batch_) {
            __builtin_prefetch(comparison.sketch);
            PrefetchLines(comparison.later.data(), comparison.later.size() * sizeof(char16_t));
        }
        scorer_.BoundedDistances(batch_, workspace_);
        for (std::size_t b = 0; b < batch_.size(); ++b) {
            if (batch_[b].distance <= batch_[b].kmax) reached(queued_[b].later, batch_[b].distance, queued_[b].tag);
        }
        batch_.clear();
        queued_.clear();
    }

    // Returns how many pairs have been queued for the scorer (or the bigram bound) so far.
    std::uint64_t QueuedCount() const { return queuedPairs_; }

private:
    static constexpr std::size_t kBatch = 32;

    // Asks the memory for every cache line of the `size` bytes at `data`, which may start
    // mid-line.
    static void PrefetchLines(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(bytes + at);
        if (size != 0) __builtin_prefetch(bytes + size - 1);  // the last line, where the bytes start mid-line
    }

    // Returns whether to try the bigram bound on the next pair. A check costs about a quarter
    // of a comparison of short titles, so it pays where it proves a quarter of the pairs too
    // far and more (English titles at 80 %: two in three; at 70 %: hardly one in a thousand).
    // That share is taken from the recent record; every 16th pair is checked anyway, so that
    // the record follows the titles.
    bool BigramCheckPays() {
        if (bigramChecks_ >= 32 && bigramProofs_ * 4 < bigramChecks_ && ++bigramSkips_ % 16 != 0) return false;
        if (bigramChecks_ >= 256) {
            bigramChecks_ /= 2;
            bigramProofs_ /= 2;
        }
        return true;
    }

    struct Queued {
        std::uint32_t later;
        bool bigrams;  // whether to try the bigram bound on the pair
        [[no_unique_address]] Tag tag;
    };

    const FoldedTitles& titles_;
    const PairTokens* tokens_ = nullptr;
    std::size_t kept_ = 0;
    std::int32_t keptLength_ = 0;
    bool prepared_ = false;
    std::uint64_t queuedPairs_ = 0;
    // The recent record of the bigram bound: pairs checked, proven too far, and skipped.
    std::uint32_t bigramChecks_ = 0;
    std::uint32_t bigramProofs_ = 0;
    std::uint32_t bigramSkips_ = 0;
    std::size_t bigramsQueued_ = 0;  // pairs in the batch to try the bound on
    bool bigrams_ = false;           // whether the pairs of this turn are tried against the shared bigrams
    CachedScorer scorer_;
    PairCounts pairs_;
    ScorerWorkspace workspace_;
    std::vector<LaterComparison> batch_;
    std::vector<Queued> queued_;                                      // beside batch_
    std::array<std::span<const std::uint16_t>, kBatch> laterTokens_;  // beside batch_, while flushing
};

}  // namespace quenfold
