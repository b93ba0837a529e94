// The send's outcome as a person at the zorvik program sees it: the "Sent" or "Oops" overlay stays on screen
// for its second, however long the back-end took to answer, or if it never did.

#include "Zorvik/tests/ZorvikRun.h"

#include "platform/foundation/Dictionary.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"
#include "testing/server/Gate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace zorvik::test {
namespace {

constexpr const char* kInvoicePosts = "/api/freelancers/:freelancer/business/:business/invoices";

// Logs in to a ready account, fills in an invoice to a client of the company register and sends it.
const char* const kSend = "tap Log in\n"
                          "wait 0.5\n"
                          "type slow@zorvik.test\n"
                          "tap Next\n"
                          "wait 0.5\n"
                          "tap 1\ntap 2\ntap 3\ntap 4\n"
                          "wait 1.5\n"
                          "tap New invoice\n"
                          "wait 0.5\n"
                          "tap £0.00\n"
                          "type 45000\n"
                          "tap Next\n"
                          "type Website design\n"
                          "return\n"
                          "wait 0.5\n"
                          "type quillon\n"
                          "wait 1\n"
                          "tap Quillon Legal Services Ltd\n"
                          "wait 0.5\n"
                          "tap done\n"
                          "wait 0.5\n"
                          "type accounts@quillon.example\n"
                          "return\n"
                          "tap Send\n"
                          "wait 0.5\n"
                          "tap No, send now\n";

/// A back-end that keeps the app waiting for its answer to the invoice, and the outcome the app then shows.
struct SlowAnswer {
    const char* name;
    std::function<void(::testing::Backend&, const ::testing::Gate&)> hook;
    /// Seconds after the send at which the outcome shows.
    double outcomeAfter;
    const char* word;
    /// The screen once the overlay is gone.
    const char* afterwards;
};

/// One program run against its own back-end and device.
struct SlowRun {
    ::testing::Backend backend;
    ::testing::Gate gate;
    ::testing::TemporaryDirectory home;
};

/// The screens printed after `from`, each from its "screen" line to the next command.
std::vector<std::string> screensAfter(const std::string& output, const std::string& from)
{
    std::vector<std::string> screens;
    auto at = output.find(from);
    while (at != std::string::npos) {
        at = output.find("\nscreen ", at);
        if (at == std::string::npos)
            break;
        auto end = output.find("\n> ", at);
        screens.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return screens;
}

TEST(SendOutcomeProgramTest, TheOutcomeOfASlowSendStaysOnScreenForItsSecond)
{
    const SlowAnswer answers[] = {
        { "an answer after 20 s", [](auto& backend, auto&) { backend.delayRoute("POST", kInvoicePosts, 20); },
            20, "Sent", "top: FoldersViewControllerObjc" },
        // The request times out after a minute; nothing was made, so the check after it finds nothing.
        { "no answer",
            [](auto& backend, auto& gate) {
                backend.failRoute("POST", kInvoicePosts, 500);
                backend.holdRoute("POST", kInvoicePosts, gate);
            },
            60, "Oops", "top: CreateInvoiceViewController" },
    };
    // Both at once: each waits in real time for its back-end.
    std::vector<std::unique_ptr<SlowRun>> runs;
    std::vector<std::future<ProgramRun>> outputs;
    for (const auto& answer : answers) {
        auto& run = *runs.emplace_back(std::make_unique<SlowRun>());
        ASSERT_TRUE(run.backend.state().addAccount(
            "slow@zorvik.test", "1234", platform::foundation::Dictionary::make({ { "name", "Slow Ltd" } })));
        answer.hook(run.backend, run.gate);
        // Short waits up to a few seconds before the outcome, as a script that looks in now and then; then
        // the screen, often, for twice as long (a busy machine runs the commands late, never early).
        std::string commands = kSend;
        for (double waited = 4; waited < answer.outcomeAfter; waited += 0.1)
            commands += "wait 0.1\n";
        for (int sample = 0; sample < 40; ++sample)
            commands += "wait 0.2\nscreen\n";
        outputs.push_back(std::async(std::launch::async,
            [arguments = std::vector<std::string> { "--backend", run.backend.baseUrl(), "--home",
                 run.home.path(), "--echo" },
                commands] { return runZorvik(arguments, commands); }));
    }

    for (std::size_t index = 0; index < runs.size(); ++index) {
        const auto& answer = answers[index];
        SCOPED_TRACE(answer.name);
        auto run = outputs[index].get();
        EXPECT_EQ(run.status, 0) << run.output;
        const std::regex overlay(std::string("\\) \"") + answer.word + "\"\n");
        std::size_t shown = 0;
        std::size_t after = 0;
        auto screens = screensAfter(run.output, "> tap No, send now");
        for (const auto& screen : screens) {
            if (std::regex_search(screen + "\n", overlay)) {
                EXPECT_NE(screen.find("top: CreateInvoiceViewController"), std::string::npos) << screen;
                EXPECT_EQ(after, 0u) << "the overlay came back:\n" << screen;
                ++shown;
            } else if (shown > 0 && screen.find(answer.afterwards) != std::string::npos) {
                ++after;
            }
        }
        ASSERT_FALSE(screens.empty()) << run.output;
        EXPECT_GT(shown, 0u) << "the \"" << answer.word << "\" overlay never showed; the last screen:\n"
                             << screens.back();
        EXPECT_GT(after, 0u) << "nothing followed the overlay; the last screen:\n" << screens.back();
    }
}

}
}
