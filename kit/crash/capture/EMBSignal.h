#pragma once

#include "kit/crash/capture/EMBContext.h"

#include <csignal>
#include <cstddef>

namespace kit {

/// Starts "signal.embrecord" afresh and installs EMBSignalHandler for the fatal signals, on the thread's
/// alternate stack, keeping each signal's previous handler to hand the fault back to. The handler writes the
/// report on a stack of the kit's own, so that an alternate stack of any size serves (runtimes give threads
/// 8 KB ones): a thread's stack of the app's stays in place, and the kit gives its own only to a thread that
/// has none.
bool EMBSignalInitialize(EMBSignalState* state);
/// Puts the previous handlers back: for tests and shutdown.
void EMBSignalUninstall(EMBSignalState* state);

/// The fatal signals' handler. The first fault of the process writes the "signal" record and the fault
/// path's records, hands the signals back to the handlers that were there before and lets the fault recur
/// under them (raising it again, with its siginfo, where returning would not repeat it). A handler of the
/// app's runs only once this one has returned, so that it gets the mask, stack, siginfo and errno it would
/// get without the kit, and a siglongjmp out of it leaves the mask it would. A fault of another thread
/// meanwhile waits until the report is written, then takes the same way out.
void EMBSignalHandler(int number, siginfo_t* info, void* machineContext);

/// Sets the fatal signals to their default action. Async-signal-safe.
bool EMBSignalSafeRemoveHandlers();
/// Sets the fatal signals to their default action, then installs the saved previous handlers.
/// Async-signal-safe.
bool EMBSignalSafeInstallPreexistingHandlers(const EMBSignalState* state);

/// The signal's name ("SIGSEGV"; "UNKNOWN" for a signal not handled here) and its code's name ("ABORT" for
/// SIGABRT, else none).
void EMBSignalNameLookup(int number, int code, const char** name, const char** codeName);

/// Calls `block(index, number)` for each fatal signal the handler takes, in the order of every loop over
/// them. Allocates nothing: safe in a signal handler.
template<typename Block> void EMBSignalEnumerateHandledSignals(Block&& block)
{
    for (std::size_t index = 0; index < kEMBFatalSignalCount; ++index)
        block(index, kEMBFatalSignals[index]);
}

/// Warns on standard error of each fatal signal whose handler is not EMBSignalHandler.
void EMBSignalCheckHandlers();

}
