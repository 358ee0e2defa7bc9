#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "similarity/PatternTable.h"
#include "similarity/VectorUnits.h"

namespace quenfold {

// One comparison for the lane kernels: the later title's remainder (n units from `text`)
// against the kept title's remainder (m units from `offset`), with its limit.
struct LaneJob {
    const char16_t* text;
    std::int32_t n;        // at least 1
    std::int32_t m;        // 1 to 128
    std::uint32_t offset;  // where the kept remainder starts in the kept title
    std::int32_t kmax;     // at least 1
    std::int32_t* result;  // receives the distance when at most kmax, otherwise a value above
};

// One comparison of a whole later title against the whole kept title, for kept titles of
// more than 128 units.
struct WholeJob {
    const char16_t* text;
    std::int32_t n;        // at least 1
    std::int32_t kmax;     // at least 1
    std::int32_t* result;  // receives the distance when at most kmax, otherwise a value above
};

// Runs the jobs side by side, one per vector lane, each lane taking the next job as soon as
// its own ends. `units` must be available on this processor (not None); `table` must be
// dense and its title at most 128 units long.
void RunLaneJobs(VectorUnits units, const PatternTable& table, std::span<const LaneJob> jobs);

// Runs the jobs side by side in the same way, each lane following only the 64-row band of
// its limit (CachedScorer's one-word diagonal kernel), and leaving as soon as the band holds
// no cell within the limit. Same preconditions as RunLaneJobs, and: the table has two words,
// each job's limit is at most 61 and at least the difference of its lengths.
void RunDiagonalLaneJobs(VectorUnits units, const PatternTable& table, std::span<const LaneJob> jobs);

// Runs the whole-title jobs side by side in the same way, computing every block of every
// column. `table` must be dense; `keptLength` is its title's length (above 128). Grows
// `scratch` to what the lanes need.
void RunWholeLaneJobs(VectorUnits units, const PatternTable& table, std::size_t keptLength,
                      std::span<const WholeJob> jobs, std::vector<std::uint64_t>& scratch);

// Runs the whole-title jobs side by side, each lane computing only the band of blocks that
// can still hold a cell within its limit, as CachedScorer's banded kernel does. Same
// preconditions as RunWholeLaneJobs. Returns about how many block-columns the lanes computed.
std::uint64_t RunBandLaneJobs(VectorUnits units, const PatternTable& table, std::size_t keptLength,
                              std::span<const WholeJob> jobs, std::vector<std::uint64_t>& scratch);

}  // namespace quenfold
