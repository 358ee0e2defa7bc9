#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "similarity/ArchiveMatches.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/Threshold.h"
#include "similarity/Title.h"

namespace quenfold {

// The outcome of a pass over an input list against an archive: the archive titles count as
// kept titles before the first input title, and are never removed.
struct ArchivePassResult {
    std::vector<std::size_t> kept;  // indices of the kept input titles, ascending
    // Input titles removed by an archive title: each by the first one in archive order that
    // reaches it, ordered by input index. Always filled.
    std::vector<ArchiveMatch> byArchive;
    // Input titles removed by a kept input title (indices into the input), when recorded:
    // ordered by `removed`.
    std::vector<Removal> byInput;
    std::uint64_t comparisons = 0;  // as in PassResult
};

// Returns the pass over `input` at a fixed threshold after the archive titles: an input title
// is removed when its score with an archive title, or with an earlier kept input title,
// reaches the threshold. Found in two steps, which together give exactly the single pass
// over the archive followed by the input: the input titles an archive title reaches
// (FindArchiveMatches), then the fixed-threshold pass over the other input titles (a title
// an archive title removed takes no turn and removes nothing). `options` as for
// RunFixedThresholdPass; progress counts the archive titles and then the input titles.
ArchivePassResult RunPassAgainstArchive(const TitleList& archive, const TitleList& input, Threshold threshold,
                                        const PassOptions& options = {});

// The same pass, literally as defined: the removal pass on the archive titles followed by the
// input titles, scoring every pair with SimilarityRatio, where an archive title is never
// removed. The reference RunPassAgainstArchive is proven equal to (comparisons stays 0).
ArchivePassResult ReferencePassAgainstArchive(const TitleList& archive, const TitleList& input,
                                              const Threshold& threshold);

}  // namespace quenfold
