/*
 * Runs the zorvik program against the standalone back-end from the fixture and checks its output,
 * exit status, time taken and the files it leaves in the device folder. Commands reach it on
 * standard input, from a script file, or from a terminal. The output echoes each script command as
 * "> command", and `between` cuts out the part after one command, so each check looks only at the
 * screens that command produced. The options tests need no back-end and use plain TEST.
 */
#include "Zorvik/tests/StandaloneBackendTest.h"
#include "Zorvik/tests/ZorvikRun.h"
#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zorvik::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ChildProcess;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

/// The screens' "top:" lines, in order.
std::vector<std::string> topScreens(const std::string& output)
{
    return linesAfter(output, "top: ");
}

using ZorvikProgramTest = StandaloneBackendTest;

/// The text between the first `from` and the `to` after it (to the end when there is none), or "" when
/// `from` is missing.
std::string between(const std::string& text, const std::string& from, const std::string& to)
{
    // For example, between("a > tap X b > tap Y", "> tap X", "> tap Y") returns "> tap X b ".
    // `from` is kept and `to` is left out.
    auto begin = text.find(from);
    if (begin == std::string::npos)
        return "";
    // The search for `to` starts after `from`, so `from` can never end its own section even when
    // `to` is a prefix of it.
    auto end = text.find(to, begin + from.size());
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST_F(ZorvikProgramTest, TheDemoSignsUpWritesSendsDuplicatesAndDeletesInvoicesAndLogsInAgain)
{
    auto arguments = device();
    arguments.insert(arguments.end(), { "--echo", "examples/demo.txt" });

    // `here` lasts only for the lambda, that is, for the one call to runZorvik.
    auto run = [&arguments] {
        InTheRepository here;
        return runZorvik(arguments);
    }();

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("error: ")));
    auto documents = m_home.path() / "Documents";
    // The script's first line is echoed first, so the launch itself wrote nothing before it.
    EXPECT_TRUE(run.output.starts_with("> # The Zorvik demo"))
        << "the launch prints nothing of its own: " << run.output;
    EXPECT_TRUE(std::filesystem::exists(documents / "template.html"));
    // One entry per "top:" line, in the order the demo moves through screens; a quoted word after
    // a name is that screen's title.
    EXPECT_EQ(topScreens(run.output),
        (std::vector<std::string> { "StartSignupViewController", "ConfirmPinViewController",
            "RegisterCompanyViewController", "SignupWithCompanyViewController", "WelcomeViewController",
            "FoldersViewControllerObjc", "CreateInvoiceViewController", "LineItemsViewController",
            "InvoiceReferenceNumberViewController", "InvoicePreviewViewController",
            "CreateInvoiceViewController", "BankAccountViewController \"Bank account info\"",
            "FoldersViewControllerObjc", "FoldersViewControllerObjc", "ReadOnlyInvoiceViewController",
            "CreateInvoiceViewController", "CreateInvoiceViewController", "InvoiceSummaryViewController",
            "AlertController \"Delete this invoice?\"", "FoldersViewControllerObjc",
            "CompanyProfileViewController \"Business info\"", "VATRegistrationViewController \"VAT info\"",
            "AlertController \"Are you sure?\"", "StartSignupViewController", "LoginWithPinViewController",
            "FoldersViewControllerObjc", "FoldersViewControllerObjc", "LoginWithPinViewController",
            "FoldersViewControllerObjc" }));
    EXPECT_THAT(run.output, HasSubstr("\"Make sure both pins match\""));
    EXPECT_THAT(between(run.output, "> type copperfinch", "> tap Copperfinch"),
        HasSubstr("\"Copperfinch Software Ltd\""));
    EXPECT_THAT(between(run.output, "> tap Copperfinch", "> tap Confirm"), HasSubstr("\"10384756\""));
    EXPECT_THAT(between(run.output, "> tap Get started", "> tap New invoice"),
        HasSubstr("\"Tap here to write your first invoice.\""))
        << "the hint on an empty list";

    auto items = between(run.output, "> tap + add items", "> tap save");
    EXPECT_THAT(items, HasSubstr("\"1. Page design\""));
    EXPECT_THAT(items, HasSubstr("\"x 3\""));
    // Three pages at £150.00 each give £450.00, so no VAT is added.
    EXPECT_THAT(items, HasSubstr("\"1 item : £450.00\"")) << "three pages at £150.00, without VAT";
    auto reference = between(run.output, "> tap change", "> tap More");
    EXPECT_THAT(reference, HasSubstr("\"QLS-101\""));
    EXPECT_THAT(reference, HasSubstr("#QLS-102\"")) << "the number the next invoice gets";
    EXPECT_THAT(reference, HasSubstr("\"1 item\"")) << "the form beneath has the line item";
    EXPECT_THAT(
        between(run.output, "> tap Preview", "> tap IconDownChevron"), HasSubstr(" title \"Invoice\"\n"))
        << "the invoice page, not the error page";

    EXPECT_THAT(run.output, HasSubstr("\"Let's get paid!\""));
    EXPECT_THAT(between(run.output, "> tap 8 digits", "> tap OK"), HasSubstr("\"Check your details\""));

    // `from` spans two echoed lines, so the section starts at the "tap Send" that the To-Do
    // comment follows, not at an earlier Send.
    auto sent = between(run.output, "> tap Send\n> # the invoice, in the To-Do list", "> swipe");
    EXPECT_THAT(sent, HasSubstr("Button (0, 64, 160, 44) \"To-Do\" [disabled]")) << "the To-Do list shows";
    EXPECT_THAT(sent, HasSubstr("\"outstanding\""));
    EXPECT_THAT(sent, HasSubstr("\"to Quillon Legal Services Ltd\""));
    auto paid = between(run.output, "> swipe", "> tap Website design");
    EXPECT_THAT(paid, HasSubstr("the row rests at offset 0"));
    EXPECT_THAT(paid, HasSubstr("Button (160, 64, 160, 44) \"Done\" [disabled]")) << "the Done list shows";
    EXPECT_THAT(paid, HasSubstr("\"paid\""));
    EXPECT_THAT(paid, HasSubstr("\"Website design\""));

    auto opened = between(run.output, "> tap Website design\n", "> tap More");
    EXPECT_THAT(opened, HasSubstr("\"Paid invoice\""));
    EXPECT_THAT(opened, HasSubstr("\"£450.00\" [disabled]"));
    EXPECT_THAT(opened, HasSubstr("\"QLS-101\""));
    auto duplicate = between(run.output, "> tap Duplicate", "> tap Send");
    EXPECT_THAT(duplicate, HasSubstr("\"QLS-102\"")) << "the duplicate takes the next number";
    auto changed = between(run.output, "> type , extra page", "> tap Send");
    EXPECT_THAT(changed, HasSubstr("\"Website design, extra page\""));
    // The duplicate's line item reads £150.00, one page of the three.
    EXPECT_THAT(changed, HasSubstr("CurrencyTextField (20, 10, 280, 50) \"£150.00\"\n"))
        << "one page of the three";
    auto summary = between(run.output, "> tap Summary", "> tap close");
    // Each total's label must be followed on the next line by a CurrencyLabel with its amount. The
    // £450.00 paid is the first invoice, and the £150.00 outstanding is the duplicate.
    for (const auto& [total, amount] : std::vector<std::pair<std::string, std::string>> {
             { "Paid", "£450.00" }, { "Outstanding", "£150.00" }, { "Late", "£0.00" } })
        EXPECT_THAT(
            summary, ContainsRegex("\"" + total + "\"\n *CurrencyLabel \\([^)]*\\) \"" + amount + "\"\n"))
            << total;
    EXPECT_THAT(between(run.output, "> tap Delete", "> alert Yes"),
        HasSubstr("\"Delete this invoice?\" [action sheet]"));
    auto deleted = between(run.output, "> alert Yes", "> tap Settings");
    EXPECT_THAT(deleted, HasSubstr("\"Your To-Do list.\"")) << "the deleted invoice was the only one to do";
    EXPECT_THAT(deleted, Not(HasSubstr("extra page")));

    auto business = between(run.output, "> tap Business info", "> tap VAT info");
    EXPECT_THAT(business, HasSubstr("\"Studio 14\""));
    EXPECT_THAT(business, HasSubstr("\"Greater London\""));
    EXPECT_THAT(business, HasSubstr("Button (244, 18, 68, 40) \"done\""))
        << "saved: the form is no longer edited";
    EXPECT_THAT(between(run.output, "> tap VAT registration", "> tap done"), HasSubstr("\"GB999999973\""));
    EXPECT_THAT(between(run.output, "> alert Log out", "> tap Log in"),
        HasSubstr("root: NoHistoryNavigationController stack [StartSignupViewController]\n"));
    auto loggedIn = between(run.output, "> tap Log in", "> background 300");
    EXPECT_THAT(loggedIn, HasSubstr("\"Incorrect pin.\""));
    // Cut from the logged-in section, so only the Done list seen after logging in again is
    // checked.
    auto done = between(loggedIn, "> tap Done", "> background");
    EXPECT_THAT(done, HasSubstr("\"Done\" [disabled]"));
    EXPECT_THAT(done, HasSubstr("\"paid\"")) << "the invoice is still in Done after logging in again";
    EXPECT_THAT(done, HasSubstr("\"Website design\""));

    auto afterAway = between(run.output, "> background 660", "> tap 1");
    EXPECT_THAT(afterAway, HasSubstr("\"Enter your pin.\""));
    EXPECT_THAT(afterAway, Not(HasSubstr("BtnTealLessThan"))) << "no way back from the PIN log-in at launch";
    // The demo's "background" waits add up to more than 90 s, so only a run that skips them
    // passes.
    EXPECT_LT(run.took, 90s) << "time away passes without waiting";
    std::ifstream user(documents / "user");
    // The stored user is exactly this address, with no newline after it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "new@zorvik.test");
    // The demo's two PINs must never appear as quoted screen text.
    for (const char* pin : { "1357", "2468" })
        EXPECT_THAT(run.output, Not(HasSubstr("\"" + std::string(pin) + "\""))) << "no PIN on screen";

    // A second launch on the same device folder, so it starts with the user the demo left signed
    // in.
    auto again = runZorvik(device(), "screen\n", WithErrors::Yes);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_THAT(again.output, Not(HasSubstr("does not know"))) << "the back-end knows the signed-in user";
    EXPECT_EQ(topScreens(again.output), (std::vector<std::string> { "LoginWithPinViewController" }))
        << "a known user meets the PIN log-in at launch";
}

