#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "similarity/CachedScorer.h"
#include "similarity/FoldedTitles.h"

namespace quenfold {

// The comparisons of a turn: one kept title of a folded list against later titles of the
// same list, each under its own distance limit, as both passes make them. Pairs that the
// lengths or the sketches put past their limit are settled at once; the others are queued
// and compared a batch at a time, so that short kept titles compare several at once. The
// scorer is prepared for the kept title at the first pair its length does not settle: many
// turns compare with no title at all.
//
// `Tag` is what the caller hands in with each pair and gets back with each pair in reach.
template <typename Tag>
class TurnComparer {
public:
    explicit TurnComparer(const FoldedTitles& titles) : titles_(titles) {}

    // Starts the turn of title `kept`. Precondition: nothing is queued (Flush ended the last).
    void Start(std::size_t kept) {
        assert(batch_.empty());
        kept_ = kept;
        keptLength_ = titles_.Length(kept);
        prepared_ = false;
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
            prepared_ = true;
        }
        if (scorer_.ClearlyBeyond(titles_[later], titles_.Sketch(later), kmax)) return;
        batch_.push_back({titles_[later], &titles_.Sketch(later), kmax, 0});
        queued_.push_back({later, tag});
        if (batch_.size() == kBatch) Flush(reached);
    }

    // Compares the queued pairs, calling reached as Add does.
    template <typename Reached>
    void Flush(Reached&& reached) {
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
    std::size_t kept_ = 0;
    std::int32_t keptLength_ = 0;
    bool prepared_ = false;
    CachedScorer scorer_;
    ScorerWorkspace workspace_;
    std::vector<LaterComparison> batch_;
    std::vector<Queued> queued_;  // beside batch_
};

}  // namespace quenfold
