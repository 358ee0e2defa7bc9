#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "similarity/LengthScan.h"
#include "similarity/VectorUnits.h"

using namespace quenfold;

namespace {

// Every vector path of the scan's count test passes exactly the places whose sum of
// absolute differences is within the budget: rows near the query (sums at, just under and
// just over the budget), saturated counts, and runs of every length up to a chunk, so that
// each path's tail and each place within a step is met.
TEST(LengthScan, EveryVectorPathPassesExactlyThePlacesWithinTheBudget) {
    std::mt19937 rng(11);
    for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 63u, 300u, 512u}) {
        for (int round = 0; round < 20; ++round) {
            UnitCounts query{};
            for (auto& c : query.counts) c = static_cast<std::uint8_t>(round % 4 == 0 ? 255 - rng() % 3 : rng() % 12);
            std::vector<UnitCounts> rows(count);
            for (UnitCounts& row : rows) {
                row = query;
                // A few classes moved away from the query, some far (to the cap or to 0).
                for (int moved = static_cast<int>(rng() % 8); moved > 0; --moved) {
                    std::uint8_t& c = row.counts[rng() % 32];
                    c = rng() % 5 == 0
                            ? static_cast<std::uint8_t>(rng() % 2 * 255)
                            : static_cast<std::uint8_t>(std::clamp<int>(c + static_cast<int>(rng() % 7) - 3, 0, 255));
                }
            }
            const int budget = static_cast<int>(rng() % 12);
            std::vector<std::uint16_t> expected;
            for (std::size_t p = 0; p < count; ++p) {
                int sum = 0;
                for (std::size_t c = 0; c < 32; ++c) sum += std::abs(query.counts[c] - rows[p].counts[c]);
                if (sum <= budget) expected.push_back(static_cast<std::uint16_t>(p));
            }
            for (const VectorUnits units : {VectorUnits::None, VectorUnits::Avx2, VectorUnits::Avx512}) {
                std::vector<std::uint16_t> passed(count + 1);
                const std::size_t survivors =
                    LengthScan::Survivors(units, rows.data(), count, query, budget, passed.data());
                passed.resize(survivors);
                ASSERT_EQ(passed, expected) << "units " << static_cast<int>(units) << ", count " << count;
            }
        }
    }
}

}  // namespace
