// Prints how much faster two threads finish work that shares nothing than one thread does, on
// this machine, as the ceiling for any two-thread speed-up measured here. Cores that share
// execution units, caches or memory bandwidth with each other (or with other machines' work)
// give less than 2.
//
// Usage: quenfold_parallel_ceiling [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

volatile std::uint64_t g_sink;

// Integer work with several independent operations per step, as most real code has.
void IndependentOperations(std::uint64_t steps) {
    std::uint64_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    for (std::uint64_t i = 0; i < steps; ++i) {
        a = a * 3 + 1;
        b = b * 5 + 2;
        c = c * 7 + 3;
        d ^= d >> 3;
        e += e << 1;
        f = f * 11 + 5;
    }
    g_sink = a + b + c + d + e + f;
}

// Random reads in one table of 4 MB that all threads share, as the threads of a pass over tens
// of thousands of titles share its index.
const std::vector<std::uint32_t>& SharedTable() {
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> filled(std::size_t{1} << 20);
        for (std::size_t k = 0; k < filled.size(); ++k) filled[k] = static_cast<std::uint32_t>(k * 2654435761u);
        return filled;
    }();
    return table;
}

void TableReads(std::uint64_t steps) {
    const std::vector<std::uint32_t>& table = SharedTable();
    std::uint64_t x = 1;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < steps; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        sum += table[(x >> 40) & (table.size() - 1)];
    }
    g_sink = sum;
}

// Returns the seconds `threads` threads take to do `steps` of work between them.
template <typename Work>
double Seconds(unsigned threads, std::uint64_t steps, Work work) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) running.emplace_back(work, steps / threads);
    for (std::thread& thread : running) thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
void Report(const char* name, int rounds, std::uint64_t steps, Work work) {
    std::vector<double> speedUps;
    for (int round = 0; round < rounds; ++round) {
        const double one = Seconds(1, steps, work);
        const double two = Seconds(2, steps, work);
        speedUps.push_back(one / two);
    }
    std::sort(speedUps.begin(), speedUps.end());
    std::printf("%-32s two threads over one: median %.2fx (lowest %.2fx, highest %.2fx)\n", name,
                speedUps[speedUps.size() / 2], speedUps.front(), speedUps.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Report("independent integer operations", rounds, 200'000'000, IndependentOperations);
    SharedTable();
    Report("random reads in 4 MB shared", rounds, 60'000'000, TableReads);
    return 0;
}
