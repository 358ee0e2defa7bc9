#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

    // Compares the kept title with title `later` under the limit kmax, now or with the batch.
    // For every pair within its limit, in the order the pairs were added, a full batch calls
    // reached(later, distance, tag).
    template <typename Reached>
    void Add(std::uint32_t later, std::int32_t kmax, const Tag& tag, Reached&& reached) {
        if (!prepared_) {
            // Every edit changes the length by one at most, so the distance is at least the
            // difference of the lengths (ClearlyBeyond checks it too, once prepared).
            if (std::abs(keptLength_ - titles_.Length(later)) > kmax) return;
            scorer_.Reset(titles_[kept_]);
            // Pairs with a long kept title are too far apart in length from the tokenized
            // titles, or too long for the bound to prove much.
            bigrams_ = tokens_ != nullptr && tokens_->Tokenized(kept_);
            if (bigrams_) pairs_.Reset(titles_[kept_]);
            prepared_ = true;
        }
        if (scorer_.ClearlyBeyond(titles_[later], titles_.Sketch(later), kmax)) return;
        // The tokens are read when the batch is flushed; fetched now, they arrive meanwhile.
        if (bigrams_ && tokens_->Tokenized(later) && pairs_.MayExceed(titles_.Length(later), kmax)) {
            const std::span<const std::uint16_t> tokens = tokens_->Of(later);
            const auto* bytes = reinterpret_cast<const char*>(tokens.data());
            for (std::size_t at = 0; at < tokens.size_bytes(); at += 64) __builtin_prefetch(bytes + at);
        }
        batch_.push_back({titles_[later], &titles_.Sketch(later), kmax, 0});
        queued_.push_back({later, tag});
        if (batch_.size() == kBatch) Flush(reached);
    }

    // Compares the queued pairs, calling reached as Add does.
    template <typename Reached>
    void Flush(Reached&& reached) {
        if (bigrams_) {
            // The pairs the shared bigrams prove too far leave the batch.
            std::size_t kept = 0;
            for (std::size_t b = 0; b < batch_.size(); ++b) {
                const std::uint32_t later = queued_[b].later;
                if (tokens_->Tokenized(later) && pairs_.Exceeds(tokens_->Of(later), batch_[b].kmax)) continue;
                batch_[kept] = batch_[b];
                queued_[kept] = queued_[b];
                ++kept;
            }
            batch_.resize(kept);
            queued_.resize(kept);
        }
        if (batch_.empty()) return;
        scorer_.BoundedDistances(batch_, workspace_);
        for (std::size_t b = 0; b < batch_.size(); ++b) {
            if (batch_[b].distance <= batch_[b].kmax) reached(queued_[b].later, batch_[b].distance, queued_[b].tag);
        }
        batch_.clear();
        queued_.clear();
    }

private:
    static constexpr std::size_t kBatch = 32;

    struct Queued {
        std::uint32_t later;
        [[no_unique_address]] Tag tag;
    };

    const FoldedTitles& titles_;
    const PairTokens* tokens_ = nullptr;
    std::size_t kept_ = 0;
    std::int32_t keptLength_ = 0;
    bool prepared_ = false;
    bool bigrams_ = false;  // whether the pairs of this turn are tried against the shared bigrams
    CachedScorer scorer_;
    PairCounts pairs_;
    ScorerWorkspace workspace_;
    std::vector<LaterComparison> batch_;
    std::vector<Queued> queued_;  // beside batch_
};

}  // namespace quenfold
