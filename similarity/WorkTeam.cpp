#include "similarity/WorkTeam.h"

#include <cassert>
#include <climits>
#include <system_error>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace quenfold {

namespace {

#if defined(__linux__)
// Starts helpers away from the calling thread's core, and lets them go anywhere once running.
class Placement {
public:
    Placement() : movable_(sched_getaffinity(0, sizeof allowed_, &allowed_) == 0 && CPU_COUNT(&allowed_) > 1) {}

    // Keeps a thread that has not run yet off the calling thread's core. Only a hint: where it
    // cannot be followed, the thread starts where it is.
    void MoveAway(std::thread& helper) const {
        if (!movable_) return;
        cpu_set_t away = allowed_;
        const int here = sched_getcpu();
        if (here >= 0 && here < CPU_SETSIZE) CPU_CLR(here, &away);
        if (CPU_COUNT(&away) > 0) pthread_setaffinity_np(helper.native_handle(), sizeof away, &away);
    }

    // Lets the calling thread, once moved, go wherever the system sends it again.
    void Release() const {
        if (movable_) sched_setaffinity(0, sizeof allowed_, &allowed_);
    }

private:
    cpu_set_t allowed_;
    bool movable_;
};
#else
class Placement {
public:
    void MoveAway(std::thread&) const {}
    void Release() const {}
};
#endif

}  // namespace

WorkTeam::WorkTeam(unsigned threads) {
    const unsigned helpers = threads > 1 ? threads - 1 : 0;
    helpers_.reserve(helpers);
    const Placement placement;
    try {
        for (unsigned member = 1; member <= helpers; ++member) {
            helpers_.emplace_back([this, member, placement] {
                while (placed_.load(std::memory_order_acquire) < member) std::this_thread::yield();
                placement.Release();
                Serve(member);
            });
            placement.MoveAway(helpers_.back());
            placed_.store(member, std::memory_order_release);
        }
    } catch (const std::system_error&) {
        // The system starts no more threads (a process limit, no resources): the helpers
        // started so far make a smaller team, down to the calling thread alone.
    } catch (...) {
        stopping_.store(true, std::memory_order_release);
        placed_.store(UINT_MAX, std::memory_order_release);
        for (std::thread& helper : helpers_) helper.join();
        throw;
    }
    failures_.resize(helpers_.size() + 1);
}

WorkTeam::~WorkTeam() {
    stopping_.store(true, std::memory_order_release);
    for (std::thread& helper : helpers_) helper.join();
}

void WorkTeam::Run(const std::function<void(unsigned member)>& job) {
    assert(job_ == nullptr);  // not from inside a job
    if (helpers_.empty()) {
        job(0);
        return;
    }
    job_ = &job;
    for (std::exception_ptr& failure : failures_) failure = nullptr;
    finished_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    try {
        job(0);
    } catch (...) {
        failures_[0] = std::current_exception();
    }
    while (finished_.load(std::memory_order_acquire) < helpers_.size()) std::this_thread::yield();
    job_ = nullptr;
    for (const std::exception_ptr& failure : failures_) {
        if (failure) std::rethrow_exception(failure);
    }
}

void WorkTeam::Serve(unsigned member) {
    std::uint64_t seen = 0;
    for (;;) {
        std::uint64_t current = 0;
        while ((current = generation_.load(std::memory_order_acquire)) == seen) {
            if (stopping_.load(std::memory_order_acquire)) return;
            std::this_thread::yield();
        }
        seen = current;
        try {
            (*job_)(member);
        } catch (...) {
            failures_[member] = std::current_exception();
        }
        finished_.fetch_add(1, std::memory_order_acq_rel);
    }
}

}  // namespace quenfold
