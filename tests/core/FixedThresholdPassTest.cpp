/*
 * Checks RunFixedThresholdPass against DropNearDuplicates. On random lists, the titles the pass
 * keeps (looked up by index) must equal what DropNearDuplicates returns. With recordRemovals set,
 * every other title must carry a Removal naming an earlier kept title whose score reaches the
 * threshold. A second test checks the progress callback.
 */
#include <gtest/gtest.h>

#include <random>

#include "similarity/DropNearDuplicates.h"
#include "similarity/FixedThresholdPass.h"
#include "similarity/SimilarityRatio.h"

using namespace quenfold;

namespace {

// Titles are 0 to 6 units long and use only 'a', 'b' and 'c', so equal titles, near titles and
// empty titles turn up often.
TitleList RandomList(std::mt19937& rng, std::size_t count) {
    std::uniform_int_distribution<int> len(0, 6);
    std::uniform_int_distribution<int> unit(0, 2);
    TitleList titles(count);
    for (Title& t : titles) {
        t.resize(static_cast<std::size_t>(len(rng)));
        for (char16_t& c : t) c = static_cast<char16_t>(u'a' + unit(rng));
    }
    return titles;
}

TEST(FixedThresholdPass, KeepsWhatTheDefinitionKeepsAndExplainsEveryRemoval) {
    std::mt19937 rng(99);
    // A default-constructed Threshold runs alongside three set values.
    for (const Threshold threshold : {Threshold{1.0}, Threshold{50.0}, Threshold{80.0}, Threshold{}}) {
        for (int round = 0; round < 30; ++round) {
            const TitleList titles = RandomList(rng, 40);
            const TitleList expected = DropNearDuplicates(titles, threshold);
            PassOptions options;
            options.recordRemovals = true;
            const PassResult result = RunFixedThresholdPass(titles, threshold, options);

            TitleList kept;
            for (std::size_t index : result.kept) kept.push_back(titles[index]);
            ASSERT_EQ(kept, expected);
            // Kept and removed titles together account for the whole list.
            ASSERT_EQ(result.kept.size() + result.removals.size(), titles.size());
            for (std::size_t r = 0; r < result.removals.size(); ++r) {
                const Removal& removal = result.removals[r];
                if (r > 0) {
                    ASSERT_LT(result.removals[r - 1].removed, removal.removed);
                }
                ASSERT_LT(removal.keptBy, removal.removed);
                // binary_search relies on result.kept being in ascending order.
                ASSERT_TRUE(std::binary_search(result.kept.begin(), result.kept.end(), removal.keptBy));
                // The equality is exact: the score must be the case-ignoring ratio times 100,
                // computed the same way.
                ASSERT_EQ(removal.score, SimilarityRatio(titles[removal.keptBy], titles[removal.removed], true) * 100);
                ASSERT_TRUE(ReachesThreshold(removal.score, threshold));
            }
        }
    }
}

TEST(FixedThresholdPass, ReportsProgressUpToTheTotal) {
    const TitleList titles = {u"a", u"a", u"b", u"c"};
    std::vector<std::size_t> settled;
    PassOptions options;
    options.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 4u);
        settled.push_back(done);
    };
    // The second "a" scores 100 against the first and is removed. "b" and "c" share no unit with
    // any other title and stay.
    const PassResult result = RunFixedThresholdPass(titles, 80.0, options);
    EXPECT_EQ(result.kept, (std::vector<std::size_t>{0, 2, 3}));
    ASSERT_FALSE(settled.empty());
    EXPECT_TRUE(std::is_sorted(settled.begin(), settled.end()));
    EXPECT_EQ(settled.back(), 4u);
}

}  // namespace
