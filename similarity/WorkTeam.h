#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace quenfold {

// A fixed team of threads that carry out jobs together: the calling thread (member 0) and
// helpers started once, kept for the team's whole life.
//
// Between jobs the helpers wait by spinning (yielding the core), not by sleeping, and each new
// helper is started away from the calling thread's core where the system allows: a thread that
// starts, or wakes, on the core of the thread that made or woke it may share that core with it
// for milliseconds before the system spreads them, which on jobs of a few milliseconds loses
// most of what a second core brings. A team meant for a burst of work: its helpers keep their
// cores busy until it is destroyed.
class WorkTeam {
public:
    // Starts a team of up to `threads` members (0 counts as 1): where the system starts no
    // more threads, the team is smaller, down to the calling thread alone (see size()).
    explicit WorkTeam(unsigned threads);
    ~WorkTeam();
    WorkTeam(const WorkTeam&) = delete;
    WorkTeam& operator=(const WorkTeam&) = delete;

    // Returns the number of members, the calling thread included.
    unsigned size() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // Calls job(member) on every member at once, member 0 on the calling thread, and returns
    // when all are done. A failure of any member is rethrown here (the first by member order).
    // Precondition: not called from inside a job.
    void Run(const std::function<void(unsigned member)>& job);

    // Calls task(member, t) once for every t in [0, tasks), each member taking the next task
    // whenever it is free, so that a core that runs faster (or is less busy with other work)
    // does more of them. A failure is rethrown as by Run; the other tasks still run.
    template <typename Task>
    void ForEachTask(std::size_t tasks, Task&& task) {
        if (helpers_.empty() || tasks <= 1) {
            for (std::size_t t = 0; t < tasks; ++t) task(0u, t);
            return;
        }
        std::atomic<std::size_t> next{0};
        Run([&](unsigned member) {
            for (std::size_t t = next.fetch_add(1, std::memory_order_relaxed); t < tasks;
                 t = next.fetch_add(1, std::memory_order_relaxed)) {
                task(member, t);
            }
        });
    }

    // Returns how many tasks to cut `items` items into for ForEachTask: enough for an even
    // finish when cores run at different speeds, each of at least `least` items; one on a
    // team of one.
    std::size_t TaskCount(std::size_t items, std::size_t least) const {
        if (helpers_.empty()) return 1;
        const std::size_t most = items / (least == 0 ? 1 : least);
        return std::max<std::size_t>(1, std::min<std::size_t>(std::size_t{16} * size(), most));
    }

    // Returns `parts` brought within [1, size()]: the parts RunParts runs.
    std::size_t PartCount(std::size_t parts) const { return std::clamp<std::size_t>(parts, 1, size()); }

    // Calls work(part) for every part in [0, PartCount(parts)) at once, part p on member p, and
    // returns when all are done; a single part runs on the calling thread alone. For work cut
    // into parts that must each run on a thread of their own (they wait for one another, or
    // write memory of their own). A failure is rethrown as by Run.
    template <typename Work>
    void RunParts(std::size_t parts, Work&& work) {
        parts = PartCount(parts);
        if (parts == 1) {
            work(std::size_t{0});
            return;
        }
        Run([&](unsigned member) {
            if (member < parts) work(std::size_t{member});
        });
    }

    // Splits [0, n) into PartCount(parts) consecutive ranges and calls work(part, begin, end)
    // for each, as RunParts does.
    template <typename Work>
    void ForEachRange(std::size_t n, std::size_t parts, Work&& work) {
        parts = PartCount(parts);
        RunParts(parts, [&](std::size_t part) { work(part, n * part / parts, n * (part + 1) / parts); });
    }

private:
    void Serve(unsigned member);

    std::vector<std::thread> helpers_;
    const std::function<void(unsigned)>* job_ = nullptr;
    std::vector<std::exception_ptr> failures_;
    // What waiting helpers read, on a cache line of its own, apart from the count that
    // finishing helpers write: so the waiting ones do not lose their line at every finish.
    alignas(64) std::atomic<std::uint64_t> generation_{0};  // raised to start a job
    std::atomic<bool> stopping_{false};                     // raised to end the helpers
    alignas(64) std::atomic<unsigned> finished_{0};         // helpers done with the current job
    std::atomic<unsigned> placed_{0};  // helpers moved off the calling thread's core; read only at their start
};

}  // namespace quenfold