TEST_F(ZorvikProgramTest, WaitsTakeRealTimeAndAScriptStopsAtItsFirstFailedCommand)
{
    const std::string commands = "wait 0.3\nscreen\n\n# a comment\ntap Nowhere\nscreen\ntap Nowhere\n";
    ::testing::TemporaryDirectory folder;
    auto script = (folder.path() / "mine.txt").string();
    std::ofstream(script) << commands;
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string source;
    };
    // The same commands are given on standard input, as a script after "--echo", and as a bare
    // script argument. Each error names its source and line number.
    for (const auto& [arguments, input, source] : { Case { {}, commands, "stdin" },
             Case { { "--echo", script }, "", script }, Case { { script }, "", script } }) {
        auto all = device();
        all.insert(all.end(), { "--screen", "375x667" });
        all.insert(all.end(), arguments.begin(), arguments.end());

        auto run = runZorvik(all, input);

        EXPECT_EQ(run.status, 1) << run.output;
        // The "wait 0.3" really takes at least 300 ms.
        EXPECT_GE(run.took, 300ms);
        EXPECT_THAT(run.output, HasSubstr("image \"BackgroundOffCentreBubbleBlur-667\"\n"));
        EXPECT_EQ(linesAfter(run.output, "screen "), std::vector<std::string> { "375x667" })
            << "nothing runs after the failed command";
        EXPECT_EQ(linesAfter(run.output, "error: "),
            std::vector<std::string> { source + ":5: tap Nowhere: nothing on screen reads \"Nowhere\"" })
            << source;
        EXPECT_TRUE(run.output.ends_with("\"Nowhere\"\n")) << "the error is the last word";
    }

    // The program's own commands fail as the driver's do.
    const std::pair<std::string, std::string> failures[] = {
        { "fly", "stdin:1: fly: unknown command \"fly\" (\"help\" lists the commands)" },
        { "wait soon", "stdin:1: wait soon: wait needs a number, not \"soon\"" },
        { "wait", "stdin:1: wait: wait needs a number of seconds" },
        { "expect Nowhere", "stdin:1: expect Nowhere: the screen does not show \"Nowhere\"" },
    };
    for (const auto& [line, error] : failures) {
        auto run = runZorvik(device(), line + "\nscreen\n");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(linesAfter(run.output, "error: "), std::vector<std::string> { error });
        EXPECT_THAT(run.output, Not(HasSubstr("screen 320x568"))) << line;
    }

    // Commands typed at a terminal are no script: the next one runs after a failed one.
    std::string program = "'" + std::string(ZORVIK_PROGRAM) + "'";
    for (const auto& argument : device())
        program += " '" + argument + "'";
    // /usr/bin/script runs the program on a terminal of its own, so its input is a terminal and
    // not a pipe; "/dev/null" drops the session record.
    ChildProcess terminal({ "/usr/bin/script", "--quiet", "--return", "--command", program, "/dev/null" });
    terminal.write("tap Nowhere\nscreen\n");
    terminal.closeInput();
    auto typed = terminal.readAll(60s);
    // The exit status is still 1 after the failure, even though the next command ran.
    EXPECT_EQ(terminal.wait(10s), 1) << typed;
    EXPECT_THAT(typed, HasSubstr("error: stdin:1: tap Nowhere: nothing on screen reads \"Nowhere\""));
    EXPECT_THAT(typed, HasSubstr("screen 320x568")) << "the screen after the failed command";
}

