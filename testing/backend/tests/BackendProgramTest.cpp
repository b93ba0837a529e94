/*
 * Runs the back-end program as a child process and checks it end to end over loopback HTTP. The
 * tests cover how it chooses and announces its port, how it stops on closed input or a signal, and
 * its exit codes: 0 on an orderly stop, 1 when it cannot keep its log or reports, and 2 on bad
 * arguments. They also cover its help text, its company listing and the services it answers. Each
 * test starts its own program with startBackend and reads the port from the first line with
 * portOf. It then talks to the program through an httplib client, stops it, and waits for the exit
 * status.
 */
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Json.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/KitService.h"
#include "testing/backend/tests/BackendProgram.h"
#include "testing/backend/tests/ReportPackage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testing {
namespace {

using namespace std::chrono_literals;
using platform::foundation::Value;

// A port that was free a moment ago.
int freePort()
{
    // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname reads back
    // before the socket is closed. Another process may take the port before the program binds it,
    // which is why most tests pass --port 0 instead.
    int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    close(descriptor);
    // ntohs turns the port from network byte order back into host order.
    return ntohs(address.sin_port);
}

// Gives the parsed body only for a 200 answer; a failed connection or any other status gives an
// empty Value, so a caller's dictionary() or array() check catches both.
Value getJson(int port, const char* path)
{
    httplib::Client http("127.0.0.1", port);
    auto answer = http.Get(path);
    return answer && answer->status == 200 ? platform::foundation::parseJson(answer->body).value : Value();
}

// For each way of stopping, a fresh program on port 0 must announce a port and serve the
// configuration document, whose redirectUrl carries that same port. It must then exit with status
// 0 once stopped.
TEST(BackendProgramTest, ServesOnAnEphemeralPortUntilStopped)
{
    struct Case {
        const char* name;
        std::function<void(ChildProcess&)> stop;
    };
    const Case stops[] = {
        { "standard input closed", [](ChildProcess& program) { program.closeInput(); } },
        { "SIGTERM", [](ChildProcess& program) { program.signal(SIGTERM); } },
        { "SIGINT", [](ChildProcess& program) { program.signal(SIGINT); } },
    };
    for (const auto& test : stops) {
        // All three cases share the same assertions, so the trace tags each failure with the stop
        // being tried.
        SCOPED_TRACE(test.name);
        auto program = startBackend({ "--port", "0", "--watch-stdin" });
        ASSERT_TRUE(program.started());
        // firstLine gives "" when nothing arrives within five seconds, and portOf turns that into
        // 0, so the ASSERT_GT below also catches a program that never announced its port.
        auto port = portOf(firstLine(program));
        ASSERT_GT(port, 0);
        auto configuration = getJson(port, "/").dictionary();
        ASSERT_TRUE(configuration);
        EXPECT_EQ(configuration->get("redirectUrl"),
            Value("http://127.0.0.1:" + std::to_string(port) + "/upgrade"));
        test.stop(program);
        EXPECT_EQ(program.wait(30s), 0);
    }
}

TEST(BackendProgramTest, ServesOnAGivenPort)
{
    // The port comes from freePort, so the check on the first line shows the program bound exactly
    // the number it was given rather than one of its own choosing.
    auto wanted = freePort();
    auto program = startBackend({ "--port", std::to_string(wanted) });
    ASSERT_TRUE(program.started());
    ASSERT_EQ(portOf(firstLine(program)), wanted);

    httplib::Client http("127.0.0.1", wanted);
    // Creating a freelancer answers 200 and echoes the e-mail. The second creation reuses the
    // e-mail with a different password and must get 422, so uniqueness goes by e-mail alone.
    auto created = http.Post(
        "/api/freelancers", R"({"email":"sam@example.com","password":"1234"})", "application/json");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 200);
    EXPECT_EQ(platform::foundation::parseJson(created->body).value.dictionary()->get("email"),
        Value("sam@example.com"));
    auto duplicate
        = http.Post("/api/freelancers", R"({"email":"sam@example.com","password":"1"})", "application/json");
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->status, 422);
    // %20 encodes the space in the search term, and exactly one company of the register must match
    // it.
    auto hits = getJson(wanted, "/companies?search_term=kestrel%20point").array();
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->size(), 1u);
    EXPECT_EQ(getJson(wanted, "/").dictionary()->get("redirectUrl"),
        Value("http://127.0.0.1:" + std::to_string(wanted) + "/upgrade"));

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(30s), 0);
}

