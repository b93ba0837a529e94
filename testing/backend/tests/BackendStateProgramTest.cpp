/*
 * Checks that the back-end program, started on a state file and killed with SIGKILL while another
 * thread keeps creating invoices, still lists after restart every invoice it had answered with
 * status 200. StatefulBackend launches the program as a child process and reads its port from its
 * first output line. logIn turns a login and a business lookup into a business path and a token,
 * and answer turns any failed or non-200 reply into null. All three rounds share one file, so each
 * restart also reopens whatever the earlier kills left behind.
 */
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testing {
namespace {

using namespace std::chrono_literals;
using platform::foundation::DictionaryRef;

/// zorvik-backend on the state file `file`, with `arguments` besides; its port once it serves.
struct StatefulBackend {
    StatefulBackend(const std::filesystem::path& file, std::vector<std::string> arguments = {})
        : program([&] {
            // The fixed arguments go first and the caller's extra ones follow them; port 0 leaves
            // the choice of port to the program, which the constructor then reads back.
            arguments.insert(arguments.begin(),
                { ZORVIK_BACKEND_PROGRAM, "--port", "0", "--watch-stdin", "--state", file.string() });
            return arguments;
        }())
    {
        auto line = program.readLine(10s).value_or("");
        const std::string prefix = "listening on 127.0.0.1:";
        // A timed-out read (empty line) or a line without the prefix leaves port 0, which the
        // tests assert against; atoi stops at the first non-digit, so a line ending in ":40123"
        // gives 40123.
        port = line.starts_with(prefix) ? std::atoi(line.c_str() + prefix.size()) : 0;
    }

    ChildProcess program;
    int port { 0 };
};

DictionaryRef answer(const httplib::Result& result)
{
    // A failed connection or any status other than 200 gives null; otherwise the result is the
    // body parsed as JSON and read as a dictionary.
    return result && result->status == 200 ? platform::foundation::parseJson(result->body).value.dictionary()
                                           : nullptr;
}

/// A logged-in freelancer's business path and token on a back-end.
struct Session {
    std::string businessPath;
    httplib::Headers token;
};

// Either failed step returns an empty Session, and callers check its empty businessPath. The login
// answer's id becomes the Authorization header, and its userId builds the freelancer path.
Session logIn(httplib::Client& http)
{
    auto login = answer(http.Post(
        "/api/freelancers/login", R"({"email": "ann@zorvik.test", "password": "2468"})", "application/json"));
    if (!login)
        return {};
    httplib::Headers token { { "Authorization", login->get("id").stringValue() } };
    auto freelancer = "/api/freelancers/" + std::to_string(login->get("userId").integerValue());
    auto business = answer(http.Get(freelancer + "/business", token));
    if (!business)
        return {};
    return { freelancer + "/business/" + std::to_string(business->get("id").integerValue()), token };
}

TEST(BackendStateProgramTest, ABackEndKilledWhileInvoicesArriveKeepsEveryOneItAnswered)
{
    ::testing::TemporaryDirectory folder;
    auto file = folder.path() / "state.sqlite";
    // Each round kills a little later than the one before (150, 270 and 390 ms), and each restart
    // reads the state the earlier kills left.
    for (int round = 0; round < 3; ++round) {
        std::set<std::int64_t> answered;
        {
            // Every start, including restarts on a file that already holds the account, passes the
            // same --account, and the program must still come up and serve.
            StatefulBackend backend(file, { "--account", "ann@zorvik.test:2468" });
            ASSERT_NE(backend.port, 0);
            httplib::Client http("127.0.0.1", backend.port);
            auto session = logIn(http);
            ASSERT_FALSE(session.businessPath.empty());
            std::mutex mutex;
            std::atomic<bool> stop { false };
            // The sender stops at the first request without a 200 answer, which the kill produces,
            // or once stop is set. Only ids from 200 answers are recorded, under the mutex.
            std::thread sender([&] {
                httplib::Client client("127.0.0.1", backend.port);
                for (int i = 0; !stop; ++i) {
                    // References are unique per round and request: round 1, request 4 gives
                    // "R1-4".
                    auto body
                        = R"({"reference": "R)" + std::to_string(round) + "-" + std::to_string(i) + R"("})";
                    auto created = answer(client.Post(
                        session.businessPath + "/invoices", session.token, body, "application/json"));
                    if (!created)
                        break;
                    std::lock_guard lock(mutex);
                    answered.insert(created->get("id").integerValue());
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + 120 * round));
            backend.program.signal(SIGKILL);
            EXPECT_EQ(backend.program.deathSignal(10s), SIGKILL);
            // stop is set only after the program is dead, so the sender's loop ends on a failed
            // request rather than between requests.
            stop = true;
            sender.join();
        }
        // An empty set would make the check after the restart pass without testing anything.
        ASSERT_FALSE(answered.empty()) << "round " << round;

        StatefulBackend again(file, { "--account", "ann@zorvik.test:2468" });
        ASSERT_NE(again.port, 0) << "the account the file holds is left as it is";
        httplib::Client http("127.0.0.1", again.port);
        auto session = logIn(http);
        ASSERT_FALSE(session.businessPath.empty()) << "round " << round;
        auto listed = http.Get(session.businessPath + "/invoices", session.token);
        ASSERT_TRUE(listed && listed->status == 200);
        std::set<std::int64_t> kept;
        auto invoices = platform::foundation::parseJson(listed->body).value.array();
        ASSERT_TRUE(invoices);
        for (const auto& invoice : *invoices)
            kept.insert(invoice.dictionary()->get("id").integerValue());
        for (auto id : answered)
            EXPECT_TRUE(kept.contains(id)) << "round " << round << ": invoice " << id << " was answered 200";
        // With --watch-stdin, closing the input is how the test asks the program to end; it must
        // then exit with status 0.
        again.program.closeInput();
        EXPECT_EQ(again.program.wait(30s), 0);
    }
}

}
}
