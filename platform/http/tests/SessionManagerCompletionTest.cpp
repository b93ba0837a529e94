/*
 * Checks that a session manager's outcomes reach their callbacks only when the main queue runs,
 * exactly once each. They must never arrive after the task is cancelled or the manager is dropped,
 * even once the answer has been read. AnswersRead, registered on the main queue, fires an action
 * when enough completions are queued but none has run, so the tests can cancel or drop the manager
 * inside that window. Server, manager, start and send come from the SessionManagerTest fixture.
 */
#include "platform/http/SessionManager.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/tests/SessionManagerFixture.h"
#include "testing/server/Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace platform::http;
using platform::foundation::Dictionary;
using platform::foundation::mainQueue;
using platform::foundation::Value;
using platform::http::test::Outcome;
using platform::http::test::SessionManagerTest;
using testing::Gate;
using testing::ServerRequest;
using testing::ServerResponse;

namespace {

// Runs `act` once, on the main thread, as soon as the session has read `answers` answers: their completions
// are queued on the main queue and none has run yet. Registered after the session's engine, it looks right
// after the engine has handled what the queue's wait found.
class AnswersRead : public platform::foundation::EventSource {
public:
    AnswersRead(std::size_t answers, std::function<void()> act)
        : m_answers(answers)
        , m_act(std::move(act))
    {
        mainQueue().addSource(*this);
    }
    ~AnswersRead() override { mainQueue().removeSource(*this); }

    bool acted() const { return m_acted; }

