#include "similarity/TitleAlignment.h"

#include <algorithm>
#include <stdexcept>

#include "similarity/SimilarityRatio.h"

// How the alignment realises EditDistance.
//
// EditDistance drops the common prefix and suffix and fills a table D over the remainders
// P (rows) and Q (columns). As shown in CachedScorer.cpp, D is the Levenshtein table with
// the match predicate M(i, j) = P[i] = Q[j] or (i, j >= 2, P[i] = Q[j-1], P[i-1] = Q[j]):
// D[L][S] is the cost of a cheapest path from (0, 0) to (L, S) whose diagonal steps cost
// 0 where M holds and 1 elsewhere, and whose vertical (deletion) and horizontal (insertion)
// steps cost 1. Any cheapest path therefore costs exactly the distance; it is found with
// linear memory by halving (Hirschberg): the cheapest cost through each cell of the middle
// row is the cost to it from the start plus the cost from it to the end, and the path goes
// through a cell where that sum is least. The predicate is read at the cells' own positions
// in P and Q, so the pieces are solved exactly as the whole table is.
//
// A diagonal step into (i, j) that costs nothing though P[i] != Q[j] is a cross: P[i] and
// P[i-1] stand as Q[j-1] and Q[j] in the other order. It is free because the step into
// (i-1, j-1) paid for the pair. That step is never a match (P[i-1] = Q[j-1] would make
// P[i] = Q[j]). When it is a replacement or another cross, the units form a swapped run:
// a replacement followed by k crosses is a run of k + 1 units on each side in which
// neighbours trade places, one edit. When it is a deletion or an insertion, the two steps
// are exchanged for a match and that deletion or insertion, at the same cost:
//   deletion of P[i-1], cross (i, j)  ->  match P[i-1] = Q[j], deletion of P[i];
//   insertion of Q[j-1], cross (i, j) ->  match P[i] = Q[j-1], insertion of Q[j].
// Done from the first step to the last, every cross then follows a replacement or a cross.

namespace quenfold {

namespace {

constexpr std::size_t kDefaultTableCellLimit = std::size_t{1} << 20;  // 4 MiB of table

// A step through the table to cell (i, j).
enum class Step : std::uint8_t { Match, Cross, Replace, Delete, Insert };

class Aligner {
public:
    // p and q are the folded remainders; rows run along p.
    Aligner(TitleView p, TitleView q, std::size_t tableCellLimit)
        : p_(p), q_(q), tableCellLimit_(std::max<std::size_t>(tableCellLimit, 1)) {}

    // Returns the steps of a cheapest path from (0, 0) to (|p|, |q|), every cross following
    // a replacement or a cross.
    std::vector<Step> Solve() {
        SolveBox(0, 0, p_.size(), q_.size());
        ExchangeCrossesAfterGaps();
        return std::move(steps_);
    }

private:
    // Cells are numbered as in EditDistance's table: P[i] is p_[i - 1].
    bool Crosses(std::size_t i, std::size_t j) const {
        return i >= 2 && j >= 2 && p_[i - 1] == q_[j - 2] && p_[i - 2] == q_[j - 1];
    }
    std::int32_t DiagonalCost(std::size_t i, std::size_t j) const {
        return (p_[i - 1] == q_[j - 1] || Crosses(i, j)) ? 0 : 1;
    }
    Step DiagonalStep(std::size_t i, std::size_t j) const {
        if (p_[i - 1] == q_[j - 1]) return Step::Match;
        return Crosses(i, j) ? Step::Cross : Step::Replace;
    }

