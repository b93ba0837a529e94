// zorvik-backend: the local back-end as a program, for the app's demo and for
// trying the client by hand.
//
//     zorvik-backend [--port N] [--watch-stdin] [--state FILE] [--account E-MAIL:PIN]... [--log FILE]
//                    [--reports DIR] [--delay SECONDS] [--fail METHOD PATTERN STATUS [COUNT]]...
//     zorvik-backend --help
//
// Serves on 127.0.0.1 only, on port N (0, the default, lets the system pick
// one). The first line written to standard output is
// "listening on 127.0.0.1:PORT", flushed at once, so a caller can read the
// chosen port. The program runs until SIGINT or SIGTERM; with --watch-stdin it
// also stops when its standard input reaches end of file, so a parent that
// keeps a pipe to it open stops it by closing the pipe, or by going away.
// With --state, the accounts, businesses, invoices, log-in tokens and photos live in the SQLite file FILE
// (made when missing): a back-end started again on it carries on, and one killed at any moment loses
// nothing it answered 2xx for. Without it they live in memory and go with the program.
// Each --account opens a ready account before serving: the freelancer E-MAIL
// with the password PIN, a business named "Demo Business", and an empty VAT
// registration and bank account, as a finished sign-up leaves them (an account the state file already
// holds is left as it is).
// With --log, each answer adds a line "METHOD PATH STATUS" to FILE (made anew), as it goes out; a dropped
// connection shows the status "dropped". The log never holds a query, a header or a body.
// With --reports, each crash report the kit service stores is written into DIR/<report id> ("-" for a
// report without one), one file per file part under the part's name, inflated.
// With --delay, every answer of the services goes out SECONDS late, as over a slow phone network.
// Each --fail answers requests of METHOD ("*" for any) whose path matches PATTERN (segments ":name" and a
// final "*") with STATUS and an error body: the next COUNT of them, or all without a count.
// Exit status: 0 after a stop (or the help), 2 for bad arguments (a malformed or repeated
// account included), told on standard error with the usage, 1 when it cannot serve (a port in use, told
// with what holds it; a log or reports folder it cannot write, a state file it cannot use).
//
// The back-end itself always listens on a port the system picks; for a given
// port the program puts a relay on 127.0.0.1:N in front of it that passes
// every request through and every answer back, and points the configuration's
// redirect URL at the given port.

#include "testing/backend/Backend.h"
#include "testing/backend/BackendProgramOptions.h"
#include "testing/backend/CompanyRegister.h"
#include "testing/backend/PortHolder.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "testing/server/RawBodies.h"

