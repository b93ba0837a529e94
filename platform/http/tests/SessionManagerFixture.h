/*
 * Gives each test a fresh SessionManager and a loopback server whose catch-all route answers 200
 * with an empty JSON object, plus helpers that fire one request and wait for it. start wires both
 * callbacks into a shared Outcome, and send runs the main queue until a callback has run, then
 * drains it so that a second, unwanted callback would still be counted. Tests script the server
 * before calling send and read what it received through lastRequest.
 */
#pragma once

#include "platform/http/SessionManager.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/MainQueue.h"
#include "testing/server/LoopbackServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace platform::http::test {

/// What one request ended in, as seen by its callbacks.
struct Outcome {
    // Counts callback runs of either kind, so a test can tell one answer from a duplicate or from
    // none.
    int calls { 0 };
    bool succeeded { false };
    platform::foundation::Value value;
    HttpError error;
    // Stays -1 only when no callback ran; otherwise holds the task's status code as the callback
    // saw it.
    int taskStatus { -1 };
    bool onMainThread { false };
};

/// A SessionManager and a loopback server that answers every request with an empty object unless a test
/// scripts otherwise.
class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.route("*", "/*", [](const ::testing::ServerRequest&) {
            return ::testing::ServerResponse::json(200, platform::foundation::Dictionary::make());
        });
    }

    // Sends one request and runs the main queue until its outcome arrives.
    Outcome send(
        std::string_view method, std::string_view path, const platform::foundation::Value& parameters = {})
    {
        // Held by shared_ptr and copied into both lambdas, so the record stays alive however long
        // the manager keeps the callbacks.
        auto outcome = std::make_shared<Outcome>();
        start(method, server.url(path), parameters, outcome);
        // If the wait gives up, the expectation fails but the outcome is still returned for the
        // test's own checks.
        EXPECT_TRUE(platform::foundation::mainQueue().runUntil([&] { return outcome->calls > 0; }));
        // Draining after the first callback lets a stray second one run before the copy is taken.
        platform::foundation::mainQueue().runUntilIdle();
        return *outcome;
    }

    std::shared_ptr<Task> start(std::string_view method, std::string_view url,
        const platform::foundation::Value& parameters, const std::shared_ptr<Outcome>& outcome)
    {
        return manager->request(
            method, url, parameters,
            [outcome](const Task& task, const platform::foundation::Value& value) {
                outcome->calls++;
                outcome->succeeded = true;
                outcome->value = value;
                outcome->taskStatus = task.statusCode();
                outcome->onMainThread = platform::foundation::mainQueue().isMainThread();
            },
            [outcome](const Task& task, const HttpError& error) {
                outcome->calls++;
                outcome->error = error;
                outcome->taskStatus = task.statusCode();
                outcome->onMainThread = platform::foundation::mainQueue().isMainThread();
            });
    }

    ::testing::ServerRequest lastRequest()
    {
        // Yields an empty request when the server saw none, so a test fails on its own
        // expectations and not on an empty optional.
        return server.lastRequest().value_or(::testing::ServerRequest {});
    }

    ::testing::LoopbackServer server;
    std::shared_ptr<SessionManager> manager { std::make_shared<SessionManager>() };
};

}