    // It asks for no descriptors and no deadline, so it never wakes the queue's wait itself and
    // only looks when something else does.
    std::optional<Deadline> prepare(std::vector<pollfd>&) override { return std::nullopt; }
    void dispatch(std::span<const pollfd>) override
    {
        // pendingCount reaching `answers` is taken as that many completions queued and unrun;
        // m_acted makes the action run once, though dispatch keeps being called.
        if (m_acted || mainQueue().pendingCount() < m_answers)
            return;
        m_acted = true;
        m_act();
    }

private:
    std::size_t m_answers;
    std::function<void()> m_act;
    bool m_acted { false };
};

TEST_F(SessionManagerTest, OutcomesArriveOnlyThroughTheMainQueue)
{
    auto outcome = std::make_shared<Outcome>();
    start("GET", server.url("/api/x"), {}, outcome);
    // The answer may be on its way, but nothing runs until the main queue does.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // After 50 ms without turning the queue, the answer may well have arrived, yet no callback has
    // run.
    EXPECT_EQ(outcome->calls, 0);
    ASSERT_TRUE(mainQueue().runUntil([&] { return outcome->calls > 0; }));
    EXPECT_TRUE(outcome->onMainThread);
}

TEST_F(SessionManagerTest, EveryOneOfManyConcurrentRequestsCompletesExactlyOnce)
{
    constexpr int kRequests = 200;
    server.route("POST", "/api/echo",
        [](const ServerRequest& request) { return ServerResponse::json(200, request.json()); });
    std::vector<int> calls(kRequests, 0);
    std::vector<bool> matched(kRequests, false);
    int finished = 0;
    for (int index = 0; index < kRequests; ++index) {
        manager->post(
            server.url("/api/echo"), Dictionary::make({ { "index", index } }),
            [&, index](const Task&, const Value& value) {
                calls[index]++;
                finished++;
                matched[index] = value.dictionary() && value.dictionary()->get("index") == Value(index);
            },
            [&, index](const Task&, const HttpError&) {
                calls[index]++;
                finished++;
            });
    }
    ASSERT_TRUE(mainQueue().runUntil([&] { return finished >= kRequests; }, std::chrono::seconds(20)));
    // The extra wait and settle give any second completion of a request time to show up before the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mainQueue().runUntilIdle();
    for (int index = 0; index < kRequests; ++index) {
        EXPECT_EQ(calls[index], 1) << index;
        EXPECT_TRUE(matched[index]) << index;
    }
    // Exactly 200 requests reached the server, so none was sent twice.
    EXPECT_EQ(server.requestCount(), std::size_t(kRequests));
}

TEST_F(SessionManagerTest, ACancelledRequestNeverCompletes)
{
    server.script("GET", "/api/slow", ServerResponse::json(200, Dictionary::make()).delayed(0.2));
    auto slow = std::make_shared<Outcome>();
    auto slowTask = start("GET", server.url("/api/slow"), {}, slow);
    auto unsent = std::make_shared<Outcome>();
    // Cancelled straight after starting, so it must stay silent whether or not it reached the
    // server.
    start("GET", server.url("/api/never"), {}, unsent)->cancel();
    ASSERT_TRUE(mainQueue().runUntil([&] { return server.requestCount() >= 1; }));
    slowTask->cancel();
    EXPECT_TRUE(slowTask->isCancelled());

    // A later request on the same manager still completes, after the slow one would have.
    auto later = send("GET", "/api/later");
    EXPECT_TRUE(later.succeeded);
    // Runs the queue 300 ms more, past the slow answer's 0.2 s delay, so a completion that ignored
    // the cancel would have run by now.
    mainQueue().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(slow->calls, 0);
    EXPECT_EQ(unsent->calls, 0);
}

// Callbacks often hold screens and records, which belong to the main thread.
TEST_F(SessionManagerTest, ACancelledRequestLetsGoOfItsCallbacksOnTheMainThread)
{
    struct Probe {
        Probe(std::atomic<bool>& released, std::atomic<bool>& onMainThread)
            : m_released(released)
            , m_onMainThread(onMainThread)
        {
        }
        ~Probe()
        {
            m_onMainThread.store(mainQueue().isMainThread());
            m_released.store(true);
        }
        std::atomic<bool>& m_released;
        std::atomic<bool>& m_onMainThread;
    };
    std::atomic<bool> released { false };
    std::atomic<bool> onMainThread { false };
    server.script("GET", "/api/slow", ServerResponse::json(200, Dictionary::make()).delayed(0.3));
    auto probe = std::make_shared<Probe>(released, onMainThread);
    auto task = manager->get(
        server.url("/api/slow"), {}, [probe](const Task&, const Value&) {}, nullptr);
    // After this reset the success callback holds the last reference to the probe. The probe's
    // destructor therefore runs exactly when the cancelled request frees its callbacks, and it
    // records the thread that did it.
    probe.reset();
    ASSERT_TRUE(mainQueue().runUntil([&] { return server.requestCount() >= 1; }));
    task->cancel();
    ASSERT_TRUE(mainQueue().runUntil([&] { return released.load(); }));
    EXPECT_TRUE(onMainThread.load());
}

TEST_F(SessionManagerTest, CancellingAfterTheAnswerArrivedStillSuppressesTheCallback)
{
    auto outcome = std::make_shared<Outcome>();
    auto task = start("GET", server.url("/api/x"), {}, outcome);
    // Cancels in the window where the answer is read and its completion queued but not yet run.
    AnswersRead cancel(1, [&] { task->cancel(); });
    ASSERT_TRUE(mainQueue().runUntil([&] { return cancel.acted(); }));
    mainQueue().runUntilIdle();
    EXPECT_EQ(mainQueue().pendingCount(), 0u) << "the completion ran, and did nothing";
    EXPECT_EQ(outcome->calls, 0);
}

TEST_F(SessionManagerTest, NothingCompletesAfterTheManagerIsGone)
{
    // The slow answer is held at the server until the manager has gone; the fast one has been read by then.
    Gate slowAnswer;
    // Holds the server's answer to /api/slow at the gate, so that answer cannot reach the client
    // before the manager is gone.
    server.setAnswerObserver([wait = slowAnswer.waiting()](const ServerRequest& request, int) {
        if (request.path == "/api/slow")
            wait();
    });
    auto slow = std::make_shared<Outcome>();
    auto fast = std::make_shared<Outcome>();
    auto slowTask = start("GET", server.url("/api/slow"), {}, slow);
    start("GET", server.url("/api/fast"), {}, fast);
    AnswersRead goAway(1, [&] {
        // Runs once the fast answer is queued: the manager goes first, then the slow task is
        // cancelled, and opening the gate afterwards lets the slow answer arrive with no manager
        // left.
        manager.reset();
        slowTask->cancel();
    });
    ASSERT_TRUE(mainQueue().runUntil([&] { return goAway.acted(); }));
    slowAnswer.open();
    mainQueue().runUntilIdle();
    EXPECT_EQ(mainQueue().pendingCount(), 0u);
    EXPECT_EQ(slow->calls, 0);
    // The fast completion was already queued when the manager went, yet it never calls back.
    EXPECT_EQ(fast->calls, 0);
}

}