// Each refused argument list must make the program print one line on standard error and exit with
// 2. startBackendWithErrors sends standard error into the output so that readLine can see that
// line.
TEST(BackendProgramTest, RefusesBadArgumentsSayingWhatIsWrong)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The pair of accounts differing only in the letter case of the e-mail is refused, so e-mails
    // are matched without regard to case. --delay refuses a negative number and "nan" as well as a
    // word.
    const Case refused[] = {
        { { "--port" }, "--port needs a value" },
        { { "--port", "70000" }, "--port takes a number from 0 to 65535, not \"70000\"" },
        { { "--port", "12ab" }, "--port takes a number from 0 to 65535, not \"12ab\"" },
        { { "--port=80" }, "unknown argument --port=80" },
        { { "--verbose" }, "unknown argument --verbose" },
        { { "--account" }, "--account needs a value" },
        { { "--account", "ann@x.com" }, "--account takes E-MAIL:PIN, not \"ann@x.com\"" },
        { { "--account", "ann@x.com:" }, "--account takes E-MAIL:PIN, not \"ann@x.com:\"" },
        { { "--account", ":1234" }, "--account takes E-MAIL:PIN, not \":1234\"" },
        { { "--account", "ann@x.com:1234", "--account", "ANN@x.com:5678" },
            "cannot open the account ANN@x.com" },
        { { "--delay" }, "--delay needs a value" },
        { { "--delay", "soon" }, "--delay takes a number of seconds from 0 to 600, not \"soon\"" },
        { { "--delay", "-1" }, "--delay takes a number of seconds from 0 to 600, not \"-1\"" },
        { { "--delay", "nan" }, "--delay takes a number of seconds from 0 to 600, not \"nan\"" },
    };
    for (const auto& test : refused) {
        // The last argument is what tells the cases apart in a failure message.
        SCOPED_TRACE(test.arguments.back());
        auto program = startBackendWithErrors(test.arguments);
        ASSERT_TRUE(program.started());
        // The line is compared whole, with the program's name and a colon before the error, so any
        // change of wording fails here.
        EXPECT_EQ(program.readLine(5s), "zorvik-backend: " + test.error);
        EXPECT_EQ(program.wait(30s), 2);
    }
}

// Both spellings of help must print the whole usage text and exit 0. Each option and each service
// must begin an indented line, and --delay must be the first entry under the "failure hooks:"
// heading.
TEST(BackendProgramTest, HelpTellsTheOptionsAndStops)
{
    for (const char* help : { "--help", "-h" }) {
        auto program = startBackend({ help });
        ASSERT_TRUE(program.started());
        auto text = program.readAll(5s);
        EXPECT_TRUE(text.starts_with("usage: zorvik-backend [--port N]")) << text;
        for (const char* option : { "--port", "--watch-stdin", "--state", "--account", "--log", "--reports",
                 "--companies", "--delay", "--fail" })
            EXPECT_NE(text.find("\n  " + std::string(option) + " "), std::string::npos) << option;
        for (const char* service :
            { "API", "company search", "configuration", "photos", "kit settings", "kit registration",
                "crash reports", "analytics", "attribution", "conversion", "activity", "beta" })
            EXPECT_NE(text.find("\n  " + std::string(service)), std::string::npos) << service;
        EXPECT_NE(text.find("\nfailure hooks:\n  --delay "), std::string::npos);
        EXPECT_EQ(program.wait(30s), 0);
    }
}

// --companies prints the register and exits without serving, so no port is read here.
TEST(BackendProgramTest, ListsTheCompanyRegisterAndStops)
{
    auto program = startBackend({ "--companies" });
    ASSERT_TRUE(program.started());
    auto text = program.readAll(5s);
    // One line a company, its number first: the first and the last of the register stand for the rest.
    EXPECT_TRUE(text.starts_with("07431982  Amberly Joinery Ltd\n")) << text;
    EXPECT_NE(text.find("\n10234876  Redfern & Hale Carpentry Ltd\n"), std::string::npos) << text;
    // With one line per company, twenty newlines mean twenty companies.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << text;
    EXPECT_EQ(program.wait(30s), 0);
}

// Each --account E-MAIL:PIN must give an account that logs in at once, with the PIN as its
// password. Its business must already hold a VAT registration and a bank account, and logging in
// with another account's PIN must get 401.
TEST(BackendProgramTest, OpensEachAccountReadyToLogIn)
{
    auto program = startBackend({ "--port", "0", "--watch-stdin", "--account", "ann@zorvik.test:2468",
        "--account", "bob@zorvik.test:1357" });
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);
    httplib::Client http("127.0.0.1", port);
    for (const char* account : { R"({"email": "ann@zorvik.test", "password": "2468"})",
             R"({"email": "bob@zorvik.test", "password": "1357"})" }) {
        auto login = http.Post("/api/freelancers/login", account, "application/json");
        ASSERT_TRUE(login);
        ASSERT_EQ(login->status, 200) << account;
        auto answer = platform::foundation::parseJson(login->body).value.dictionary();
        // The login answer's userId builds the business path, and its id is the token sent as the
        // Authorization header on every later request.
        auto base = "/api/freelancers/" + std::to_string(*answer->get("userId").integer()) + "/business";
        httplib::Headers token { { "Authorization", *answer->get("id").string() } };
        auto business = http.Get(base, token);
        ASSERT_TRUE(business);
        EXPECT_EQ(business->status, 200);
        // The business id from the answer completes the paths of its two child records.
        auto id = *platform::foundation::parseJson(business->body).value.dictionary()->get("id").integer();
        for (const char* child : { "/vat-registration", "/bank-account" }) {
            auto record = http.Get(base + "/" + std::to_string(id) + child, token);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->status, 200) << child;
        }
    }
    auto wrong = http.Post(
        "/api/freelancers/login", R"({"email": "ann@zorvik.test", "password": "1357"})", "application/json");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);
}

