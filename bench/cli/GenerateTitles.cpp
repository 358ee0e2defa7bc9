// Writes a generated title list to a file (UTF-8, CR LF), for timing quenfold-dedup on it.
// Usage: quenfold_generate_titles COUNT KIND SEED FILE
// KIND: zh, en, mixed, four, long-zh, long-en, long-mixed or long-four (see ListGenerator.h)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "similarity/Lines.h"
#include "support/ListGenerator.h"

namespace {

// Returns the UTF-8 bytes of UTF-16 text; lone surrogates become U+FFFD.
std::string Utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    quenfold::lists::ListRecipe recipe;
    if (argc != 5 || !quenfold::lists::SetListKind(argv[2], recipe)) {
        std::fprintf(stderr, "usage: %s COUNT zh|en|mixed|four|long-zh|long-en|long-mixed|long-four SEED FILE\n",
                     argv[0]);
        return 2;
    }
    recipe.count = std::strtoull(argv[1], nullptr, 10);
    recipe.seed = std::strtoull(argv[3], nullptr, 10);
    const std::string bytes = Utf8(quenfold::JoinLines(quenfold::lists::GenerateTitleList(recipe)));

    std::FILE* file = std::fopen(argv[4], "wb");
    if (file == nullptr) {
        std::perror(argv[4]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
