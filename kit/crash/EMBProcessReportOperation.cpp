/*
 * Symbolicates a report's crash records: for each symbolicatable file with no ".symbolicated"
 * companion yet, it reads the thread stacks, resolves and demangles their frames and writes the
 * result to the companion. main() first collects the files still to do, then loads binary images
 * once from the report's image file, and runs symbolicateFile() on each, stopping between files if
 * cancelled. Because a companion's presence marks its file as done, a run after an interruption
 * redoes only the files that lack one.
 */
#include "kit/crash/EMBProcessReportOperation.h"

#include "kit/crash/EMBDemangleOperation.h"
#include "kit/crash/EMBKitLog.h"
#include "kit/crash/EMBSerializeSymbolicatedFramesOperation.h"
#include "kit/crash/EMBSymbolicationOperation.h"
#include "kit/crash/capture/EMBFileReader.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Log.h"

#include <filesystem>

namespace kit {
namespace {

// Builds one frame per stacktrace entry; entries that are not positive integers become address 0,
// which the resolver leaves unsymbolicated, so frame positions stay aligned with the record.
std::vector<EMBStackFrame> framesOf(const platform::foundation::Value& thread)
{
    std::vector<EMBStackFrame> frames;
    auto object = thread.dictionary();
    auto stacktrace = object ? object->get("stacktrace").array() : nullptr;
    if (!stacktrace)
        return frames;
    for (const auto& entry : *stacktrace) {
        auto address = entry.integer();
        frames.push_back(EMBStackFrame::stackFrameWithAddress(address && *address > 0 ? *address : 0));
    }
    return frames;
}

}

EMBProcessReportOperation::EMBProcessReportOperation(
    std::shared_ptr<EMBInternalReport> report, std::shared_ptr<EMBSymbolResolver> symbolResolver)
    : m_report(std::move(report))
    , m_symbolResolver(std::move(symbolResolver))
{
}

void EMBProcessReportOperation::main()
{
    // Without a report or a resolver there is nothing to do.
    if (!m_report || !m_symbolResolver)
        return;
    // A companion is renamed into place whole: its record is done, and stays as it was written.
    std::vector<std::string> unprocessed;
    m_report->enumerateSymbolicatableFilesInContent([&](const std::string& path) {
        std::error_code error;
        if (std::filesystem::exists(path, error) && !std::filesystem::exists(companionPath(path), error))
            unprocessed.push_back(path);
    });
    // Binary images are loaded only when some file needs work; a failed load ends the run with no
    // companions written.
    if (unprocessed.empty() || !m_symbolResolver->loadBinaryImagesFromFile(m_report->binaryImagePath()))
        return;
    for (const auto& path : unprocessed) {
        // Checked per file, so cancelling leaves finished files with their companions and the rest
        // for a later run.
        if (isCancelled())
            return;
        symbolicateFile(path, m_symbolResolver);
    }
}

std::string EMBProcessReportOperation::companionPath(const std::string& path)
{
    return path + ".symbolicated";
}

std::optional<EMBThreadArray> EMBProcessReportOperation::threadArrayFromFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    // A damaged file still yields its complete records, which are used after the warning below.
    auto sections = EMBFileReadSections(path, false);
    if (!sections)
        return std::nullopt;
    if (sections->partial())
        EMBKitLog::symbolication().write(
            "crash record " + path + " is damaged: symbolicating its whole records");
    // Only the first record holding a "threads" array is used; later records are ignored.
    for (const auto& record : sections->records) {
        auto threads = record->get("threads").array();
        if (!threads)
            continue;
        EMBThreadArray threadArray;
        for (const auto& thread : *threads)
            threadArray.push_back(framesOf(thread));
        return threadArray;
    }
    EMBKitLog::symbolication().write("crash record " + path + " holds no threads");
    return std::nullopt;
}

void EMBProcessReportOperation::symbolicateFile(
    const std::string& path, const std::shared_ptr<const EMBSymbolResolver>& resolver)
{
    auto threads = threadArrayFromFile(path);
    if (!threads)
        return;
    auto threadArray = std::make_shared<EMBThreadArray>(std::move(*threads));
    // The three steps run in order on one shared array: resolve symbols, demangle names, then
    // write the companion.
    EMBSymbolicationOperation(threadArray, resolver).start();
    EMBDemangleOperation(threadArray).start();
    EMBSerializeSymbolicatedFramesOperation(threadArray, companionPath(path)).start();
}

}
