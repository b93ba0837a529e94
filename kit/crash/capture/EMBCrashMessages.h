#pragma once

#include <cstddef>

namespace kit {

struct EMBFile;

/// Longest message recorded; a longer one is cut.
inline constexpr std::size_t kEMBCrashMessageCapacity { 1024 };

/// Finds where the C library keeps the message it aborts the process with (a failed assertion, a heap or
/// fortify check): glibc's private `__abort_msg`, looked up in its dynamic symbol table. Called while capture
/// is set up; with another C library no such message is recorded.
void EMBCrashMessagesInitialize();

/// Keeps the message of the C++ exception that ends the process, in the words the C++ runtime prints:
/// "terminate called after throwing an instance of '<type>'" and, when there is one, "\n  what():  <what>",
/// then a line feed. Copied (cut at kEMBCrashMessageCapacity); the first exception to terminate wins. Called
/// by the terminate handler.
void EMBCrashMessagesSetTerminateMessage(const char* typeName, const char* what);

/// Writes, as hex-encoded array entries, each message the ending process holds: the C library's abort
/// message (read through the safe memory read into a stack buffer), then the terminate message. Nothing
/// when the process holds neither. Allocates nothing and takes no lock: safe in a signal handler.
bool EMBCrashMessagesWrite(EMBFile* file);

}