TEST_F(ZorvikProgramTest, TheLaunchLogsItsRoutineStepsInDebugModeOnlyAndWarnsOfAnUnknownUser)
{
    auto debug = device();
    debug.push_back("--debug");
    auto template_ = (m_home.path() / "Documents" / "template.html").string();
    // The first launch in a new device folder saves the template, and "--debug" logs it.
    auto first = runZorvik(debug, "", WithErrors::Yes);
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("File Saved: " + template_ + "\n"));

    // Removing the template makes the quiet launch save it again, so that run shows whether the
    // save is logged without "--debug".
    std::filesystem::remove(template_);
    auto quiet = runZorvik(device(), "", WithErrors::Yes);
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_THAT(quiet.output, Not(HasSubstr("File Saved"))) << "the template was saved again, without a word";
    EXPECT_TRUE(std::filesystem::exists(template_));

    // The back-end's answer comes while the app runs: the program keeps running until it has come.
    std::ofstream(m_home.path() / "Documents" / "user") << "gone@zorvik.test";
    auto arguments = device();
    // The shell takes ZORVIK_PROGRAM as $0 and the device arguments as $@, and runs the program
    // with standard error sent into the output read here, where the warning appears.
    arguments.insert(arguments.begin(), { "/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ZORVIK_PROGRAM });
    ChildProcess unknown(arguments);
    ASSERT_TRUE(unknown.started());
    std::string said;
    // Each read waits up to 60 s; the loop stops at the first line that starts "zorvik: ", or when
    // no line comes.
    while (auto line = unknown.readLine(60s)) {
        if (line->starts_with("zorvik: ")) {
            said = *line;
            break;
        }
    }
    // Input is closed only after the warning has come, since the program keeps running until the
    // back-end answers.
    unknown.closeInput();
    EXPECT_THAT(said,
        HasSubstr("the back-end at " + m_backendUrl
            + " does not know gone@zorvik.test, signed in on the device in " + m_home.path().string()));
    auto rest = unknown.readAll(60s);
    EXPECT_EQ(unknown.wait(10s), 0) << rest;
    EXPECT_THAT(rest, Not(HasSubstr("zorvik: "))) << "said once";
}

TEST_F(ZorvikProgramTest, OnlyTheBackEndGivenWithBackendIsAskedAboutTheSignedInUser)
{
    // Given the REST API's address alone, the program asks no one about the device's user: the question
    // goes only to the local back-end.
    ::testing::Backend api;
    // No earlier run made the Documents folder here, so it is made before the user file is
    // written.
    std::filesystem::create_directories(m_home.path() / "Documents");
    std::ofstream(m_home.path() / "Documents" / "user") << "gone@zorvik.test";

    // No "--backend" is given, only "--api-url" pointing at a separate local Backend; "wait 1"
    // gives a question time to be sent if one were.
    auto run = runZorvik(
        { "--api-url", api.baseUrl() + "/", "--home", m_home.path() }, "wait 1\nscreen\n", WithErrors::Yes);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("top: "));
    EXPECT_THAT(run.output, Not(HasSubstr("does not know")));
    for (const auto& request : api.requests())
        EXPECT_NE(request.path, "/local/accounts");
}

