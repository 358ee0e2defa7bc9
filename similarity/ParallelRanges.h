#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace quenfold {

// Splits [0, n) into `parts` consecutive ranges and calls work(part, begin, end) for each, the
// first on the calling thread and the others on threads of their own; returns when all are
// done. A failure in any part is rethrown here (the first one by part order).
template <typename Work>
void ForEachRange(std::size_t n, std::size_t parts, Work&& work) {
    if (parts <= 1) {
        work(std::size_t{0}, std::size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t part) {
        try {
            work(part, n * part / parts, n * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(run, part);
        run(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace quenfold
