/*
 * Records exceptions into crash report files. Objective-C and C++ exceptions come from
 * EMBTerminateHandler, which EMBExceptionInitialize installs for std::terminate, or from
 * EMBExceptionRecordNSException. They are written under an EMBCaptureTurn to the context's
 * exception file, followed by EMBHandler's capture, and delivery is then attempted. Other types go
 * to the user logging custom exception storage instead. EMBExceptionWrite lays out the exception
 * section that both paths share.
 */
#include "kit/crash/capture/EMBException.h"

#include "kit/crash/EMBUserLogging.h"

#include "kit/crash/capture/EMBCaptureTurn.h"
#include "kit/crash/capture/EMBCaptureUtilities.h"
#include "kit/crash/capture/EMBContext.h"
#include "kit/crash/capture/EMBCrashMessages.h"
#include "kit/crash/capture/EMBDemangle.h"
#include "kit/crash/capture/EMBHandler.h"
#include "kit/crash/capture/EMBSDKLog.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <string>
#include <unistd.h>

namespace kit {
namespace {

const char* typeName(EMBExceptionType type)
{
    switch (type) {
    case EMBExceptionType::ObjectiveC:
        return "objective-c";
    case EMBExceptionType::Cpp:
        return "c++";
    case EMBExceptionType::Javascript:
        return "javascript";
    case EMBExceptionType::Custom:
        return "custom";
    }
    // Reached only for a value outside the enum's named cases.
    return "unknown";
}

bool isFatal(EMBExceptionType type)
{
    // Only these two types take the exception-file and capture-turn path in EMBExceptionRecord.
    return type == EMBExceptionType::ObjectiveC || type == EMBExceptionType::Cpp;
}

void recordCpp(const std::string& name, const char* reason)
{
    EMBExceptionRecord(EMBExceptionType::Cpp, name.c_str(), reason, {}, true);
}

// Rethrows the exception that ends the process to learn what it is.
void recordCurrentException()
{
    // Both are needed; either is empty when terminate runs with no exception in flight.
    std::type_info* type = abi::__cxa_current_exception_type();
    std::exception_ptr current = std::current_exception();
    if (type == nullptr || !current) {
        EMBSDKFileLog("%s: no active exception\n", "EMBTerminateHandler");
        return;
    }
    EMBSDKFileLog("%s: Recording exception of type '%s'\n", "EMBTerminateHandler", type->name());
    std::string name = EMBDemangleTypeName(type->name());
    const char* what = nullptr;
    // The first rethrow only fetches what() for the terminate message; what stays null for
    // anything not derived from std::exception.
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        what = exception.what();
    } catch (...) {
    }
    EMBCrashMessagesSetTerminateMessage(name.c_str(), what);
    try {
        std::rethrow_exception(current);
    } catch (const platform::foundation::NamedException& exception) {
        EMBExceptionRecordNSException(exception);
    } catch (const char* text) {
        recordCpp(name, text);
    } catch (const std::string& text) {
        recordCpp(name, text.c_str());
    } catch (const std::exception& exception) {
        recordCpp(name, exception.what());
    } catch (const std::exception* exception) {
        // A thrown null pointer is recorded with an empty reason.
        recordCpp(name, exception != nullptr ? exception->what() : "");
    } catch (...) {
        recordCpp(name, "");
    }
}

}

bool EMBExceptionInitialize(EMBExceptionState* state)
{
    if (state == nullptr)
        return false;
    // Any file already at the path is removed; a failure is only logged and setup goes on.
    if (!EMBUnlinkIfExists(state->path))
        EMBSDKFileLog("%s: Unable to reset the exception file %s\n", __func__, strerrordesc_np(errno));
    // The replaced handler is kept so that EMBExceptionUninstall and EMBTerminateHandler can hand
    // control back to it.
    state->previousHandler = std::set_terminate(EMBTerminateHandler);
    return true;
}

void EMBExceptionUninstall(EMBExceptionState* state)
{
    // The earlier handler is put back only while ours is installed, so a handler set after ours is
    // not undone.
    if (state != nullptr && std::get_terminate() == EMBTerminateHandler)
        std::set_terminate(state->previousHandler);
}

void EMBTerminateHandler()
{
    EMBSDKFileLog("%s: C++ terminate handler invoked\n", __func__);
    EMBReadOnlyContext* context = EMBCurrentContext().readOnly.load();
    // With no read-only context there is no handler to return to: the exception still goes to the
    // recorder, and the process aborts.
    std::terminate_handler previous = context != nullptr ? context->exception.previousHandler : nullptr;
    bool restoredBefore = false;
    {
        // The turn is taken before the handler before is put back: another thread that terminates from then
        // on goes through that handler to an abort whose capture waits for this record.
        EMBCaptureTurn turn;
        // A previous handler equal to this one would call back into itself, so it is dropped.
        if (previous == EMBTerminateHandler) {
            EMBSDKFileLog("%s: Error: original handler was set recursively\n", __func__);
            previous = nullptr;
        } else if (previous != nullptr) {
            EMBSDKFileLog("%s: restoring pre-existing handler\n", __func__);
            // set_terminate returns the handler it replaces. If that already is previous, another
            // thread restored it first and records its own exception, so this thread skips
            // recording.
            restoredBefore = std::set_terminate(previous) == previous;
        }
        if (!restoredBefore)
            recordCurrentException();
    }
    // Another thread's exception is recorded, and that thread ends the process. This one aborts only once
    // the turn is let go: the abort's capture, or another thread's, must not wait for a turn nobody gives
    // back.
    if (restoredBefore) {
        EMBSDKFileLog("%s: handler has already been restored, aborting\n", __func__);
        std::abort();
    }
    if (previous != nullptr) {
        EMBSDKFileLog("%s: invoking pre-existing handler\n", __func__);
        // If the previous handler returns, the abort below still ends the process.
        previous();
    }
    EMBSDKFileLog("%s: aborting\n", __func__);
    std::abort();
}

