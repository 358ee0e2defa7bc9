#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

namespace quenfold {

// The turns of a block of a list, computed by the members of a team at the same time and
// settled one by one in list order as they finish. Each member runs Work: it claims a few
// consecutive turns at a time, computes them into their outcomes, marks them done, and
// settles the done turns from the first unsettled one on whenever no other member is at it.
// So every turn is settled after all turns before it, by whichever member finds it next in
// line, while the others go on computing later turns.
//
// `Outcome` is what a turn leaves for its settling (reused from block to block).
template <typename Outcome>
class OrderedTurns {
public:
    // Turns claimed at once. Claiming a few consecutive turns makes the members write less
    // often to the same cache lines: the claim counter is taken once per claim, and a claim's
    // outcomes share a line with a neighbouring claim's at its ends only (the done flags of
    // eight claims still share one). Every line that moves between cores costs a good part of
    // a microsecond on a busy machine.
    static constexpr std::size_t kTurnsPerClaim = 8;

    // Starts the block of turns [begin, end): none claimed, none done. The settled position
    // carries over from the last block; it must be `begin`. Not while a member works.
    void Start(std::size_t begin, std::size_t end) {
        assert(counters_.settledUpTo.load(std::memory_order_relaxed) == begin);
        begin_ = begin;
        end_ = end;
        const std::size_t size = end - begin;
        if (outcomes_.size() < size) outcomes_.resize(size);
        if (doneSize_ < size) {
            done_ = std::make_unique<std::atomic<char>[]>(size);
            doneSize_ = size;
        }
        for (std::size_t t = 0; t < size; ++t) done_[t].store(0, std::memory_order_relaxed);
        counters_.nextTurn.store(begin, std::memory_order_relaxed);
    }

    // Claims and computes turns until the block has none left, settling what is ready as it
    // goes: compute(i, outcome) computes turn i; settle(i, outcome) settles it and returns
    // the number of titles it settled; afterClaim(claims) is called after each claim with the
    // number made so far. When any of them throws on one member, the others stop claiming and
    // the exception leaves Work (for WorkTeam::Run to rethrow).
    template <typename Compute, typename Settle, typename AfterClaim>
    void Work(Compute&& compute, Settle&& settle, AfterClaim&& afterClaim) {
        try {
            for (std::size_t claims = 1;; ++claims) {
                const std::size_t first = counters_.nextTurn.fetch_add(kTurnsPerClaim, std::memory_order_relaxed);
                if (first >= end_ || failed_.load(std::memory_order_relaxed)) break;
                const std::size_t last = std::min(first + kTurnsPerClaim, end_);
                // A member whose turns are next in line settles them as it goes; the others
                // try once their turns are done, so that they rarely read what it writes.
                const bool next = counters_.settledUpTo.load() == first;
                for (std::size_t i = first; i < last; ++i) {
                    compute(i, outcomes_[i - begin_]);
                    done_[i - begin_].store(1);
                    if (next) TrySettle(settle);
                }
                TrySettle(settle);
                afterClaim(claims);
            }
        } catch (...) {
            failed_.store(true);
            throw;
        }
    }

    // Settles the turns left once every member is done with the block.
    template <typename Settle>
    void SettleRest(Settle&& settle) {
        SettleReady(settle);
    }

    // Returns the number of titles settled so far; read while members work, it may lag
    // behind by the turn being settled.
    std::size_t Settled() const { return counters_.settledCount.load(std::memory_order_relaxed); }

private:
    // Settles the done turns from the settled position on, in list order. Only one member at
    // a time (the holder of `settling`, or the calling thread after the block).
    template <typename Settle>
    void SettleReady(Settle& settle) {
        std::size_t i = counters_.settledUpTo.load(std::memory_order_relaxed);
        std::size_t count = counters_.settledCount.load(std::memory_order_relaxed);
        for (; i < end_ && done_[i - begin_].load(std::memory_order_acquire) != 0; ++i) {
            count += settle(i, outcomes_[i - begin_]);
            // Published at once, so that other members' turns skip the titles just removed.
            counters_.settledUpTo.store(i + 1, std::memory_order_relaxed);
            counters_.settledCount.store(count, std::memory_order_relaxed);
        }
    }

    // Settles what is ready unless another member is at it. The check runs again after
    // letting go, so a turn that finished while the settling member was letting go does not
    // wait for the next one (all sequentially consistent, as the `done` stores are).
    template <typename Settle>
    void TrySettle(Settle& settle) {
        for (;;) {
            // Nothing to settle while the next turn in line is not done: its member settles.
            const std::size_t first = counters_.settledUpTo.load();
            if (first >= end_ || done_[first - begin_].load() == 0) return;
            if (counters_.settling.exchange(true)) return;
            SettleReady(settle);
            counters_.settling.store(false);
        }
    }

    // The counters the members share. The claim counter, the settled position and the
    // settling flag each start a cache line of their own, so that members claiming turns and
    // the member settling them do not slow each other down; the count settled shares the
    // position's line, as the settling member writes both together.
    struct alignas(64) Counters {
        alignas(64) std::atomic<std::size_t> nextTurn{0};
        alignas(64) std::atomic<std::size_t> settledUpTo{0};
        std::atomic<std::size_t> settledCount{0};  // titles settled so far
        alignas(64) std::atomic<bool> settling{false};
    };

    Counters counters_;
    std::atomic<bool> failed_{false};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::vector<Outcome> outcomes_;              // by turn - begin_
    std::unique_ptr<std::atomic<char>[]> done_;  // by turn - begin_: computed
    std::size_t doneSize_ = 0;
};

}  // namespace quenfold
