/*
 * Generates benchmark lists of headlines that are the same for a given recipe on every machine:
 * one splitmix64 stream drives every choice. A vocabulary of Chinese or English pseudo-words is
 * drawn first, then each title is either fresh, built from skewed picks of that vocabulary, or a
 * near-duplicate of a random earlier title. Because the vocabulary and the titles share the
 * stream, changing the vocabulary's size or any draw order changes every title after it.
 */
#include "ListGenerator.h"

#include <cmath>
#include <string>
#include <vector>

namespace quenfold::bench {

namespace {

// splitmix64: a small generator with a fixed output on every platform (the standard
// distributions are not fixed across library implementations).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns a number in [0, n).
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // Returns a number in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // Returns an index in [0, n) with a Zipf-like skew: low indices are far more frequent.
    std::size_t Skewed(std::size_t n) {
        // n raised to a uniform power in [0, 1) lies in [1, n), so the result runs from 0 to below
        // n-1. With n = 3500, a draw of 0.5 gives 59.16, which becomes 58: half of all picks land
        // on the 58 lowest indices.
        return static_cast<std::size_t>(std::pow(static_cast<double>(n), Unit())) - 1;
    }

private:
    std::uint64_t state_;
};

// The 3,500 most common characters are not a contiguous block of Unicode; a spread of the
// unified ideographs with a skewed pick gives the same effect: a few units very common,
// most rare.
char16_t ChineseUnit(Random& random) {
    // Skewed(3500) is at most 3498, and 3498 * 5 = 17490 stays under 20900. So the modulo never
    // wraps, and picks 0 and 1 give U+4E00 and U+4E05.
    return static_cast<char16_t>(0x4E00 + (random.Skewed(3500) * 5) % 20900);
}

struct Vocabulary {
    std::vector<Title> words;
};

Vocabulary ChineseWords(Random& random) {
    Vocabulary vocabulary;
    for (int w = 0; w < 20000; ++w) {
        Title word;
        // Each Chinese word is 1 to 4 units long.
        const std::size_t length = 1 + random.Below(4);
        for (std::size_t k = 0; k < length; ++k) word.push_back(ChineseUnit(random));
        vocabulary.words.push_back(word);
    }
    return vocabulary;
}

Vocabulary EnglishWords(Random& random) {
    Vocabulary vocabulary;
    const char16_t vowels[] = u"aeiou";
    const char16_t consonants[] = u"bcdfghjklmnprstvwy";
    for (int w = 0; w < 8000; ++w) {
        Title word;
        // Each English syllable is a consonant and a vowel with an optional closing consonant.
        // Below(18) and Below(5) index only the letters, never the literals' closing null.
        const std::size_t syllables = 1 + random.Below(3);
        for (std::size_t s = 0; s < syllables; ++s) {
            word.push_back(consonants[random.Below(18)]);
            word.push_back(vowels[random.Below(5)]);
            if (random.Below(2) == 0) word.push_back(consonants[random.Below(18)]);
        }
        vocabulary.words.push_back(word);
    }
    return vocabulary;
}

std::size_t ChineseLength(Random& random) {
    // 85% of Chinese titles are 10-40 units, 12% are 41-80 and 3% are 81-120.
    const double r = random.Unit();
    if (r < 0.85) return 10 + random.Below(31);
    if (r < 0.97) return 41 + random.Below(40);
    return 81 + random.Below(40);
}

Title FreshTitle(Random& random, const Vocabulary& vocabulary, ListLanguage language) {
    Title title;
    if (language == ListLanguage::Chinese) {
        const std::size_t length = ChineseLength(random);
        while (title.size() < length) {
            const double r = random.Unit();
            if (r < 0.04) {
                title += u"，";
            } else if (r < 0.07) {
                title += std::u16string(1, static_cast<char16_t>(u'0' + random.Below(10))) + u"月";
            } else if (r < 0.09) {
                title += u"iPhone";
            } else {
                title += vocabulary.words[random.Skewed(vocabulary.words.size())];
            }
        }
        // The loop can overshoot the drawn length by a whole word or "iPhone". Cutting back to the
        // length may split that last piece.
        title.resize(length);
    } else {
        // English titles are not cut back, so they can pass 100 units by up to one word.
        const std::size_t length = 20 + random.Below(81);
        while (title.size() < length) {
            Title word = vocabulary.words[random.Skewed(vocabulary.words.size())];
            // Every vocabulary word starts with a lowercase consonant, so subtracting 0x20 makes
            // it uppercase; about one word in three is capitalized.
            if (random.Below(3) == 0) word[0] = static_cast<char16_t>(word[0] - 0x20);
            if (!title.empty()) title += u' ';
            title += word;
        }
    }
    return title;
}

// The earlier title arrives by value, so the edits never touch the title in the list.
Title NearDuplicate(Random& random, Title title, ListLanguage language) {
    const auto randomUnit = [&]() -> char16_t {
        if (language == ListLanguage::Chinese) return ChineseUnit(random);
        return static_cast<char16_t>(u'a' + random.Below(26));
    };
    const std::size_t edits = 1 + random.Below(4);
    for (std::size_t e = 0; e < edits; ++e) {
        // An empty title gets position 0, where only an insertion or a suffix changes it.
        const std::size_t pos = title.empty() ? 0 : random.Below(title.size());
        switch (random.Below(6)) {
            case 0:
                if (!title.empty()) title[pos] = randomUnit();
                break;
            case 1: title.insert(title.begin() + static_cast<std::ptrdiff_t>(pos), randomUnit()); break;
            case 2:
                if (!title.empty()) title.erase(pos, 1);
                break;
            case 3:
                if (pos + 1 < title.size()) std::swap(title[pos], title[pos + 1]);
                break;
            case 4: {
                // A case change on the first letter found from pos on, if any.
                for (std::size_t k = pos; k < title.size(); ++k) {
                    const char16_t unit = title[k];
                    if (unit >= u'a' && unit <= u'z') {
                        title[k] = static_cast<char16_t>(unit - 0x20);
                        break;
                    }
                    if (unit >= u'A' && unit <= u'Z') {
                        title[k] = static_cast<char16_t>(unit + 0x20);
                        break;
                    }
                }
                break;
            }
            default: {
                static const char16_t* const suffixes[] = {u"_新浪网", u" - 人民网", u"|凤凰网", u"（图）", u" - Reuters"};
                title += suffixes[random.Below(5)];
                // Edits made before the suffix stay, but none follow it.
                e = edits;  // a source suffix comes alone
                break;
            }
        }
    }
    return title;
}

}  // namespace

TitleList GenerateTitleList(const ListRecipe& recipe) {
    // The seed is scrambled before use, so neighbouring seeds give unrelated streams and seed 0
    // still starts the generator at 17.
    Random random(recipe.seed * 0x2545F4914F6CDD1Dull + 17);
    const Vocabulary vocabulary =
        recipe.language == ListLanguage::Chinese ? ChineseWords(random) : EnglishWords(random);
    TitleList titles;
    titles.reserve(recipe.count);
    while (titles.size() < recipe.count) {
        // The first title is always fresh. After that, a share of 0.3 makes about 30%
        // near-duplicates. Their source is picked uniformly among all earlier titles,
        // near-duplicates included, so chains of edits can form.
        if (!titles.empty() && random.Unit() < recipe.nearDuplicateShare) {
            const Title& original = titles[random.Below(titles.size())];
            titles.push_back(NearDuplicate(random, original, recipe.language));
        } else {
            titles.push_back(FreshTitle(random, vocabulary, recipe.language));
        }
    }
    return titles;
}

}  // namespace quenfold::bench
