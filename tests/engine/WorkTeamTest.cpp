#include "similarity/OrderedTurns.h"
#include "similarity/WorkTeam.h"

#include "support/IdleUser.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quenfold {
namespace {

TEST(WorkTeam, EveryMemberRunsEachJobOnceMemberZeroOnTheCaller) {
    for (const unsigned threads : {0u, 1u, 2u, 3u}) {
        WorkTeam team(threads);
        const unsigned size = threads == 0 ? 1 : threads;
        ASSERT_EQ(team.size(), size);
        // Jobs back to back: a helper that missed a job, or ran one twice, shows in the counts.
        std::vector<std::atomic<unsigned>> runs(size);
        std::vector<std::thread::id> runners(size);
        for (int job = 0; job < 500; ++job) {
            team.Run([&](unsigned member) {
                runs[member].fetch_add(1);
                runners[member] = std::this_thread::get_id();
            });
            for (unsigned member = 0; member < size; ++member) {
                ASSERT_EQ(runs[member].load(), static_cast<unsigned>(job) + 1) << "threads " << threads;
            }
        }
        EXPECT_EQ(runners[0], std::this_thread::get_id());
        for (unsigned member = 1; member < size; ++member) EXPECT_NE(runners[member], std::this_thread::get_id());
    }
}

TEST(WorkTeam, FailuresComeBackFirstByMemberAndTheTeamCarriesOn) {
    WorkTeam team(3);
    const auto failing = [&](std::vector<unsigned> failers) {
        try {
            team.Run([&](unsigned member) {
                for (const unsigned failer : failers) {
                    if (member == failer) throw std::runtime_error("member " + std::to_string(member));
                }
            });
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what());
        }
        return std::string("none");
    };
    EXPECT_EQ(failing({2}), "member 2");
    EXPECT_EQ(failing({0}), "member 0");
    EXPECT_EQ(failing({2, 1}), "member 1");
    EXPECT_EQ(failing({}), "none");
}

TEST(WorkTeam, RangesCoverEveryIndexOnceInOrder) {
    WorkTeam team(2);
    for (const std::size_t parts : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
            std::vector<int> covered(n, 0);
            std::vector<std::pair<std::size_t, std::size_t>> ranges(2, {1, 0});
            team.ForEachRange(n, parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
                ranges[part] = {begin, end};
                for (std::size_t k = begin; k < end; ++k) ++covered[k];
            });
            EXPECT_EQ(covered, std::vector<int>(n, 1)) << "parts " << parts << ", n " << n;
            const std::size_t used = parts < 1 ? 1 : (parts > 2 ? 2 : parts);
            EXPECT_EQ(ranges[0].first, 0u);
            EXPECT_EQ(ranges[used - 1].second, n);
            if (used == 2) {
                EXPECT_EQ(ranges[0].second, ranges[1].first);
            }
        }
    }
}

TEST(WorkTeam, EachPartRunsOnceOnAThreadOfItsOwn) {
    for (const unsigned threads : {1u, 2u, 3u}) {
        WorkTeam team(threads);
        for (const std::size_t parts :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
            const std::size_t expected = std::clamp<std::size_t>(parts, 1, team.size());
            EXPECT_EQ(team.PartCount(parts), expected);
            std::vector<std::atomic<int>> runs(8);
            std::vector<std::thread::id> where(8);
            team.RunParts(parts, [&](std::size_t part) {
                runs[part].fetch_add(1);
                where[part] = std::this_thread::get_id();
            });
            for (std::size_t part = 0; part < runs.size(); ++part) {
                EXPECT_EQ(runs[part].load(), part < expected ? 1 : 0) << "parts " << parts << ", part " << part;
            }
            EXPECT_EQ(where[0], std::this_thread::get_id());
            const std::set<std::thread::id> distinct(where.begin(),
                                                     where.begin() + static_cast<std::ptrdiff_t>(expected));
            EXPECT_EQ(distinct.size(), expected) << "parts " << parts;
        }
    }
}

TEST(WorkTeam, EveryTaskRunsOnceOnSomeMember) {
    for (const unsigned threads : {1u, 2u, 3u}) {
        WorkTeam team(threads);
        for (const std::size_t tasks : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{200}}) {
            std::vector<std::atomic<int>> runs(tasks);
            std::vector<unsigned> members(tasks, 99);
            team.ForEachTask(tasks, [&](unsigned member, std::size_t task) {
                runs[task].fetch_add(1);
                members[task] = member;
            });
            for (std::size_t task = 0; task < tasks; ++task) {
                EXPECT_EQ(runs[task].load(), 1) << "threads " << threads << ", task " << task;
                EXPECT_LT(members[task], team.size());
            }
        }
        // A failing task comes back from ForEachTask, and the team takes the next job.
        EXPECT_THROW(team.ForEachTask(50,
                                      [](unsigned, std::size_t task) {
                                          if (task == 37) throw std::runtime_error("task 37");
                                      }),
                     std::runtime_error);
        std::atomic<int> after{0};
        team.ForEachTask(10, [&](unsigned, std::size_t) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 10);
    }
}

