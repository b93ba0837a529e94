#include "kit/crash/capture/EMBBorrowedSignal.h"

#include <cstring>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace kit {
namespace {

// The value every request of the kit carries: this byte's address, which nobody else sends.
const char g_kitRequestMark { 0 };

bool isHandler(const struct sigaction& action, EMBBorrowedSignal::Handler handler)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handler;
}

bool sameAction(const struct sigaction& one, const struct sigaction& other)
{
    return one.sa_handler == other.sa_handler && one.sa_flags == other.sa_flags
        && std::memcmp(&one.sa_mask, &other.sa_mask, sizeof one.sa_mask) == 0;
}

}

bool EMBBorrowedSignal::take(int signal, Handler handler, int flags, const sigset_t& mask)
{
    // Read first, so that a delivery while the kit's handler goes in already finds the app's action here.
    struct sigaction app { };
    if (sigaction(signal, nullptr, &app) != 0)
        return false;
    if (isHandler(app, handler))
        return true;
    m_signal = signal;
    m_handler = handler;
    m_app = app;
    m_reset.store(false, std::memory_order_release);
    struct sigaction action { };
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART | flags;
    action.sa_mask = mask;
    struct sigaction found { };
    if (sigaction(signal, &action, &found) != 0)
        return false;
    if (!sameAction(found, app))
        m_app = found;
    m_taken = true;
    return true;
}

void EMBBorrowedSignal::giveBack(bool discardRequests)
{
    if (!m_taken)
        return;
    m_taken = false;
    struct sigaction current { };
    if (sigaction(m_signal, nullptr, &current) != 0)
        return;
    bool ours = isHandler(current, m_handler);
    struct sigaction back = ours ? m_app : current;
    if (ours && m_reset.load(std::memory_order_acquire))
        back.sa_handler = SIG_DFL;
    if (discardRequests) {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        sigaction(m_signal, &ignore, nullptr);
    }
    if (ours || discardRequests)
        sigaction(m_signal, &back, nullptr);
}

void EMBBorrowedSignal::passOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& app = m_app;
    if (app.sa_handler == SIG_IGN)
        return;
    // A handler with SA_RESETHAND gives way to the default action as it is first called.
    bool byDefault = app.sa_handler == SIG_DFL
        || ((app.sa_flags & SA_RESETHAND) != 0 && m_reset.exchange(true, std::memory_order_acq_rel));
    if (byDefault) {
        // The default action, which ends the process: it comes as this handler returns and the signal opens.
        struct sigaction fallback = app;
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        syscall(SYS_tgkill, getpid(), gettid(), signal);
        return;
    }
    // The mask the kernel would have given the app's handler, over that of the code the signal interrupted.
    const auto* frame = static_cast<const ucontext_t*>(context);
    sigset_t mask;
    sigemptyset(&mask);
    for (int number = 1; number < NSIG; ++number) {
        if ((frame != nullptr && sigismember(&frame->uc_sigmask, number) == 1)
            || sigismember(&app.sa_mask, number) == 1)
            sigaddset(&mask, number);
    }
    if ((app.sa_flags & SA_NODEFER) == 0)
        sigaddset(&mask, signal);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if ((app.sa_flags & SA_SIGINFO) != 0)
        app.sa_sigaction(signal, info, context);
    else
        app.sa_handler(signal);
}

bool EMBBorrowedSignal::send(int signal, pid_t tid)
{
    pid_t process = getpid();
    siginfo_t info {};
    info.si_signo = signal;
    info.si_code = SI_QUEUE;
    info.si_pid = process;
    info.si_uid = getuid();
    info.si_value.sival_ptr = const_cast<char*>(&g_kitRequestMark);
    return syscall(SYS_rt_tgsigqueueinfo, process, tid, signal, &info) == 0;
}

bool EMBBorrowedSignal::isRequest(const siginfo_t* info)
{
    return info != nullptr && info->si_code == SI_QUEUE && info->si_pid == getpid()
        && info->si_value.sival_ptr == static_cast<const void*>(&g_kitRequestMark);
}

}
