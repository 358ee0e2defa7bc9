#pragma once

#include <cstdlib>
#include <random>
#include <string>

#include "similarity/Title.h"

namespace quenfold::testing {

// Multiplies the random case counts: QUENFOLD_TEST_SCALE (default 1, e.g. 0.25 under the
// sanitizers). Never lets a count fall below `minimum`.
inline std::size_t Scaled(std::size_t count, std::size_t minimum = 50) {
    double scale = 1.0;
    if (const char* text = std::getenv("QUENFOLD_TEST_SCALE")) scale = std::atof(text);
    const auto scaled = static_cast<std::size_t>(static_cast<double>(count) * scale);
    return scaled < minimum ? minimum : scaled;
}

// The kinds of code units random titles are drawn from.
enum class Alphabet { Two, Three, Four, AsciiWithCase, Cjk, Surrogates };

inline char16_t RandomUnit(std::mt19937_64& rng, Alphabet alphabet) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    switch (alphabet) {
        case Alphabet::Two: return static_cast<char16_t>(u'a' + pick(2));
        case Alphabet::Three: return static_cast<char16_t>(u'a' + pick(3));
        case Alphabet::Four: return static_cast<char16_t>(u'a' + pick(4));
        case Alphabet::AsciiWithCase: {
            const char16_t letters[] = u"aAbBcCdDxXyY Z1.";
            return letters[pick(16)];
        }
        case Alphabet::Cjk: return static_cast<char16_t>(0x4E00 + pick(24));
        case Alphabet::Surrogates: {
            // A few high and low halves, so that pairs share halves of different characters.
            const char16_t units[] = {0xD83D, 0xD842, 0xDE00, 0xDE03, 0xDFB7, u'x'};
            return units[pick(6)];
        }
    }
    return u'a';
}

inline Title RandomTitle(std::mt19937_64& rng, Alphabet alphabet, std::size_t length) {
    Title title(length, u'a');
    for (char16_t& unit : title) unit = RandomUnit(rng, alphabet);
    return title;
}

// Returns the title after `edits` random substitutions, insertions, deletions, adjacent swaps
// or case changes, so that pairs near each other (and swap chains) are common.
inline Title Mutate(std::mt19937_64& rng, Title title, Alphabet alphabet, int edits) {
    for (int e = 0; e < edits; ++e) {
        const std::size_t pos = title.empty() ? 0 : rng() % title.size();
        switch (rng() % 5) {
            case 0:
                if (!title.empty()) title[pos] = RandomUnit(rng, alphabet);
                break;
            case 1: title.insert(title.begin() + static_cast<std::ptrdiff_t>(pos), RandomUnit(rng, alphabet)); break;
            case 2:
                if (!title.empty()) title.erase(pos, 1);
                break;
            case 3:
                if (pos + 1 < title.size()) std::swap(title[pos], title[pos + 1]);
                break;
            default:
                if (!title.empty() && title[pos] >= u'a' && title[pos] <= u'z') title[pos] = static_cast<char16_t>(title[pos] - 0x20);
                break;
        }
    }
    return title;
}

}  // namespace quenfold::testing
