#pragma once

#include <array>
#include <cstdint>

#include <QByteArrayView>

// What the bytes of a title file tell about their encoding, gathered piece by piece without
// keeping them. A sequence cut off between two pieces is taken up by the next piece.

namespace quenfold {

// Whether the bytes are valid UTF-8.
class Utf8Validity {
public:
    // Takes the next bytes of the input.
    void Add(QByteArrayView bytes);

    // The input has ended: a sequence cut off at its end is invalid. Without this call the
    // bytes seen are taken as the start of a longer input.
    void Finish();

    // Returns whether the bytes so far are valid UTF-8 (no overlong forms, surrogates or
    // code points past U+10FFFF), as Qt's UTF-8 decoder reads it.
    bool Valid() const { return valid_; }

private:
    bool valid_ = true;
    // The start of a sequence cut off at the end of the last piece.
    std::array<char, 4> heldBytes_{};
    int held_ = 0;
};

// Whether the bytes, read as GB18030, are valid and overwhelmingly common Chinese text.
// Western text in Latin-1 or windows-1252, Korean in EUC-KR, Japanese in Shift_JIS or EUC-JP,
// Traditional Chinese in Big5 and UTF-8 with broken bytes either are not valid GB18030 or
// decode mostly to rare characters, kana or symbols.
class ChineseGb18030Evidence {
public:
    // Takes the next bytes of the input.
    void Add(QByteArrayView bytes);

    // The input has ended: a sequence cut off at its end is invalid.
    void Finish();

    // Returns whether the bytes so far are valid GB18030.
    bool Valid() const { return valid_; }

    // Returns whether the bytes are valid GB18030 and common Chinese text: at least 90 % of
    // the characters beyond ASCII are Chinese characters or CJK and fullwidth punctuation, at
    // least 60 % of the Chinese characters are among the 1,600 most frequent ones (simplified
    // and traditional forms), and there are at least 3 of these.
    bool CommonChinese() const;

private:
    // Takes the character begun in heldBytes_ a step further.
    void TakeHeld();

    bool valid_ = true;
    std::array<std::uint8_t, 4> heldBytes_{};  // a character cut off at the end of a piece
    int held_ = 0;
    // Characters beyond ASCII, and how many of them are Chinese (characters or punctuation),
    // Chinese characters, and frequent ones.
    std::uint64_t characters_ = 0;
    std::uint64_t chinese_ = 0;
    std::uint64_t hanzi_ = 0;
    std::uint64_t frequent_ = 0;
};

}  // namespace quenfold
