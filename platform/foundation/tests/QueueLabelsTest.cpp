#include "platform/foundation/QueueLabels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::foundation {
namespace {

bool hasLabel(pid_t tid, const char* label)
{
    const char* found = QueueLabels::labelOfThread(tid);
    return found == label || (found != nullptr && label != nullptr && std::strcmp(found, label) == 0);
}

// Threads noted and forgotten over and over, taking each other's freed entries: each finds its own label at
// every step, never one that another thread put in an entry they both took.
TEST(QueueLabels, EachThreadKeepsItsOwnLabelWhileOthersComeAndGo)
{
    constexpr int kThreads = 12;
    constexpr int kRounds = 3'000;
    std::vector<std::string> own;
    std::vector<std::string> nested;
    for (int index = 0; index < kThreads; ++index) {
        own.push_back("queue " + std::to_string(index));
        nested.push_back("nested " + std::to_string(index));
    }
    std::atomic<int> wrong { 0 };
    std::latch started(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            pid_t self = gettid();
            const char* label = own[std::size_t(index)].c_str();
            const char* inner = nested[std::size_t(index)].c_str();
            started.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                bool ok = hasLabel(self, nullptr) && QueueLabels::enter(label) == nullptr
                    && hasLabel(self, label) && QueueLabels::enter(inner) == label && hasLabel(self, inner)
                    && QueueLabels::enter(label) == inner && hasLabel(self, label);
                QueueLabels::leave();
                if (!ok || !hasLabel(self, nullptr))
                    ++wrong;
                // Every other round the thread lets others take its entry before it comes back.
                if (round % 2 == 1)
                    std::this_thread::yield();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(wrong, 0);
}

// A forked child has only the thread that forked, under an id of its own: that thread keeps its label, and
// the threads the child does not have are gone from the table.
TEST(QueueLabels, AForkedChildKeepsOnlyTheForkingThreadsLabel)
{
    static const char* const kParentsLabel = "com.zorvik.tests.forking";
    static const char* const kOtherLabel = "com.zorvik.tests.left-behind";
    std::atomic<pid_t> otherTid { 0 };
    std::latch noted(2);
    std::latch forked(2);
    std::thread other([&] {
        QueueLabels::enter(kOtherLabel);
        otherTid = gettid();
        noted.arrive_and_wait();
        forked.arrive_and_wait();
        QueueLabels::leave();
    });
    QueueLabels::enter(kParentsLabel);
    noted.arrive_and_wait();
    pid_t parentsTid = gettid();
    pid_t child = fork();
    if (child == 0) {
        int failures = 0;
        if (!hasLabel(gettid(), kParentsLabel))
            failures |= 1;
        if (!hasLabel(parentsTid, nullptr) || !hasLabel(otherTid, nullptr))
            failures |= 2;
        QueueLabels::leave();
        if (!hasLabel(gettid(), nullptr) || QueueLabels::enter(kOtherLabel) != nullptr
            || !hasLabel(gettid(), kOtherLabel))
            failures |= 4;
        _exit(failures);
    }
    forked.arrive_and_wait();
    other.join();
    EXPECT_TRUE(hasLabel(parentsTid, kParentsLabel)) << "the parent keeps its label";
    QueueLabels::leave();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    int failures = WEXITSTATUS(status);
    EXPECT_EQ(failures & 1, 0) << "the forking thread lost its label under its new id";
    EXPECT_EQ(failures & 2, 0) << "threads the child does not have are still in the table";
    EXPECT_EQ(failures & 4, 0) << "the table does not work on in the child";
}

}
}
