#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "similarity/DistanceLimit.h"
#include "similarity/FoldedTitles.h"
#include "similarity/LengthScan.h"
#include "similarity/SimilarityRatio.h"
#include "similarity/VectorUnits.h"
#include "similarity/WorkTeam.h"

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

// A walk visits every later title within the limit, on titles that mix units below 0x80 with
// others: a title's variants trade Latin letters for Chinese ones, gain or lose either, up to
// and past the limit, so that pairs sit at the bound the numbers of units below 0x80 give,
// in every band, on both sides.
TEST(LengthScan, WalkVisitsEveryLaterTitleWithinTheLimitWhateverItsScriptMix) {
    std::mt19937 rng(23);
    const char16_t units[] = {u'a', u'b', u'c', u'd', u' ', u'1', u'\u4e2d', u'\u6587', u'\u5b57', u'\u00e9'};
    const auto anyUnit = [&](bool latin) { return units[latin ? rng() % 6 : 6 + rng() % 4]; };
    TitleList titles;
    for (int base = 0; base < 60; ++base) {
        // Numbers of units below 0x80 near the edges of the scan's bands, and anywhere.
        const std::size_t latin = rng() % 2 == 0 ? 16 * (rng() % 4) + rng() % 2 + 15 : rng() % 40;
        Title title;
        for (std::size_t k = 0; k < latin; ++k) title += anyUnit(true);
        for (std::size_t k = rng() % 30; k > 0; --k) title += anyUnit(false);
        std::shuffle(title.begin(), title.end(), rng);
        titles.push_back(title);
        for (int variant = 0; variant < 6; ++variant) {
            Title changed = title;
            for (int edits = static_cast<int>(rng() % 12); edits > 0 && !changed.empty(); --edits) {
                const std::size_t at = rng() % changed.size();
                switch (rng() % 3) {
                    case 0: changed[at] = anyUnit(changed[at] >= 0x80); break;  // the other script
                    case 1:
                        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), anyUnit(rng() % 2 == 0));
                        break;
                    default: changed.erase(at, 1); break;
                }
            }
            titles.push_back(changed);
        }
    }
    std::shuffle(titles.begin(), titles.end(), rng);
    WorkTeam team(1);
    const FoldedTitles folded(titles, team);
    const std::size_t n = folded.size();
    std::vector<std::int32_t> distance(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = i + 1; k < n; ++k) distance[i * n + k] = EditDistance(folded[i], folded[k]);
    }
    for (const double threshold : {50.0, 70.0, 80.0, 90.0}) {
        const DistanceLimitTable limits(Threshold{threshold}, folded.Lengths());
        const LengthScan scan(folded, limits, team);
        LengthScan::Cursor cursor;
        for (std::size_t i = 0; i < folded.size(); ++i) {
            std::vector<char> visited(folded.size(), 0);
            scan.Walk(i, folded.Length(i), scan.CountsOf(folded[i]), cursor,
                      [&](std::uint32_t k, std::int32_t) { visited[k] = 1; });
            for (std::size_t k = i + 1; k < folded.size(); ++k) {
                const std::int32_t kmax = limits(std::max(folded.Length(i), folded.Length(k)));
                if (distance[i * n + k] <= kmax) {
                    ASSERT_TRUE(visited[k]) << "threshold " << threshold << ", titles " << i << " and " << k;
                }
            }
        }
    }
}

}  // namespace
