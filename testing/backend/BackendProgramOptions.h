#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The command line of zorvik-backend (main.cpp tells what each option does).

namespace testing::program {

/// An account --account opens: the freelancer's e-mail and PIN.
struct Account {
    std::string email;
    std::string pin;
};

/// A --fail: the requests it answers with `status`, and how many of them (all without a count).
struct Failure {
    std::string method;
    std::string pattern;
    int status { 0 };
    std::optional<std::size_t> times;
};

/// The options given, each as its default when it is not.
struct Options {
    int port { 0 };
    bool watchStdin { false };
    bool help { false };
    /// Whether the program only prints the company register.
    bool listCompanies { false };
    std::vector<Account> accounts;
    std::string logFile;
    std::string reportsDirectory;
    std::string stateFile;
    std::vector<Failure> failures;
    /// How late every answer goes out, in seconds (0: as soon as it is ready).
    double delay { 0 };
};

/// The options, or why the arguments were refused.
struct ParsedOptions {
    std::optional<Options> options;
    std::string error;
};

/// The options of the arguments argv[1] to argv[argc - 1].
ParsedOptions parseOptions(int argc, char** argv);

}