TEST_F(ZorvikProgramTest, TheKitStartsAgainstTheBackEndAndKeepsItsInstallationAcrossLaunches)
{
    auto first = runZorvik(device(), "wait 3\nkit\n");
    EXPECT_EQ(first.status, 0) << first.output;
    auto lines = linesAfter(first.output, "kit: ");
    ASSERT_EQ(lines.size(), 4u) << first.output;
    EXPECT_EQ(lines[0], "started with Ember, Tally");
    EXPECT_THAT(lines[1],
        MatchesRegex("installation [0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}, made at this launch"));
    EXPECT_THAT(lines[2], MatchesRegex("launch [0-9a-f]{32}, instance [0-9a-f]{40}"));
    EXPECT_EQ(lines[3], "settings downloaded, app activated")
        << "registered with the back-end, then fetched again";

    auto second = runZorvik(device(), "wait 3\nkit\n");
    EXPECT_EQ(second.status, 0) << second.output;
    auto again = linesAfter(second.output, "kit: ");
    ASSERT_EQ(again.size(), 4u) << second.output;
    // The installation text before the comma, such as "installation 0A1B…", must come back
    // unchanged from a later launch.
    auto installation = lines[1].substr(0, lines[1].find(','));
    EXPECT_EQ(again[1], installation + ", kept from an earlier launch");
    // The launch part before the comma differs, while the instance part from the comma on is the
    // same.
    EXPECT_NE(again[2].substr(0, again[2].find(',')), lines[2].substr(0, lines[2].find(',')))
        << "each launch has an identifier of its own";
    EXPECT_EQ(again[2].substr(again[2].find(',')), lines[2].substr(lines[2].find(',')))
        << "the same program, the same instance";
    EXPECT_EQ(again[3], "settings downloaded, app activated");

    // The fixture starts the back-end with "--watch-stdin"; after its input is closed the test
    // waits for it to exit with status 0, so the third launch has no back-end.
    m_backend.closeInput();
    ASSERT_EQ(m_backend.wait(30s), 0);
    auto offline = runZorvik(device(), "wait 2\nkit\n");
    EXPECT_EQ(offline.status, 0) << offline.output;
    auto saved = linesAfter(offline.output, "kit: ");
    ASSERT_EQ(saved.size(), 4u) << offline.output;
    EXPECT_EQ(saved[3], "settings kept from an earlier launch, app activated")
        << "with the back-end gone, the settings are the last launch's";
}

