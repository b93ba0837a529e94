#pragma once

#include "testing/ChildProcess.h"

#include <csignal>
#include <string>
#include <utility>

namespace kit::testing {

// What an app does with a real-time signal of its own, as a child program shows it line by line: the same
// steps with and without the kit must say the same and end the same way.

enum class AppDisposition { Default, Ignore, Handler };

/// The flags each disposition is tried with: none, then each alone.
inline constexpr unsigned kAppSignalFlags[] { 0, SA_RESTART, SA_RESETHAND, SA_NODEFER, SA_SIGINFO };

/// "none", "SA_RESTART", ...
std::string appFlagName(unsigned flag);
/// "default", "ignore", "handler".
std::string appDispositionName(AppDisposition disposition);

/// Puts the app's action of `signal` in place: `disposition` with `flag`, SIGUSR2 in its mask; its handler
/// notes how each call found the thread's mask and what it was told.
void installAppAction(int signal, AppDisposition disposition, unsigned flag);

/// The action of `signal` now: whose handler (the app's, another, the default, ignored), flags and mask.
std::string describeAction(int signal);

/// How many calls of the app's handler have begun so far.
int appCallsSoFar();

/// The calls of the app's handler from the `from`th on: depth, whether its own signal and SIGUSR2 were
/// blocked, the code and value it was told.
std::string describeAppCalls(int from);

/// Sends `signal` to a thread parked in a pipe's read (or poll, with `polls`), waits until the delivery is
/// over (taken, the app's handler returned, the call ended or back in place), ends the call and answers what
/// it answered: "went on (1)" or the error that cut it short.
std::string signalBlockedCall(int signal, bool polls);

/// Queues `signal` with the value 42 to the calling thread, whose handler (the app's) sends it once more from
/// inside its first call.
void queueNestedSignal(int signal);

/// How a child ended: "exit N" or "signal N", waiting up to kCaptureChildLimit.
std::string childEnd(::testing::ChildProcess& child);

/// What a scenario said, the kit's own lines ("kit: ...") apart from the others.
std::pair<std::string, std::string> splitKitLines(const std::string& said);

}