#include <httplib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Serves 127.0.0.1:port by passing each request on to the back-end on 127.0.0.1:target.
class Relay {
public:
    Relay(int port, int target)
    {
        auto forward = [target](const httplib::Request& request, httplib::Response& response) {
            httplib::Client client("127.0.0.1", target);
            // The target goes on as it came: the library would escape an activity ping's ";" separators.
            client.set_url_encode(false);
            httplib::Request outgoing;
            outgoing.method = request.method;
            outgoing.path = request.target;
            outgoing.body = request.body;
            auto headers = request.headers;
            testing::unmaskContentType(headers);
            for (const auto& [name, value] : headers) {
                if (!isLocalHeader(name))
                    outgoing.headers.emplace(name, value);
            }
            // The address the caller reached, as the kit settings name it back to the app: the relay's port,
            // which a device keeps from one run to the next, not the back-end's own.
            outgoing.headers.emplace("Host", request.get_header_value("Host"));
            auto answer = client.send(outgoing);
            if (!answer) {
                response.status = 502;
                return;
            }
            response.status = answer->status;
            for (const auto& [name, value] : answer->headers) {
                if (!isLocalHeader(name) && strcasecmp(name.c_str(), "Content-Type") != 0)
                    response.set_header(name, value);
            }
            response.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
        };
        testing::keepRawBodies(m_server);
        // Unlike the library's default, no SO_REUSEPORT: a port another program listens on is refused,
        // not shared with it.
        m_server.set_socket_options([](int socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        m_server.Get(".*", forward);
        m_server.Post(".*", forward);
        m_server.Put(".*", forward);
        m_server.Delete(".*", forward);
        errno = 0;
        if (!m_server.bind_to_port("127.0.0.1", port)) {
            int error = errno;
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": "
                + (error == 0 || error == EADDRINUSE ? testing::describePortHolder(port)
                                                     : std::strerror(error)));
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~Relay()
    {
        m_server.stop();
        m_thread.join();
    }

private:
    // Headers that belong to one connection (or that the HTTP library adds
    // itself) and so are not passed on as they are.
    static bool isLocalHeader(std::string_view name)
    {
        for (std::string_view local : { "Host", "Content-Length", "Connection", "Keep-Alive",
                 "Transfer-Encoding", "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" }) {
            if (strcasecmp(std::string(name).c_str(), local.data()) == 0)
                return true;
        }
        return false;
    }

    httplib::Server m_server;
    std::thread m_thread;
};

// A part name that is a plain file name, not a path.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// Writes the report's files into directory/<report id>; false (told on standard error) when one fails.
bool writeReport(const std::filesystem::path& directory, const testing::CrashReport& report)
{
    auto identifier = report.reportId.value_or("-");
    if (!isPlainFileName(identifier)) {
        std::cerr << "zorvik-backend: a report id is no file name: " << identifier << "\n";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(directory / identifier, error);
    bool written = !error;
    for (const auto& file : report.files) {
        if (!isPlainFileName(file.name)) {
            std::cerr << "zorvik-backend: a part name is no file name: " << file.name << "\n";
            written = false;
            continue;
        }
        std::ofstream output(directory / identifier / file.name, std::ios::binary | std::ios::trunc);
        output.write(file.data.data(), static_cast<std::streamsize>(file.data.size()));
        written = written && output.good();
    }
    if (!written)
        std::cerr << "zorvik-backend: cannot write the report " << identifier << " into " << directory
                  << "\n";
    return written;
}

const char* const kHelp
    = "\n"
      "Serves the Zorvik back-end on 127.0.0.1 until SIGINT or SIGTERM, and writes\n"
      "\"listening on 127.0.0.1:PORT\" first. It starts empty (the company register aside) unless --state\n"
      "names a file it kept before. Every service shares the one root, http://127.0.0.1:PORT:\n"
      "\n"
      "  API                      accounts, log-in, businesses, VAT registration, bank account, invoices\n"
      "                           (/api/freelancers...; zorvik's ZORVIK_API_URL)\n"
      "  company search           GET /companies?search_term=T, a fixed register of companies\n"
      "                           (ZORVIK_COMPANIES_URL); --companies lists them\n"
      "  configuration            GET / (the accepted app versions) and GET /upgrade (ZORVIK_CONFIG_URL)\n"
      "  photos                   /qz-image-uploads[/KEY] (ZORVIK_PHOTO_URL)\n"
      "  kit settings             /spi/v2/platforms/P/apps/A/settings (ZORVIK_KIT_SETTINGS_URL)\n"
      "  kit registration         /spi/v1/platforms/P/apps[/A] (ZORVIK_KIT_CONFIGURE_URL)\n"
      "  crash reports            /sdk-api/v1/platforms/P/apps/A/reports (ZORVIK_KIT_REPORTS_URL)\n"
      "  analytics                the uploads the kit settings point at, under /sdk-api/\n"
      "  attribution              install attribution (ZORVIK_WAYFINDER_URL)\n"
      "  conversion               ad conversion pings under /pagead/conversion/ (ZORVIK_CONVERSION_URL)\n"
      "  activity                 ad activity pings under /adactivity/ (ZORVIK_ACTIVITY_URL)\n"
      "  beta                     /spi/v2/platforms/P/apps/A/beta_update_check (ZORVIK_KIT_BETA_URL)\n"
      "  accounts                 GET /local/accounts?email=E: whether E signed up here\n"
      "\n"
      "options:\n"
      "  --port N                 serve on port N (0, the default: a free port the system picks)\n"
      "  --watch-stdin            also stop when standard input ends\n"
      "  --state FILE             keep accounts, businesses, invoices, log-ins and photos in the SQLite "
      "file\n"
      "                           FILE (made when missing), so that the next start carries on; without it\n"
      "                           they live in memory only\n"
      "  --account E-MAIL:PIN     open a ready account (a business named \"Demo Business\"); repeatable\n"
      "  --log FILE               write a line \"METHOD PATH STATUS\" to FILE for each answer\n"
      "  --reports DIR            write each crash report stored into DIR/<report id>/, a file a part\n"
      "  --companies              print the company register's names and numbers, and stop\n"
      "  --help, -h               print this help and stop\n"
      "\n"
      "failure hooks:\n"
      "  --delay SECONDS          send every answer SECONDS late (0 to 600), as a slow network does\n"
      "  --fail METHOD PATTERN STATUS [COUNT]\n"
      "                           answer requests of METHOD (\"*\": any) on paths matching PATTERN\n"
      "                           (\":name\" segments, a final \"*\") with STATUS and an error body, the\n"
      "                           next COUNT of them or all; repeatable\n"
      "\n"
      "Exit status: 0 after a stop, 2 for bad arguments, 1 when it cannot serve.\n";

// Reads standard input to its end, then asks the main thread to stop.
void watchStandardInput()
{
    char buffer[256];
    while (true) {
        auto count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR))
            break;
    }
    kill(getpid(), SIGTERM);
}

}

int main(int argc, char** argv)
{
    const char* usage = "usage: zorvik-backend [--port N] [--watch-stdin] [--state FILE] [--account "
                        "E-MAIL:PIN]... [--log FILE]"
                        " [--reports DIR] [--delay SECONDS] [--fail METHOD PATTERN STATUS [COUNT]]...\n";
    auto parsed = testing::program::parseOptions(argc, argv);
    if (!parsed.options) {
        std::cerr << "zorvik-backend: " << parsed.error << "\n" << usage;
        return 2;
    }
    auto& options = parsed.options;
    if (options->help) {
        std::cout << usage << kHelp;
        return 0;
    }
    if (options->listCompanies) {
        // Named, so that it outlives the loop: a range-for over *fixture() would go on through an array
        // whose only owner, a temporary, is gone.
        auto companies = testing::CompanyRegister::fixture();
        for (const auto& company : *companies) {
            auto record = company.dictionary();
            std::cout << record->get("registrationNumber").stringValue() << "  "
                      << record->get("companyName").stringValue() << "\n";
        }
        return 0;
    }

    // Every thread, the server's included, inherits this mask, so the stop
    // signals reach only the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // Before the back-end, so that they outlive its server threads.
        std::ofstream log;
        std::mutex logMutex;
        testing::Backend backend;
        if (!options->stateFile.empty())
            backend.state().keepIn(options->stateFile);
        // Accounts the state file holds from an earlier start are left as they are.
        std::vector<bool> kept;
        for (const auto& account : options->accounts)
            kept.push_back(backend.state().knowsEmail(account.email));
        for (std::size_t i = 0; i < options->accounts.size(); ++i) {
            const auto& account = options->accounts[i];
            if (kept[i])
                continue;
            auto business = platform::foundation::Dictionary::make({ { "name", "Demo Business" } });
            if (!backend.state().addAccount(account.email, account.pin, business)) {
                std::cerr << "zorvik-backend: cannot open the account " << account.email << "\n";
                return 2;
            }
        }
        if (!options->logFile.empty()) {
            log.open(options->logFile, std::ios::trunc);
            if (!log) {
                std::cerr << "zorvik-backend: cannot write the log " << options->logFile << "\n";
                return 1;
            }
            backend.setAnswerObserver([&log, &logMutex](const testing::ServerRequest& request, int status) {
                std::lock_guard lock(logMutex);
                log << request.method << ' ' << request.path << ' '
                    << (status == 0 ? std::string("dropped") : std::to_string(status)) << std::endl;
            });
        }
        if (!options->reportsDirectory.empty()) {
            std::error_code error;
            std::filesystem::create_directories(options->reportsDirectory, error);
            if (!std::filesystem::is_directory(options->reportsDirectory, error)) {
                std::cerr << "zorvik-backend: cannot write reports into " << options->reportsDirectory
                          << "\n";
                return 1;
            }
            backend.crashReports().setObserver(
                [directory = std::filesystem::path(options->reportsDirectory)](
                    const testing::CrashReport& report) { writeReport(directory, report); });
        }
        for (const auto& failure : options->failures)
            backend.failRoute(failure.method, failure.pattern, failure.status, failure.times);
        if (options->delay > 0)
            backend.delayRoute("*", "/*", options->delay);
        std::unique_ptr<Relay> relay;
        auto port = backend.port();
        if (options->port != 0) {
            relay = std::make_unique<Relay>(options->port, backend.port());
            port = options->port;
            auto configuration = backend.defaultConfiguration();
            configuration.dictionary()->set(
                "redirectUrl", "http://127.0.0.1:" + std::to_string(port) + "/upgrade");
            backend.setConfiguration(configuration);
        }
        std::cout << "listening on 127.0.0.1:" << port << std::endl;
        if (options->watchStdin)
            std::thread(watchStandardInput).detach();
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& error) {
        std::cerr << "zorvik-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
