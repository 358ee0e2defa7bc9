#pragma once

// Random titles and lists for the differential tests and the fuzz target: small alphabets
// and many near pairs, so that every threshold keeps some titles and removes some. (The
// benchmarks' realistic headlines are in ListGenerator.h.) Each recipe gives the same titles
// for the same seed; they are not meant to be fixed across standard libraries.

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "similarity/Title.h"

namespace quenfold::lists {

// The kinds of code units random titles are drawn from.
enum class Alphabet { Two, Three, Four, AsciiWithCase, Cjk, Surrogates };

// Returns a random unit of the alphabet.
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

// Returns a title of `length` random units of the alphabet.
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
                if (!title.empty() && title[pos] >= u'a' && title[pos] <= u'z')
                    title[pos] = static_cast<char16_t>(title[pos] - 0x20);
                break;
        }
    }
    return title;
}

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

// Returns a list of short titles (up to 14 units) over a, b, c, d, A, B and four Chinese
// characters, a third of them an earlier title with one unit replaced.
inline TitleList SmallAlphabetList(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const std::u16string alphabet = u"abcdAB北京欢迎";
    std::uniform_int_distribution<std::size_t> unit(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    TitleList titles;
    while (titles.size() < count) {
        if (!titles.empty() && rng() % 3 == 0) {
            Title near = titles[rng() % titles.size()];
            if (!near.empty()) near[rng() % near.size()] = alphabet[unit(rng)];
            titles.push_back(near);
            continue;
        }
        Title title(static_cast<std::size_t>(length(rng)), u'a');
        for (char16_t& c : title) c = alphabet[unit(rng)];
        titles.push_back(title);
    }
    return titles;
}

// Appends to a title the units of one character, drawn from two random bytes.
using UnitSource = std::function<void(Title&, std::uint8_t, std::uint8_t)>;

// Returns a title of characters from `units`: mostly 0 to 30 units, now and then up to 300.
inline Title RandomTitle(std::mt19937_64& rng, const UnitSource& units) {
    const std::size_t length = rng() % 32 == 0 ? 31 + rng() % 270 : rng() % 31;
    Title title;
    while (title.size() < length) {
        const auto first = static_cast<std::uint8_t>(rng());
        units(title, first, static_cast<std::uint8_t>(rng()));
    }
    return title;
}

// Returns a near copy of the title: 1 to 3 substitutions, insertions, deletions, adjacent
// swaps or case changes (of ASCII units), with characters from `units`.
inline Title Edited(Title title, std::mt19937_64& rng, const UnitSource& units) {
    for (std::size_t edits = 1 + rng() % 3; edits > 0; --edits) {
        Title unit;
        const auto first = static_cast<std::uint8_t>(rng());
        units(unit, first, static_cast<std::uint8_t>(rng()));
        const std::size_t at = title.empty() ? 0 : rng() % title.size();
        switch (rng() % 5) {
            case 0:
                if (!title.empty()) title.replace(at, 1, unit);
                break;
            case 1: title.insert(at, unit); break;
            case 2:
                if (!title.empty()) title.erase(at, 1);
                break;
            case 3:
                if (at + 1 < title.size()) std::swap(title[at], title[at + 1]);
                break;
            default:
                if (!title.empty() && title[at] < 0x80) title[at] = static_cast<char16_t>(title[at] ^ 0x20);
                break;
        }
    }
    return title;
}

// Grows the list to `count` titles from the seed: a tenth copies of earlier titles, three
// tenths new titles, the rest near copies of earlier ones.
inline void GrowList(TitleList& titles, std::size_t count, std::uint64_t seed, const UnitSource& units) {
    std::mt19937_64 rng(seed);
    if (titles.empty()) titles.push_back(RandomTitle(rng, units));
    while (titles.size() < count) {
        const Title& earlier = titles[rng() % titles.size()];
        switch (rng() % 10) {
            case 0: titles.push_back(earlier); break;
            case 1:
            case 2:
            case 3: titles.push_back(RandomTitle(rng, units)); break;
            default: titles.push_back(Edited(earlier, rng, units)); break;
        }
    }
}

}  // namespace quenfold::lists
