/*
 * Builds reproducible lists of titles for benchmarks. One seeded Random makes every choice. It
 * first draws the vocabularies that the recipe's language needs, then makes each title either
 * fresh from those word lists or as a near-duplicate of an earlier title. Words are picked with a
 * skewed index, so a few words recur often. Because all draws come from the one generator in a
 * fixed order, the same recipe gives the same list, and any added or reordered draw changes every
 * title after it. SetListKind and ListKindName map between short kind names and the recipe's
 * language and length flag through one table.
 */
#include "support/ListGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quenfold::lists {

namespace {

// splitmix64: a small generator with a fixed output on every platform (the standard
// distributions are not fixed across library implementations).
class Random {
public:
    // The seed is stored as is; GenerateTitleList mixes the recipe's seed first, so seed 0 starts
    // from state 17 rather than 0.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // The state moves by the same step on every call before it is mixed, so each output
        // depends only on the seed and on how many calls came before it.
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
    std::size_t Skewed(std::size_t n) { return static_cast<std::size_t>(std::pow(static_cast<double>(n), Unit())) - 1; }

private:
    std::uint64_t state_;
};

// The 3,500 most common characters are not a contiguous block of Unicode; a spread of the
// unified ideographs with a skewed pick gives the same effect: a few units very common,
// most rare.
char16_t ChineseUnit(Random& random) { return static_cast<char16_t>(0x4E00 + (random.Skewed(3500) * 5) % 20900); }

struct Vocabulary {
    // These are read through Random::Skewed, so words near the front come up far more often than
    // words near the back.
    std::vector<Title> words;
};

Vocabulary ChineseWords(Random& random) {
    Vocabulary vocabulary;
    // The list holds 20,000 words of 1 to 4 units each, and the number of draws is fixed.
    for (int w = 0; w < 20000; ++w) {
        Title word;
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
        // A word has one to three syllables, each a consonant, a vowel and, half the time, another
        // consonant, so words run from 2 to 9 letters.
        const std::size_t syllables = 1 + random.Below(3);
        for (std::size_t s = 0; s < syllables; ++s) {
            // Below(18) and Below(5) index only the letters, never the literal's terminating zero.
            word.push_back(consonants[random.Below(18)]);
            word.push_back(vowels[random.Below(5)]);
            if (random.Below(2) == 0) word.push_back(consonants[random.Below(18)]);
        }
        vocabulary.words.push_back(word);
    }
    return vocabulary;
}

std::size_t ChineseLength(Random& random) {
    const double r = random.Unit();
    // 85% of headlines get 10 to 40 units, 12% get 41 to 80 and 3% get 81 to 120. Below(31) gives
    // 0 to 30, so 10 plus it spans 10 to 40.
    if (r < 0.85) return 10 + random.Below(31);
    if (r < 0.97) return 41 + random.Below(40);
    return 81 + random.Below(40);
}

// A headline of words, `length` units long at least.
Title EnglishText(Random& random, const Vocabulary& vocabulary, std::size_t length) {
    Title title;
    // Whole words are added until the length is reached, so the text can run past it by up to one
    // word. Only long titles are cut back to size, in FreshTitle.
    while (title.size() < length) {
        Title word = vocabulary.words[random.Skewed(vocabulary.words.size())];
        // Every word starts with a lowercase consonant, so subtracting 0x20 makes it uppercase;
        // about one word in three is capitalised.
        if (random.Below(3) == 0) word[0] = static_cast<char16_t>(word[0] - 0x20);
        if (!title.empty()) title += u' ';
        title += word;
    }
    return title;
}

// Chinese text of exactly `length` units: words, now and then a comma, a month or a
// product's name.
Title ChineseText(Random& random, const Vocabulary& vocabulary, std::size_t length) {
    Title title;
    while (title.size() < length) {
        const double r = random.Unit();
        // r splits the pieces: 4% a full-width comma, 3% a digit followed by 月 (two units), 2%
        // iPhone, and the rest a Chinese word.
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
    // The last piece may run past the length; resize cuts it, so the text can end in the middle of
    // a word or of iPhone.
    title.resize(length);
    return title;
}

// Chinese text of about `length` units with English words in it, as in tech and business
// headlines.
Title MixedText(Random& random, const Vocabulary& chinese, const Vocabulary& english, std::size_t length) {
    Title title;
    while (title.size() < length) {
        // About one piece in four is an English word. Half of these are capitalised and half are
        // followed by a space, so English words often run straight into the Chinese text.
        if (random.Below(4) == 0) {
            Title word = english.words[random.Skewed(english.words.size())];
            if (random.Below(2) == 0) word[0] = static_cast<char16_t>(word[0] - 0x20);
            title += word;
            if (random.Below(2) == 0) title += u' ';
        } else {
            title += chinese.words[random.Skewed(chinese.words.size())];
        }
    }
    // The text is not cut here. Short mixed titles can end past `length`, and long ones are
    // resized by FreshTitle.
    return title;
}

Title FourLetterText(Random& random, std::size_t length) {
    // The fill value only sets the size; the loop overwrites every unit.
    Title title(length, u'a');
    for (char16_t& unit : title) unit = u"acgt"[random.Below(4)];
    return title;
}

struct Vocabularies {
    Vocabulary chinese;
    Vocabulary english;
};

Title FreshTitle(Random& random, const Vocabularies& vocabularies, const ListRecipe& recipe) {
    if (recipe.longTitles) {
        // Below(2501) gives 0 to 2500, so long titles have 500 to 3000 units; a draw of 1200, for
        // example, gives 1700.
        const std::size_t length = 500 + random.Below(2501);
        switch (recipe.language) {
            case ListLanguage::English: {
                Title text = EnglishText(random, vocabularies.english, length);
                // EnglishText stops only after a whole word, so the text is cut to the exact
                // length.
                text.resize(length);
                return text;
            }
            case ListLanguage::FourLetters: return FourLetterText(random, length);
            case ListLanguage::Mixed: {
                Title text = MixedText(random, vocabularies.chinese, vocabularies.english, length);
                text.resize(length);
                return text;
            }
            // This leaves the switch for the Chinese return below, which already gives the exact
            // length.
            case ListLanguage::Chinese: break;
        }
        return ChineseText(random, vocabularies.chinese, length);
    }
    switch (recipe.language) {
        case ListLanguage::Chinese: return ChineseText(random, vocabularies.chinese, ChineseLength(random));
        case ListLanguage::English: return EnglishText(random, vocabularies.english, 20 + random.Below(81));
        case ListLanguage::FourLetters: return FourLetterText(random, 20 + random.Below(81));
        case ListLanguage::Mixed: break;
    }
    // A mixed headline list is drawn per title: a third Chinese, a third English and a third
    // Chinese with English words.
    const std::size_t kind = random.Below(3);
    if (kind == 0) return ChineseText(random, vocabularies.chinese, ChineseLength(random));
    if (kind == 1) return EnglishText(random, vocabularies.english, 20 + random.Below(81));
    return MixedText(random, vocabularies.chinese, vocabularies.english, ChineseLength(random));
}

// The function works on its own copy of the title, so the earlier title in the list stays as it
// was.
Title NearDuplicate(Random& random, Title title, const ListRecipe& recipe) {
    const ListLanguage language = recipe.language;
    // This picks a unit that fits the title's language. For mixed titles it looks at the unit at
    // the edit position: Chinese text gets a Chinese unit, while Latin text or an empty title gets
    // a lowercase letter.
    const auto randomUnit = [&](std::size_t pos) -> char16_t {
        switch (language) {
            case ListLanguage::Chinese: return ChineseUnit(random);
            case ListLanguage::English: break;
            case ListLanguage::FourLetters: return u"acgt"[random.Below(4)];
            case ListLanguage::Mixed:
                // A unit of the kind found where the edit is made.
                if (pos < title.size() && title[pos] >= 0x80) return ChineseUnit(random);
                break;
        }
        return static_cast<char16_t>(u'a' + random.Below(26));
    };
    // Headlines get 1 to 4 edits, and long titles get that many per 100 units. A 2,500-unit title
    // drawing 1 gets 2 × 25 = 50 edits.
    const std::size_t edits =
        (1 + random.Below(4)) * (recipe.longTitles ? std::max<std::size_t>(1, title.size() / 100) : 1);
    for (std::size_t e = 0; e < edits; ++e) {
        // pos always falls inside a non-empty title, so an insertion lands before an existing
        // unit. On an empty title, only an insertion or a suffix changes anything.
        const std::size_t pos = title.empty() ? 0 : random.Below(title.size());
        switch (random.Below(6)) {
            case 0:
                if (!title.empty()) title[pos] = randomUnit(pos);
                break;
            case 1: title.insert(title.begin() + static_cast<std::ptrdiff_t>(pos), randomUnit(pos)); break;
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
                // Four-letter titles never get a suffix; the sixth case becomes another
                // substitution, so they keep to a, c, g and t.
                if (language == ListLanguage::FourLetters) {
                    if (!title.empty()) title[pos] = randomUnit(pos);
                    break;
                }
                static const char16_t* const suffixes[] = {u"_新浪网", u" - 人民网", u"|凤凰网", u"（图）",
                                                           u" - Reuters"};
                title += suffixes[random.Below(5)];
                // After ++e, e exceeds edits and the loop ends. The edits made before the suffix
                // stay; only later ones are skipped.
                if (!recipe.longTitles) e = edits;  // on a headline a source suffix comes alone
                break;
            }
        }
    }
    return title;
}

}  // namespace