// The kit service is reached through the back-end's own port. Registering an app with a multipart
// form must answer 201, and the app's settings must then report it activated, with no update
// required.
TEST(BackendProgramTest, ServesTheKitServiceThroughItsRelay)
{
    auto program = startBackend({ "--port", std::to_string(freePort()), "--watch-stdin" });
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);
    httplib::Client http("127.0.0.1", port);
    // Every kit request carries the API key that KitService accepts.
    httplib::Headers key { { "X-Ember-API-Key", KitService::acceptedAPIKey() } };
    // The form is built by hand, with each part opened by "--K" and the last closed by "--K--",
    // matching the boundary named in the content type of the POST.
    std::string form
        = "MIME-Version: 1.0\r\n"
          "--K\r\nContent-Disposition: form-data; name=\"app[identifier]\"\r\n\r\ncom.zorvik.Zorvik\r\n"
          "--K\r\nContent-Disposition: form-data; name=\"app[instance_identifier]\"\r\n\r\nab\r\n"
          "--K\r\nContent-Disposition: form-data; name=\"app[build_version]\"\r\n\r\n1\r\n"
          "--K--\r\n";
    auto created = http.Post("/spi/v1/platforms/ios/apps", key, form, "multipart/form-data; boundary=K");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 201);
    auto settings
        = http.Get("/spi/v2/platforms/ios/apps/com.zorvik.Zorvik/settings?build_version=1&instance=ab", key);
    ASSERT_TRUE(settings);
    auto document = platform::foundation::parseJson(settings->body).value.dictionary();
    auto app = document->get("app").dictionary();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->get("status"), Value("activated"));
    EXPECT_EQ(app->get("update_required"), Value(false));
    // The uploads go where the app reached the kit service: the given port, which a device keeps.
    EXPECT_EQ(document->get("analytics").dictionary()->get("url"),
        Value("http://127.0.0.1:" + std::to_string(port)
            + "/sdk-api/v1/platforms/ios/apps/com.zorvik.Zorvik/analytics"));
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);
}

// Targets with ';'-separated parameters and percent-escapes must each come back with 200.
TEST(BackendProgramTest, TheRelayPassesPingTargetsOnUnchanged)
{
    auto program = startBackend({ "--port", std::to_string(freePort()), "--watch-stdin" });
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);
    httplib::Client http("127.0.0.1", port);
    // Turning URL encoding off keeps httplib from re-encoding the targets, so the ';' and the %2F
    // and %3B escapes reach the program exactly as written.
    http.set_url_encode(false);
    for (const char* target : { "/adactivity/activity;dc_iu=%2F6499%2Funit;dc_lat=0;dc_rdid=A1",
             "/pagead/conversion/123/?label=a%3Bb&value=1.5" }) {
        SCOPED_TRACE(target);
        auto answer = http.Get(target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);
}

}
}

namespace testing {
namespace {

// The --log file gets one line per answer: the method, the path without its query, and the status.
// Those lines must be written by the time the program exits, and the password in the login body
// must not appear. A log in a missing folder and a --reports path that is a file each make the
// program exit with 1, and --log without a value exits with 2.
TEST(BackendProgramTest, LogsEachAnswerWithoutQueryOrBody)
{
    TemporaryDirectory folder;
    auto log = folder.path() / "requests.log";
    auto program = startBackend({ "--port", "0", "--watch-stdin", "--log", log.string() });
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);
    httplib::Client http("127.0.0.1", port);
    ASSERT_TRUE(
        http.Post("/api/freelancers/login", R"({"email": "x@y.z", "password": "9876"})", "application/json"));
    ASSERT_TRUE(http.Get("/companies?search_term=secret"));
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);
    std::ifstream file(log);
    std::string text(std::istreambuf_iterator<char>(file), {});
    // The login gets 401 because no account with that e-mail exists.
    EXPECT_EQ(text, "POST /api/freelancers/login 401\nGET /companies 200\n");
    EXPECT_EQ(text.find("9876"), std::string::npos);