void EMBExceptionRecordNSException(const platform::foundation::NamedException& exception)
{
    EMBSDKFileLog("%s: Recording an NSException\n", __func__);
    std::vector<EMBStackFrame> frames;
    for (std::uintptr_t address : exception.callStackReturnAddresses())
        frames.push_back(EMBStackFrame::stackFrameWithAddress(address));
    EMBExceptionRecord(
        EMBExceptionType::ObjectiveC, exception.name().c_str(), exception.reason().c_str(), frames, true);
}

void EMBExceptionRecord(EMBExceptionType type, const char* name, const char* reason,
    const std::vector<EMBStackFrame>& frames, bool deliver)
{
    // With no context there is nowhere to write, so the record is dropped.
    if (!EMBContextIsInitialized())
        return;
    EMBReadOnlyContext* readOnly = EMBCurrentContext().readOnly.load();
    EMBSDKFileLog("%s: Recording an exception structure (%d, %d)\n", __func__, int(deliver), int(isFatal(type)));
    if (isFatal(type)) {
        // Written one at a time with every other capture, each on the thread that ends the process.
        bool written = false;
        {
            EMBCaptureTurn turn;
            EMBFile file;
            written = EMBFileInitWithPath(&file, readOnly->exception.path, false);
            if (written) {
                EMBExceptionWrite(&file, type, name, reason, frames);
                // In the same file, the exception section is followed by EMBHandler's capture for
                // this thread.
                EMBHandler(&file, gettid(), nullptr);
                EMBFileClose(&file);
            }
        }
        // Delivery is attempted only after the turn is given back.
        if (!written)
            EMBSDKFileLog("%s: Unable to open exception file\n", __func__);
        else if (deliver)
            EMBHandlerAttemptImmediateDelivery();
    } else if (const EMBUserLoggingStorages* storages = EMBUserLoggingCurrentStorages()) {
        EMBUserLoggingWriteAndCheckABFiles(&storages->customExceptionStorage,
            &EMBUserLoggingCurrentState()->customExceptionStorageCurrentFile,
            [&](EMBFile* file) { EMBExceptionWrite(file, type, name, reason, frames); });
    }
    EMBSDKFileLog("%s: Finished recording an exception structure\n", __func__);
}

bool EMBExceptionWrite(EMBFile* file, EMBExceptionType type, const char* name, const char* reason,
    const std::vector<EMBStackFrame>& frames)
{
    EMBFileWriteSectionStart(file, "exception");
    EMBFileWriteHashStart(file);
    EMBFileWriteHashEntryString(file, "type", typeName(type));
    // Name and reason are hex-encoded, as are symbol, library and file below.
    EMBFileWriteHashEntryHexEncodedString(file, "name", name);
    EMBFileWriteHashEntryHexEncodedString(file, "reason", reason);
    // The time is taken when the record is written, in seconds since the epoch.
    EMBFileWriteHashEntryUint64(file, "time", std::uint64_t(std::time(nullptr)));
    // With no frames, the frames key is left out altogether.
    if (!frames.empty()) {
        EMBFileWriteHashKey(file, "frames");
        EMBFileWriteArrayStart(file);
        for (const EMBStackFrame& frame : frames) {
            EMBFileWriteHashStart(file);
            EMBFileWriteHashEntryUint64(file, "pc", frame.address);
            if (frame.symbol)
                EMBFileWriteHashEntryHexEncodedString(file, "symbol", frame.symbol->c_str());
            EMBFileWriteHashEntryUint64(file, "offset", frame.offset);
            if (frame.library)
                EMBFileWriteHashEntryHexEncodedString(file, "library", frame.library->c_str());
            if (frame.fileName)
                EMBFileWriteHashEntryHexEncodedString(file, "file", frame.fileName->c_str());
            EMBFileWriteHashEntryUint64(file, "line", std::uint32_t(frame.lineNumber));
            EMBFileWriteHashEnd(file);
        }
        EMBFileWriteArrayEnd(file);
    }
    EMBFileWriteHashEnd(file);
    return EMBFileWriteSectionEnd(file);
}

void EMBExceptionCheckHandlers()
{
    std::terminate_handler handler = std::get_terminate();
    // This only warns: when another handler has replaced ours, its symbol and image are logged.
    if (handler == EMBTerminateHandler)
        return;
    EMBLookupFunctionPointer(reinterpret_cast<const void*>(handler), [](const char* symbol, const char* image) {
        platform::foundation::Log("[Ember:Crash]")
            .write(std::string("Warning: std::get_terminate is '") + (symbol != nullptr ? symbol : "(null)")
                + "' in '" + (image != nullptr ? image : "(null)") + "'");
    });
}

void EMBExceptionRaiseTestCppException()
{
    // recordCurrentException records a thrown const char* as a C++ exception, with the text as the
    // reason.
    throw "Ember C++ Test Exception";
}

void EMBExceptionRaiseTestObjCException()
{
    // recordCurrentException routes a NamedException through EMBExceptionRecordNSException as an
    // Objective-C exception.
    throw platform::foundation::NamedException(
        "EmberTestException", "This is an Objective-C exception using for testing.");
}

}
