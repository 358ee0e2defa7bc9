#pragma once

namespace quenfold {

// How a pass finds the later titles a kept title must be compared with. Every choice gives
// the same result; only the speed differs.
enum class CandidateSearch {
    Automatic,             // per turn, whichever of the means below should cost least
    ScanOnly,              // every later title still present
    LengthScanOnly,        // the later titles whose lengths and unit counts allow the threshold
    IndexWherePossible,    // the candidate index for every turn it can narrow, else the length scan
    WindowsWherePossible,  // the window index where it is built, else the length scan
};

}  // namespace quenfold