// Runs `check` in a child process that may start only `extraThreads` threads of its own and
// returns the child's exit status (`check`'s result; 99 when it throws), or -1 when no such child can be made.
// As root the child first becomes an idle user: the process limit does not bind root. An
// ordinary user's other processes count against the limit too, so only a limit of none is
// honest there.
int UnderThreadLimit(unsigned extraThreads, int (*check)()) {
    const bool root = geteuid() == 0;
    if (!root && extraThreads != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (root && !test::BecomeIdleUser()) _exit(100);
        const rlimit limit{extraThreads + 1, extraThreads + 1};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(100);
        try {
            _exit(check());
        } catch (...) {
            _exit(99);  // the child never returns into the test runner
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
    return WEXITSTATUS(status);
}

// Returns 0 when a team asked for `Wanted` threads, under a limit of `Extra` more, has
// Extra + 1 members that run jobs and tasks like a full team; else a code for what failed.
template <unsigned Wanted, unsigned Extra>
int SmallerTeamWorks() {
    WorkTeam team(Wanted);
    if (team.size() != Extra + 1) return 1;
    std::vector<std::atomic<int>> runs(team.size());
    for (int job = 0; job < 100; ++job) team.Run([&](unsigned member) { runs[member].fetch_add(1); });
    for (const auto& count : runs) {
        if (count.load() != 100) return 2;
    }
    std::vector<std::atomic<int>> tasks(300);
    team.ForEachTask(tasks.size(), [&](unsigned, std::size_t t) { tasks[t].fetch_add(1); });
    for (const auto& count : tasks) {
        if (count.load() != 1) return 3;
    }
    return 0;
}

TEST(WorkTeam, StartsFewerThreadsWhenTheSystemRefusesMore) {
    EXPECT_EQ(UnderThreadLimit(0, SmallerTeamWorks<4, 0>), 0) << "no thread can start";
    if (geteuid() != 0) GTEST_SKIP() << "a limit that lets some threads start needs root, to run under an idle user";
    EXPECT_EQ(UnderThreadLimit(1, SmallerTeamWorks<4, 1>), 0) << "one thread can start";
    EXPECT_EQ(UnderThreadLimit(2, SmallerTeamWorks<3, 2>), 0) << "as many as asked for";
}

// Turns computed by the team and settled in list order, over blocks of several sizes: each
// turn is settled once, after every turn before it, with the outcome its computation left.
TEST(OrderedTurns, SettlesEveryTurnOnceInListOrder) {
    for (const unsigned threads : {1u, 2u, 3u}) {
        WorkTeam team(threads);
        OrderedTurns<std::uint64_t> turns;
        std::vector<std::pair<std::size_t, std::uint64_t>> settled;  // written by one member at a time
        std::size_t expectedCount = 0;
        const auto settle = [&](std::size_t i, const std::uint64_t& outcome) -> std::size_t {
            settled.emplace_back(i, outcome);
            return i % 3;
        };
        const std::size_t ends[] = {0, 1, 5, 300, 301, 2000};
        for (std::size_t b = 1; b < std::size(ends); ++b) {
            turns.Start(ends[b - 1], ends[b]);
            team.Run([&](unsigned) {
                turns.Work(
                    [](std::size_t i, std::uint64_t& outcome) {
                        // Uneven turns, so that later ones often finish first.
                        if (i % 5 == 0) std::this_thread::yield();
                        outcome = i * 7;
                    },
                    settle, [](std::size_t) {});
            });
            turns.SettleRest(settle);
            for (std::size_t i = ends[b - 1]; i < ends[b]; ++i) expectedCount += i % 3;
            EXPECT_EQ(turns.Settled(), expectedCount) << "threads " << threads << ", block " << b;
        }
        ASSERT_EQ(settled.size(), 2000u) << "threads " << threads;
        for (std::size_t i = 0; i < settled.size(); ++i) {
            ASSERT_EQ(settled[i], std::make_pair(i, std::uint64_t{i * 7})) << "threads " << threads;
        }
    }
}

// A turn that fails comes back from the team's run, and no turn from it on is settled.
TEST(OrderedTurns, AFailingTurnComesBackAndStopsTheSettling) {
    for (const unsigned threads : {1u, 2u}) {
        WorkTeam team(threads);
        OrderedTurns<int> turns;
        std::vector<std::size_t> settled;
        turns.Start(0, 5000);
        EXPECT_THROW(team.Run([&](unsigned) {
            turns.Work(
                [](std::size_t i, int&) {
                    if (i == 50) throw std::runtime_error("turn 50");
                },
                [&](std::size_t i, const int&) -> std::size_t {
                    settled.push_back(i);
                    return 1;
                },
                [](std::size_t) {});
        }),
                     std::runtime_error);
        ASSERT_LE(settled.size(), 50u) << "threads " << threads;
        for (std::size_t i = 0; i < settled.size(); ++i) ASSERT_EQ(settled[i], i);
    }
}

}  // namespace
}  // namespace quenfold