TEST(ZorvikProgramOptionsTest, HelpListsEveryOptionAndCommandAndBadOptionsStopTheProgram)
{
    auto help = runZorvik({ "--help" });
    EXPECT_EQ(help.status, 0);
    // The command names are matched with two leading spaces, as they appear in the help's list of
    // commands.
    for (const char* item : { "--script", "--echo", "--home", "--resources", "--screen", "--debug",
             "--backend", "--api-url", "--companies-url", "--config-url", "--photo-url", "--version",
             "--help", "ZORVIK_API_URL", "ZORVIK_COMPANIES_URL", "ZORVIK_CONFIG_URL", "ZORVIK_PHOTO_URL",
             "ZORVIK_KIT_SETTINGS_URL", "ZORVIK_KIT_CONFIGURE_URL", "ZORVIK_KIT_REPORTS_URL",
             "ZORVIK_KIT_BETA_URL", "ZORVIK_WAYFINDER_URL", "ZORVIK_CONVERSION_URL", "ZORVIK_ACTIVITY_URL",
             "ZORVIK_SITE_URL", "  tap ", "  type ", "  return ", "  swipe ", "  alert ", "  picker ",
             "  wait ", "  background ", "  memory-warning ", "  screen ", "  expect ", "  camera ",
             "  contacts ", "  contacts-access ", "  kit ", "  crash ", "  throw ", "  help " })
        EXPECT_THAT(help.output, HasSubstr(item));

    // A folder for a script, a file for the device's folder, resources without the app's Info.plist.
    ::testing::TemporaryDirectory folder;
    auto file = folder.path() / "script.txt";
    std::ofstream(file) << "screen\n";
    // This path is never created; the cases that use it fail on other arguments.
    std::string device = folder.path() / "device";
    // Each case must exit with status 2 and write nothing to standard output: a screen size the
    // program rejects, an unknown option, "--home" with no value, an "ftp" back-end, a missing
    // script, a folder as the script, a file as the device folder, missing resources, and
    // resources without Info.plist.
    for (const std::vector<std::string>& bad :
        std::vector<std::vector<std::string>> { { "--screen", "100x100" }, { "--bogus" }, { "--home" },
            { "--backend", "ftp://x" }, { "/no/such/script.txt" }, { "--home", device, folder.path() },
            { "--home", file, file }, { "--home", device, "--resources", folder.path() / "missing", file },
            { "--home", device, "--resources", folder.path(), file } }) {
        auto run = runZorvik(bad);
        EXPECT_EQ(run.status, 2) << bad.front() << " " << bad.back();
        EXPECT_EQ(run.output, "") << "errors go to standard error";
    }
}

TEST(ZorvikProgramOptionsTest, TheVersionIsTheBundlesBesideTheLibrarys)
{
    ::testing::TemporaryDirectory resources;
    // Gives the version 9.8.7 and the build 65, which "--version" must print as "zorvik 9.8.7
    // (build 65)".
    std::ofstream(resources.path() / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleShortVersionString</key><string>9.8.7</string>"
           "<key>CFBundleVersion</key><string>65</string></dict></plist>\n";

    auto given = runZorvik({ "--version", "--resources", resources.path() });
    EXPECT_EQ(given.status, 0);
    EXPECT_THAT(given.output, MatchesRegex("zorvik 9\\.8\\.7 \\(build 65\\), ZorvikAPI [0-9]+\\.[0-9]+\n"));

    // Without "--resources", only the shape of the line is checked, since the numbers come from
    // the program's own bundle.
    auto built = runZorvik({ "--version" });
    EXPECT_EQ(built.status, 0);
    EXPECT_THAT(built.output, MatchesRegex("zorvik [0-9.]+ \\(build [0-9]+\\), ZorvikAPI [0-9]+\\.[0-9]+\n"));
}

}
}
