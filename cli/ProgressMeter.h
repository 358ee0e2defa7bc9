#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace quenfold::cli {

// Shows on a terminal how far a pass has come: titles settled of the total, the rate, and
// the time left, rewritten in place at most a few times a second.
class ProgressMeter {
public:
    // `out` is where the line goes (standard error); a disabled meter prints nothing.
    ProgressMeter(std::FILE* out, bool enabled);

    // Records that `settled` of `total` titles are settled; redraws when enough time passed.
    void Update(std::size_t settled, std::size_t total);

    // Ends the progress line, so that what follows starts on a fresh line.
    void Finish();

private:
    void Draw(std::size_t settled, std::size_t total);

    std::FILE* out_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace quenfold::cli
