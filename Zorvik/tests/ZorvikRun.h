#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::test {

/// One run of the zorvik program as a child process.
struct ProgramRun {
    std::string output;
    /// The exit status; none when the program died by a signal (see signal) or did not end.
    std::optional<int> status;
    /// The signal the program died by, if it did.
    std::optional<int> signal;
    std::chrono::steady_clock::duration took {};
};

/// Whether a run's output holds what the program writes to standard error too.
enum class WithErrors { No, Yes };

/// Runs the zorvik program with `arguments`, `commands` on its standard input, until it ends.
ProgramRun runZorvik(
    std::vector<std::string> arguments, const std::string& commands = "", WithErrors errors = WithErrors::No);

/// While it lives, the test's working folder is the repository's, as for `scripts/run`, so that the programs
/// find the files the examples name.
class InTheRepository {
public:
    InTheRepository() { std::filesystem::current_path(ZORVIK_REPOSITORY_DIR); }
    ~InTheRepository() { std::filesystem::current_path(m_before); }
    InTheRepository(const InTheRepository&) = delete;
    InTheRepository& operator=(const InTheRepository&) = delete;

private:
    std::filesystem::path m_before { std::filesystem::current_path() };
};

/// The lines of `output` that start with `prefix`, without it, in order.
std::vector<std::string> linesAfter(const std::string& output, const std::string& prefix);

}
