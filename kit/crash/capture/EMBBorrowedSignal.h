#pragma once

#include <atomic>
#include <csignal>
#include <sys/types.h>

namespace kit {

/// A real-time signal the kit borrows from the app only while it asks threads for something (to take a
/// signal stack, to stop for a capture), so that the signal stays the app's own, flag for flag: outside a
/// loan the app's action is in place, untouched. During one the kit's handler is, and it tells the kit's
/// requests (send(), marked as the kit's) from every other delivery, which it hands to passOn(): the app's
/// action takes it as it would without the kit. Its handler runs with the mask it asked for (its sa_mask and,
/// unless SA_NODEFER, its signal, over the mask of the code it interrupts) and its SA_SIGINFO and
/// SA_RESETHAND; the default action ends the process by the signal; an ignored delivery does nothing. What a
/// loan cannot keep: a call such a delivery interrupts restarts where it can, whatever the app's
/// SA_RESTART (the kit's own requests must not cut the app's calls short), an ignored one still interrupts
/// the calls any handler does (nanosleep, poll), and the handler runs on the stack the loan's flags choose
/// (SA_ONSTACK or not), whatever its own action asks.
/// No heap, no lock: safe in a signal handler.
class EMBBorrowedSignal {
public:
    using Handler = void (*)(int, siginfo_t*, void*);

    /// Puts `handler` in place for `signal` (SA_SIGINFO and SA_RESTART, plus `flags`, `mask` blocked while it
    /// runs), keeping the app's action; nothing when it is in place already. False when it cannot.
    bool take(int signal, Handler handler, int flags, const sigset_t& mask);

    /// Ends the loan: puts the app's action back, unless the app has put another in place meanwhile, which
    /// stays. With `discardRequests` (a request may still be pending on a thread that has not taken it)
    /// ignoring the signal for a moment first discards every delivery of it still pending, so that none
    /// reaches the app's action.
    void giveBack(bool discardRequests);

    /// In the kit's handler, for a delivery that is not one of the kit's requests: what the app's action does
    /// with it.
    void passOn(int signal, siginfo_t* info, void* context);

    /// Sends a request of the kit's to thread `tid` of this process; false when it cannot be sent.
    static bool send(int signal, pid_t tid);

    /// Whether a delivery is a request send() sent.
    static bool isRequest(const siginfo_t* info);

private:
    int m_signal { 0 };
    Handler m_handler { nullptr };
    struct sigaction m_app { };
    /// The app's handler had SA_RESETHAND and ran during the loan: its action is the default one now.
    std::atomic<bool> m_reset { false };
    bool m_taken { false };
};

}