    // Appends the steps of a cheapest path from (i0, j0) to (i1, j1).
    void SolveBox(std::size_t i0, std::size_t j0, std::size_t i1, std::size_t j1) {
        const std::size_t rows = i1 - i0;
        const std::size_t columns = j1 - j0;
        if (rows <= 1 || (rows + 1) * (columns + 1) <= tableCellLimit_) {
            SolveByTable(i0, j0, i1, j1);
            return;
        }
        const std::size_t mid = i0 + rows / 2;

        // forward[c]: cost from (i0, j0) to (mid, j0 + c).
        std::vector<std::int32_t> forward(columns + 1);
        for (std::size_t c = 0; c <= columns; ++c) forward[c] = static_cast<std::int32_t>(c);
        for (std::size_t i = i0 + 1; i <= mid; ++i) {
            std::int32_t diag = forward[0];
            forward[0] = static_cast<std::int32_t>(i - i0);
            for (std::size_t c = 1; c <= columns; ++c) {
                const std::int32_t up = forward[c];
                forward[c] = std::min({diag + DiagonalCost(i, j0 + c), up + 1, forward[c - 1] + 1});
                diag = up;
            }
        }
        // backward[c]: cost from (mid, j0 + c) to (i1, j1).
        std::vector<std::int32_t> backward(columns + 1);
        for (std::size_t c = 0; c <= columns; ++c) backward[c] = static_cast<std::int32_t>(columns - c);
        for (std::size_t i = i1; i-- > mid;) {
            std::int32_t diag = backward[columns];
            backward[columns] = static_cast<std::int32_t>(i1 - i);
            for (std::size_t c = columns; c-- > 0;) {
                const std::int32_t down = backward[c];
                backward[c] = std::min({diag + DiagonalCost(i + 1, j0 + c + 1), down + 1, backward[c + 1] + 1});
                diag = down;
            }
        }
        std::size_t best = 0;
        for (std::size_t c = 1; c <= columns; ++c) {
            if (forward[c] + backward[c] < forward[best] + backward[best]) best = c;
        }
        forward = {};
        backward = {};
        SolveBox(i0, j0, mid, j0 + best);
        SolveBox(mid, j0 + best, i1, j1);
    }

    // Appends the steps of a cheapest path from (i0, j0) to (i1, j1), from a whole table.
    void SolveByTable(std::size_t i0, std::size_t j0, std::size_t i1, std::size_t j1) {
        const std::size_t rows = i1 - i0;
        const std::size_t width = j1 - j0 + 1;
        std::vector<std::int32_t> table((rows + 1) * width);
        const auto at = [&](std::size_t r, std::size_t c) -> std::int32_t& { return table[r * width + c]; };
        for (std::size_t c = 0; c < width; ++c) at(0, c) = static_cast<std::int32_t>(c);
        for (std::size_t r = 1; r <= rows; ++r) {
            at(r, 0) = static_cast<std::int32_t>(r);
            for (std::size_t c = 1; c < width; ++c) {
                at(r, c) =
                    std::min({at(r - 1, c - 1) + DiagonalCost(i0 + r, j0 + c), at(r - 1, c) + 1, at(r, c - 1) + 1});
            }
        }
        const std::size_t first = steps_.size();
        std::size_t r = rows;
        std::size_t c = width - 1;
        while (r > 0 || c > 0) {
            if (r > 0 && c > 0 && at(r - 1, c - 1) + DiagonalCost(i0 + r, j0 + c) == at(r, c)) {
                steps_.push_back(DiagonalStep(i0 + r, j0 + c));
                --r;
                --c;
            } else if (r > 0 && at(r - 1, c) + 1 == at(r, c)) {
                steps_.push_back(Step::Delete);
                --r;
            } else {
                steps_.push_back(Step::Insert);
                --c;
            }
        }
        std::reverse(steps_.begin() + static_cast<std::ptrdiff_t>(first), steps_.end());
    }

    // Exchanges every deletion or insertion that a cross follows for a match and that
    // deletion or insertion (see the top of the file); the path keeps its cost.
    void ExchangeCrossesAfterGaps() {
        for (std::size_t k = 1; k < steps_.size(); ++k) {
            if (steps_[k] != Step::Cross) continue;
            if (steps_[k - 1] == Step::Delete || steps_[k - 1] == Step::Insert) {
                steps_[k] = steps_[k - 1];
                steps_[k - 1] = Step::Match;
            }
        }
    }

