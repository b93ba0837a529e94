#include "kit/crash/capture/EMBBorrowedSignal.h"

#include "kit/crash/capture/tests/AppSignalProbes.h"
#include "kit/crash/capture/tests/CaptureChild.h"
#include "testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// While the kit borrows a signal, a delivery that is not the kit's reaches the app's action as it would
// without the loan: its handler with its own mask and flags, the default action, or nothing; the loan given
// back leaves the app's action as the app's deliveries left it. The child's side, then the parent's.

namespace kit {
namespace {

using testing::AppDisposition;
using testing::say;

constexpr const char* kLoanCaseVariable { "ZORVIK_LOAN_CASE" };
constexpr const char* kLoanVariable { "ZORVIK_LOAN" };

// Any real-time signal will do: nothing else in the child uses it.
int loanedSignal()
{
    return SIGRTMIN + 5;
}

EMBBorrowedSignal g_loan;
std::atomic<int> g_kitRequestsTaken { 0 };

void onLoanedSignal(int signal, siginfo_t* info, void* context)
{
    if (EMBBorrowedSignal::isRequest(info))
        ++g_kitRequestsTaken;
    else
        g_loan.passOn(signal, info, context);
}

// Runs `step` with the signal on loan to the kit when `onLoan`, the loan given back afterwards.
template<class Step> void maybeOnLoan(bool onLoan, Step step)
{
    sigset_t none;
    sigemptyset(&none);
    if (onLoan && !g_loan.take(loanedSignal(), onLoanedSignal, 0, none))
        std::_Exit(2);
    step();
    if (onLoan)
        g_loan.giveBack(false);
}

TEST(EMBBorrowedSignalChild, DISABLED_Run)
{
    const char* tried = std::getenv(kLoanCaseVariable);
    ASSERT_NE(tried, nullptr);
    bool onLoan = std::strcmp(std::getenv(kLoanVariable), "1") == 0;
    int signal = loanedSignal();
    for (AppDisposition disposition :
        { AppDisposition::Default, AppDisposition::Ignore, AppDisposition::Handler }) {
        for (unsigned flag : testing::kAppSignalFlags) {
            if (testing::appDispositionName(disposition) + "-" + testing::appFlagName(flag) == tried)
                testing::installAppAction(signal, disposition, flag);
        }
    }
    say("action: " + testing::describeAction(signal));
    maybeOnLoan(onLoan, [&] {
        if (onLoan) {
            EMBBorrowedSignal::send(signal, gettid());
            say("kit: the kit's requests that reached the kit: " + std::to_string(g_kitRequestsTaken.load())
                + ", the app's handler: " + std::to_string(testing::appCallsSoFar()));
        }
        say("read: " + testing::signalBlockedCall(signal, false));
        say("its calls:" + testing::describeAppCalls(0));
    });
    say("action after the first loan: " + testing::describeAction(signal));
    maybeOnLoan(onLoan, [&] {
        int calls = testing::appCallsSoFar();
        testing::queueNestedSignal(signal);
        say("queued:" + testing::describeAppCalls(calls));
    });
    say("action after the second loan: " + testing::describeAction(signal));
    int calls = testing::appCallsSoFar();
    say("poll: " + testing::signalBlockedCall(signal, true) + testing::describeAppCalls(calls));
    std::exit(0);
}

// The parent's side.

std::unique_ptr<::testing::ChildProcess> startLoanChild(const std::string& tried, bool onLoan)
{
    return std::make_unique<::testing::ChildProcess>(
        testing::crashChildCommand("EMBBorrowedSignalChild.DISABLED_Run",
            { std::string(kLoanCaseVariable) + "=" + tried,
                std::string(kLoanVariable) + "=" + (onLoan ? "1" : "0") }));
}

// What a loan cannot keep: whether a call the delivery interrupts restarts (the kit's requests must not cut
// the app's calls short). The read's own outcome is left out of the comparison.
std::string withoutReadOutcome(const std::string& said)
{
    std::string kept;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        std::string line = said.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (!line.starts_with("read: "))
            kept += line;
        start = end == std::string::npos ? said.size() : end + 1;
    }
    return kept;
}

TEST(EMBBorrowedSignalTest, ADeliveryThatIsNotTheKitsMeetsTheAppsActionAsWithoutTheLoan)
{
    struct Run {
        std::string tried;
        std::unique_ptr<::testing::ChildProcess> onLoan;
        std::unique_ptr<::testing::ChildProcess> without;
    };
    std::vector<Run> runs;
    for (AppDisposition disposition :
        { AppDisposition::Default, AppDisposition::Ignore, AppDisposition::Handler }) {
        for (unsigned flag : testing::kAppSignalFlags) {
            std::string tried = testing::appDispositionName(disposition) + "-" + testing::appFlagName(flag);
            runs.push_back({ tried, startLoanChild(tried, true), startLoanChild(tried, false) });
        }
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.tried);
        auto [kitLines, onLoan] = testing::splitKitLines(testing::scenarioOutput(*run.onLoan));
        std::string without = testing::scenarioOutput(*run.without);
        EXPECT_FALSE(without.empty());
        EXPECT_EQ(withoutReadOutcome(onLoan), withoutReadOutcome(without));
        EXPECT_EQ(testing::childEnd(*run.onLoan), testing::childEnd(*run.without));
        EXPECT_EQ(kitLines, "kit: the kit's requests that reached the kit: 1, the app's handler: 0\n");
    }
}

}
}