    auto unwritable = startBackend({ "--port", "0", "--log", (folder.path() / "missing" / "log").string() });
    EXPECT_EQ(unwritable.wait(30s), 1);
    auto reportsInAFile = startBackend({ "--port", "0", "--reports", log.string() });
    EXPECT_EQ(reportsInAFile.wait(30s), 1) << "no report could be kept, so the program does not serve";
    EXPECT_EQ(startBackend({ "--log" }).wait(30s), 2);
}

}
}

namespace testing {
namespace {

// The first --fail hook fails report uploads with 503, its route written with :platform and :app
// placeholders and its trailing 1 a count. The second fails every company search with 500 and
// gives no count. Reports are written under the --reports folder, in a folder named by each
// report's report_id.
TEST(BackendProgramTest, WritesReportsAsFilesAndFailsTheRoutesItIsTold)
{
    TemporaryDirectory folder;
    auto reports = folder.path() / "reports";
    // Port 0: the program picks a free one and names it on its first line, so no other program can take it
    // in between.
    auto program = startBackend({ "--port", "0", "--watch-stdin", "--reports", reports.string(), "--fail",
        "POST", "/sdk-api/v1/platforms/:platform/apps/:app/reports", "503", "1", "--fail", "GET",
        "/companies", "500" });
    ASSERT_TRUE(program.started());
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);

    httplib::Client http("127.0.0.1", port);
    httplib::Headers key { { "X-Ember-API-Key", KitService::acceptedAPIKey() } };
    const std::string signal = "{\"signal\":{\"number\":11}}\n";
    // The signal part is gzipped, while the metadata part is sent as plain text even though its
    // file name ends in .gz. Both must end up stored as their plain text, each under its field
    // name.
    auto body = package({ { "report_id", "7d3c" },
        { "signal.embrecord", gzip(signal), "signal.embrecord.gz", "application/x-gzip" },
        { "metadata.embrecord", "{}\n", "metadata.embrecord.gz", "text/plain" } });
    const char* path = "/sdk-api/v1/platforms/ios/apps/com.zorvik.Zorvik/reports";
    auto failed = http.Post(path, key, body, "multipart/form-data; boundary=B0UND");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503) << "the first upload is failed";
    // The failed upload must leave no folder behind.
    EXPECT_FALSE(std::filesystem::exists(reports / "7d3c"));
    auto stored = http.Post(path, key, body, "multipart/form-data; boundary=B0UND");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 201);
    for (int i = 0; i < 2; ++i) {
        auto search = http.Get("/companies?search_term=kestrel");
        ASSERT_TRUE(search);
        EXPECT_EQ(search->status, 500) << "a hook without a count stays";
    }
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);

    // Reading in binary makes the comparison byte for byte.
    auto read = [](const std::filesystem::path& file) {
        std::ifstream input(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(input), {});
    };
    EXPECT_EQ(read(reports / "7d3c" / "signal.embrecord"), signal);
    EXPECT_EQ(read(reports / "7d3c" / "metadata.embrecord"), "{}\n");
}

// --delay 1.5 must hold back every answer by at least 1.5 seconds, whatever the route, and
// steady_clock measures this without jumps. Statuses are not checked, so an error answer must be
// delayed too.
TEST(BackendProgramTest, SendsEveryAnswerAsLateAsItIsTold)
{
    auto program = startBackend({ "--port", "0", "--watch-stdin", "--delay", "1.5" });
    ASSERT_TRUE(program.started());
    int port = portOf(firstLine(program));
    ASSERT_NE(port, 0);

    httplib::Client http("127.0.0.1", port);
    for (const char* path : { "/", "/companies?search_term=kestrel", "/api/freelancers/1" }) {
        SCOPED_TRACE(path);
        auto asked = std::chrono::steady_clock::now();
        auto answer = http.Get(path);
        ASSERT_TRUE(answer);
        EXPECT_GE(std::chrono::steady_clock::now() - asked, 1500ms);
    }
    program.closeInput();
    EXPECT_EQ(program.wait(30s), 0);
}

// Each list must be refused with exit 2. A --fail needs a method, a path beginning with '/' and a
// numeric status; 99 as the status is refused, and so is a count of 0. --reports needs a non-empty
// value, and neither --reports nor --log may be given twice.
TEST(BackendProgramTest, RefusesBadFailuresAndReports)
{
    const std::vector<std::string> refused[] = { { "--fail", "POST", "/x" },
        { "--fail", "POST", "/x", "abc" }, { "--fail", "POST", "/x", "99" }, { "--fail", "POST", "x", "500" },
        { "--reports" }, { "--reports", "" }, { "--fail", "POST", "/x", "500", "0" },
        { "--reports", "a", "--reports", "b" }, { "--log", "a", "--log", "b" } };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments.back());
        auto program = startBackend(arguments);
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.wait(30s), 2);
    }
}

}
}
