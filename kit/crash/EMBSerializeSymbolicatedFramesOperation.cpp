/*
 * Writes symbolicated threads to the output path as one "threads" section: an array per thread,
 * with each frame a hash of symbol, offset and library. The file is written to a hidden sibling
 * and renamed into place, and m_written is set only after the rename, so the output path either
 * holds a complete file or nothing new.
 */
#include "kit/crash/EMBSerializeSymbolicatedFramesOperation.h"

#include "kit/crash/EMBKitLog.h"
#include "kit/crash/capture/EMBFile.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace kit {
namespace {

}

void EMBSerializeSymbolicatedFramesOperation::main()
{
    std::filesystem::path output(m_outputPath);
    // Hidden sibling in the same directory, e.g. "/r/a.symbolicated" becomes "/r/.a.symbolicated",
    // so the rename stays within one directory.
    std::string partial = (output.parent_path() / ("." + output.filename().string())).string();
    if (!write(partial)) {
        unlink(partial.c_str());
        return;
    }
    if (std::rename(partial.c_str(), m_outputPath.c_str()) != 0) {
        EMBKitLog::symbolication().write("Failed to move output file into place: " + m_outputPath);
        unlink(partial.c_str());
        return;
    }
    m_written = true;
}

bool EMBSerializeSymbolicatedFramesOperation::write(const std::string& path) const
{
    EMBFile file;
    if (!EMBFileInitWithPathMode(&file, path.c_str(), false, true)) {
        EMBKitLog::symbolication().write("Failed to create output file");
        return false;
    }
    static const EMBThreadArray kNoThreads;
    // With no thread array, an empty "threads" array is written.
    const EMBThreadArray& threads = threadArray() ? *threadArray() : kNoThreads;
    bool ok = EMBFileWriteSectionStart(&file, "threads") && EMBFileWriteArrayStart(&file);
    for (const auto& thread : threads) {
        ok = ok && EMBFileWriteArrayStart(&file);
        for (const EMBStackFrame& frame : thread) {
            // A missing symbol or library is written as an empty string; once ok is false, the &&
            // chain skips every later write.
            ok = ok && EMBFileWriteHashStart(&file)
                && EMBFileWriteHashEntryString(&file, "symbol", frame.symbol.value_or("").c_str())
                && EMBFileWriteHashEntryUint64(&file, "offset", frame.offset)
                && EMBFileWriteHashEntryString(&file, "library", frame.library.value_or("").c_str())
                && EMBFileWriteHashEnd(&file);
        }
        ok = ok && EMBFileWriteArrayEnd(&file);
    }
    ok = ok && EMBFileWriteArrayEnd(&file) && EMBFileWriteSectionEnd(&file);
    // Close is evaluated first so the file is closed even after a write failure.
    ok = EMBFileClose(&file) && ok;
    if (!ok)
        EMBKitLog::symbolication().write("Failed to write output file " + m_outputPath);
    return ok;
}

}
