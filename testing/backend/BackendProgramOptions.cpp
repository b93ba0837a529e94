/*
 * Turns the program's arguments into an Options record in one left-to-right pass. Each flag either
 * sets a switch, takes the argument or arguments after it, or ends the parse with a ParsedOptions
 * that holds no options and a message. Values are checked as they are read: parseNumber checks
 * whole-text numbers against a range, and parseAccount checks E-MAIL:PIN pairs. A flag that wants
 * a value but comes last falls through to the shared "needs ..." branch, so the parse never reads
 * past argv.
 */
#include "testing/backend/BackendProgramOptions.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

namespace testing::program {

namespace {

// The whole of `text` as a number in [minimum, maximum], or nullopt.
template<typename Number>
std::optional<Number> parseNumber(std::string_view text, Number minimum, Number maximum)
{
    Number value {};
    // from_chars stops at the first character it cannot use, so "8080x" leaves `end` before the
    // "x" and is refused. A value beyond the type's range reports an error instead.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written so that a number that is none (a "nan" read as seconds) is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()
        || !(value >= minimum && value <= maximum))
        return std::nullopt;
    return value;
}

// "E-MAIL:PIN", split at the last colon; both parts must be there.
std::optional<Account> parseAccount(std::string_view text)
{
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    return Account { std::string(text.substr(0, colon)), std::string(text.substr(colon + 1)) };
}

// `what` refused, as a ParsedOptions.
ParsedOptions refused(std::string what)
{
    return { std::nullopt, std::move(what) };
}

}

ParsedOptions parseOptions(int argc, char** argv)
{
    Options options;
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Only a flag with a following argument takes a value branch. Otherwise it reaches the
        // "needs a value" branch below.
        bool hasValue = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--companies") {
            options.listCompanies = true;
        } else if (argument == "--watch-stdin") {
            options.watchStdin = true;
        } else if (argument == "--account" && hasValue) {
            // The pre-increment takes the value here, and the loop's own ++i then moves past it.
            auto account = parseAccount(argv[++i]);
            if (!account)
                return refused("--account takes E-MAIL:PIN, not \"" + std::string(argv[i]) + "\"");
            options.accounts.push_back(*account);
        } else if (argument == "--log" && hasValue) {
            if (!options.logFile.empty())
                return refused("--log is given twice");
            options.logFile = argv[++i];
            if (options.logFile.empty())
                return refused("--log needs a file");
        } else if (argument == "--port" && hasValue) {
            // Port 0 is accepted as written.
            auto port = parseNumber(argv[++i], 0, 65535);
            if (!port)
                return refused("--port takes a number from 0 to 65535, not \"" + std::string(argv[i]) + "\"");
            options.port = *port;
        } else if (argument == "--reports" && hasValue) {
            if (!options.reportsDirectory.empty())
                return refused("--reports is given twice");
            options.reportsDirectory = argv[++i];
            if (options.reportsDirectory.empty())
                return refused("--reports needs a folder");
        } else if (argument == "--state" && hasValue) {
            if (!options.stateFile.empty())
                return refused("--state is given twice");
            options.stateFile = argv[++i];
            if (options.stateFile.empty())
                return refused("--state needs a file");
        } else if (argument == "--delay" && hasValue) {
            // "nan" fails the range test in parseNumber, and "inf" is above 600, so both are
            // refused.
            auto delay = parseNumber(argv[++i], 0.0, 600.0);
            if (!delay)
                return refused(
                    "--delay takes a number of seconds from 0 to 600, not \"" + std::string(argv[i]) + "\"");
            options.delay = *delay;
        } else if (argument == "--fail" && i + 3 < argc) {
            Failure failure { argv[i + 1], argv[i + 2], 0, std::nullopt };
            auto status = parseNumber(argv[i + 3], 100, 599);
            if (failure.method.empty())
                return refused("--fail needs a method (\"*\" for any)");
            if (!failure.pattern.starts_with("/"))
                return refused("--fail needs a path starting with /, not \"" + failure.pattern + "\"");
            if (!status)
                return refused(
                    "--fail takes a status from 100 to 599, not \"" + std::string(argv[i + 3]) + "\"");
            failure.status = *status;
            // Skips past the three values just used.
            i += 3;
            if (i + 1 < argc) {
                std::string_view next = argv[i + 1];
                // A trailing count is optional. "--fail GET /x 500 2" sets times to 2. "--fail GET
                // /x 500 --port 80" leaves times unset, meaning all requests, and the next loop
                // turn reads "--port". A "0" is refused, because it is neither a count of 1 or
                // more nor a flag.
                if (auto times = parseNumber<std::size_t>(next, 1, SIZE_MAX)) {
                    failure.times = times;
                    ++i;
                } else if (!next.starts_with("-")) {
                    return refused("--fail takes a count of 1 or more after the status, not \""
                        + std::string(next) + "\"");
                }
            }
            options.failures.push_back(std::move(failure));
        } else if (argument == "--account" || argument == "--log" || argument == "--port"
            || argument == "--reports" || argument == "--state" || argument == "--delay"
            || argument == "--fail") {
            // Reached only when a value flag lacks its arguments, for example "--port" as the last
            // argument.
            return refused(std::string(argument)
                + (argument == "--fail" ? " needs METHOD PATTERN STATUS" : " needs a value"));
        } else {
            return refused("unknown argument " + std::string(argument));
        }
    }
    // An empty error goes with every successful parse.
    return { options, {} };
}

}