TitleList GenerateTitleList(const ListRecipe& recipe) {
    Random random(recipe.seed * 0x2545F4914F6CDD1Dull + 17);
    // The vocabularies a list needs, drawn in a fixed order, so that the Chinese and English
    // lists stay what they were before the other kinds were added.
    Vocabularies vocabularies;
    // Only the needed vocabularies are drawn, Chinese before English. Each draw uses a fixed
    // number of values from random, so this order decides every title that follows.
    if (recipe.language == ListLanguage::Chinese || recipe.language == ListLanguage::Mixed) {
        vocabularies.chinese = ChineseWords(random);
    }
    if (recipe.language == ListLanguage::English || recipe.language == ListLanguage::Mixed) {
        vocabularies.english = EnglishWords(random);
    }
    TitleList titles;
    titles.reserve(recipe.count);
    while (titles.size() < recipe.count) {
        // The first title is always fresh. After that, each title is a near-duplicate with
        // probability nearDuplicateShare, made from any earlier title, including earlier
        // near-duplicates.
        if (!titles.empty() && random.Unit() < recipe.nearDuplicateShare) {
            // original refers into titles. NearDuplicate receives a copy before push_back runs,
            // and the capacity reserved above means push_back does not reallocate while size is
            // below count.
            const Title& original = titles[random.Below(titles.size())];
            titles.push_back(NearDuplicate(random, original, recipe));
        } else {
            titles.push_back(FreshTitle(random, vocabularies, recipe));
        }
    }
    return titles;
}

