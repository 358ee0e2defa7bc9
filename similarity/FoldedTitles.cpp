#include "similarity/FoldedTitles.h"

#include <algorithm>

#include "similarity/SimilarityRatio.h"
#include "similarity/TitleSignature.h"

namespace quenfold {

FoldedTitles::FoldedTitles(const TitleList& titles) {
    std::size_t total = 0;
    for (const Title& title : titles) total += title.size();
    units_.reserve(total);
    offsets_.reserve(titles.size() + 1);
    signatures_.reserve(titles.size());
    offsets_.push_back(0);
    for (const Title& title : titles) {
        const std::size_t start = units_.size();
        for (const char16_t unit : title) units_.push_back(FoldAsciiCase(unit));
        offsets_.push_back(units_.size());
        signatures_.push_back(TitleSignature(TitleView(units_).substr(start)));
        maxLength_ = std::max(maxLength_, static_cast<std::int32_t>(title.size()));
    }
}

}  // namespace quenfold
