#pragma once

#include <random>

#include "RandomTitles.h"

namespace quenfold::testing {

// Returns a list in which about half the titles are mutations of earlier ones (1 to 4 edits,
// now and then a whole run appended), so that every threshold removes some and keeps some.
inline TitleList GeneratedList(std::mt19937_64& rng, Alphabet alphabet, std::size_t count, std::size_t maxLength) {
    TitleList titles;
    titles.reserve(count);
    while (titles.size() < count) {
        if (!titles.empty() && rng() % 2 == 0) {
            Title title = Mutate(rng, titles[rng() % titles.size()], alphabet, 1 + static_cast<int>(rng() % 4));
            if (rng() % 8 == 0) title += RandomTitle(rng, alphabet, 1 + rng() % 8);
            titles.push_back(std::move(title));
        } else {
            titles.push_back(RandomTitle(rng, alphabet, rng() % (maxLength + 1)));
        }
    }
    return titles;
}

}  // namespace quenfold::testing