    TitleView p_;
    TitleView q_;
    std::size_t tableCellLimit_;
    std::vector<Step> steps_;
};

// Builds the spans of an alignment one stretch at a time.
class SpanBuilder {
public:
    void Add(EditKind kind, std::size_t keptLength, std::size_t laterLength) {
        const bool extends = !spans_.empty() && spans_.back().kind == kind && kind != EditKind::Swapped;
        if (extends) {
            spans_.back().keptLength += static_cast<std::uint32_t>(keptLength);
            spans_.back().laterLength += static_cast<std::uint32_t>(laterLength);
        } else if (keptLength != 0 || laterLength != 0) {
            spans_.push_back({kind, static_cast<std::uint32_t>(kept_), static_cast<std::uint32_t>(keptLength),
                              static_cast<std::uint32_t>(later_), static_cast<std::uint32_t>(laterLength)});
        }
        kept_ += keptLength;
        later_ += laterLength;
    }

    std::vector<AlignmentSpan> Take() { return std::move(spans_); }

private:
    std::vector<AlignmentSpan> spans_;
    std::size_t kept_ = 0;
    std::size_t later_ = 0;
};

}  // namespace

std::int32_t AlignmentCost(const std::vector<AlignmentSpan>& spans) {
    std::int32_t cost = 0;
    for (const AlignmentSpan& span : spans) {
        switch (span.kind) {
            case EditKind::Same: break;
            case EditKind::Changed:
            case EditKind::Deleted: cost += static_cast<std::int32_t>(span.keptLength); break;
            case EditKind::Inserted: cost += static_cast<std::int32_t>(span.laterLength); break;
            case EditKind::Swapped: cost += 1; break;
        }
    }
    return cost;
}

TitleAlignment AlignTitles(TitleView kept, TitleView later) { return AlignTitles(kept, later, kDefaultTableCellLimit); }

TitleAlignment AlignTitles(TitleView kept, TitleView later, std::size_t tableCellLimit) {
    const Title p = FoldAsciiCase(kept);
    const Title q = FoldAsciiCase(later);
    // The common prefix and suffix are dropped as EditDistance drops them, up to the whole
    // shorter title, so the table below is EditDistance's.
    const std::size_t shorter = std::min(p.size(), q.size());
    std::size_t prefix = 0;
    while (prefix < shorter && p[prefix] == q[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < shorter && p[p.size() - 1 - suffix] == q[q.size() - 1 - suffix]) ++suffix;
    const TitleView pMiddle = TitleView(p).substr(prefix, p.size() - prefix - suffix);
    const TitleView qMiddle = TitleView(q).substr(prefix, q.size() - prefix - suffix);

    const std::vector<Step> steps = Aligner(pMiddle, qMiddle, tableCellLimit).Solve();

    SpanBuilder builder;
    builder.Add(EditKind::Same, prefix, prefix);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        switch (steps[k]) {
            case Step::Match: builder.Add(EditKind::Same, 1, 1); break;
            case Step::Replace: {
                std::size_t run = 1;
                while (k + 1 < steps.size() && steps[k + 1] == Step::Cross) {
                    ++run;
                    ++k;
                }
                builder.Add(run == 1 ? EditKind::Changed : EditKind::Swapped, run, run);
                break;
            }
            case Step::Cross:
                // Every cross follows a replacement or a cross and is taken up with it.
                throw std::logic_error("AlignTitles: a cross that follows no replacement");
            case Step::Delete: builder.Add(EditKind::Deleted, 1, 0); break;
            case Step::Insert: builder.Add(EditKind::Inserted, 0, 1); break;
        }
    }
    builder.Add(EditKind::Same, suffix, suffix);

    TitleAlignment alignment;
    alignment.spans = builder.Take();
    alignment.distance = AlignmentCost(alignment.spans);
    return alignment;
}

}  // namespace quenfold