namespace {

struct KindName {
    std::string_view name;
    ListLanguage language;
    bool longTitles;
};

// Each of the eight language and length pairs appears once, so ListKindName returns the name that
// SetListKind maps back to the same pair.
constexpr KindName kKindNames[] = {
    {"zh", ListLanguage::Chinese, false},      {"en", ListLanguage::English, false},
    {"mixed", ListLanguage::Mixed, false},     {"four", ListLanguage::FourLetters, false},
    {"long-zh", ListLanguage::Chinese, true},  {"long-en", ListLanguage::English, true},
    {"long-mixed", ListLanguage::Mixed, true}, {"long-four", ListLanguage::FourLetters, true},
};

}  // namespace

bool SetListKind(std::string_view name, ListRecipe& recipe) {
    for (const KindName& kind : kKindNames) {
        // Matching is exact and case-sensitive. Only language and longTitles change; count, seed
        // and nearDuplicateShare stay as they were.
        if (kind.name == name) {
            recipe.language = kind.language;
            recipe.longTitles = kind.longTitles;
            return true;
        }
    }
    return false;
}

std::string_view ListKindName(const ListRecipe& recipe) {
    for (const KindName& kind : kKindNames) {
        if (kind.language == recipe.language && kind.longTitles == recipe.longTitles) return kind.name;
    }
    // This is reached only when no table entry matches the recipe's pair.
    return "?";
}

}  // namespace quenfold::lists
