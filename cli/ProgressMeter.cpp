/*
 * Keeps one status line on the given stream and rewrites it with a carriage return and an
 * erase-line escape. Update limits how often it is redrawn, Draw writes it, and Finish ends the
 * line only if something was drawn.
 */
#include "cli/ProgressMeter.h"

namespace quenfold::cli {

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
}

ProgressMeter::ProgressMeter(std::FILE* out, bool enabled)
    : out_(out), enabled_(enabled), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void ProgressMeter::Update(std::size_t settled, std::size_t total) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // When settled reaches total, the line is always drawn, so it ends on the finished count.
    if (now - lastDraw_ < kRedrawInterval && settled < total) return;
    lastDraw_ = now;
    Draw(settled, total);
}

void ProgressMeter::Draw(std::size_t settled, std::size_t total) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(settled) / seconds : 0.0;
    // An empty pass shows 100 %.
    const double percent = total > 0 ? 100.0 * static_cast<double>(settled) / static_cast<double>(total) : 100.0;
    // The rate falls as a pass goes on (early titles compare against more), so the estimate
    // is a rough guide, not a promise.
    const double left = rate > 0 ? static_cast<double>(total - settled) / rate : 0.0;
    std::fprintf(out_, "\r\033[Kquenfold-dedup: %zu/%zu titles settled (%.1f %%), %.0f/s, about %.0f s left", settled,
                 total, percent, rate, left);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressMeter::Finish() {
    if (!drawn_) return;
    std::fputc('\n', out_);
    std::fflush(out_);
    // Clearing the flag makes a second Finish print nothing.
    drawn_ = false;
}

}  // namespace quenfold::cli
