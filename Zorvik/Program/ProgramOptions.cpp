#include "Zorvik/Program/ProgramOptions.h"

#include "platform/ui/Screen.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace zorvik {

namespace {

// One accepted --screen value, with the point size and pixel scale it selects.
struct ScreenChoice {
    const char* name;
    platform::ui::Size size;
    double scale;
};

// The only sizes --screen accepts, matched by exact name; the error message in parse() lists the
// same names by hand, so the two change together.
constexpr std::array<ScreenChoice, 4> kScreens { {
    { "320x480", platform::ui::Screen::size320x480, 2 },
    { "320x568", platform::ui::Screen::size320x568, 2 },
    { "375x667", platform::ui::Screen::size375x667, 2 },
    { "414x736", platform::ui::Screen::size414x736, 3 },
} };

// Whether libcurl reads `url` as a whole URL with a host (and a port, when one is given, that is a number
// within range).
bool hasHost(const std::string& url)
{
    // If curl_url returns null, the && chain skips both later calls and the answer is false.
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool found = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    // Freed and cleaned up on every path before returning; host is still null when curl_url_get
    // was not reached.
    curl_free(host);
    curl_url_cleanup(parsed);
    return found;
}

std::string withoutTrailingSlashes(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

}

// Stops at the first problem and returns nullopt with its message, so later arguments are not
// looked at; on success the error part is empty.
ParsedProgramOptions ProgramOptions::parse(const std::vector<std::string>& arguments)
{
    ProgramOptions options;
    // Each URL option paired with the member it fills, used both to recognise the option and to
    // store its value through the member pointer.
    const std::vector<std::pair<std::string, std::optional<std::string> ProgramOptions::*>> urls {
        { "--backend", &ProgramOptions::backend },
        { "--api-url", &ProgramOptions::apiUrl },
        { "--companies-url", &ProgramOptions::companiesUrl },
        { "--config-url", &ProgramOptions::configUrl },
        { "--photo-url", &ProgramOptions::photoUrl },
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Flags may repeat and may come anywhere, even after the script; each only sets its bool.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument == "--echo") {
            options.echo = true;
            continue;
        }
        if (argument == "--debug") {
            options.debug = true;
            continue;
        }
        // A lone "-" or any argument not starting with "-" is the script; a second one, plain or
        // given through --script, is an error naming both.
        if (argument == "-" || !argument.starts_with("-")) {
            if (options.script)
                return { std::nullopt, "more than one script: " + *options.script + " and " + argument };
            options.script = argument;
            continue;
        }
        bool takesURL
            = std::any_of(urls.begin(), urls.end(), [&](const auto& url) { return url.first == argument; });
        // Any other argument starting with "-" must be one of the valued options, or parsing stops
        // here.
        if (!takesURL && argument != "--home" && argument != "--resources" && argument != "--script"
            && argument != "--screen")
            return { std::nullopt, "unknown option " + argument };
        // An empty next argument counts as missing, but one starting with "-" is taken as is:
        // "--home --echo" sets home to "--echo".
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
            return { std::nullopt, argument + " needs a value" };
        // ++i consumes the value so the loop does not read it again as an argument.
        const std::string& value = arguments[++i];
        if (argument == "--home") {
            options.home = value;
        } else if (argument == "--resources") {
            options.resources = value;
        } else if (argument == "--script") {
            if (options.script)
                return { std::nullopt, "more than one script: " + *options.script + " and " + value };
            options.script = value;
        } else if (argument == "--screen") {
            auto choice = std::find_if(
                kScreens.begin(), kScreens.end(), [&](const auto& screen) { return value == screen.name; });
            if (choice == kScreens.end())
                return { std::nullopt,
                    "--screen takes 320x480, 320x568, 375x667 or 414x736, not \"" + value + "\"" };
            // For example, "414x736" selects that size with scale 3; the other three use scale 2.
            options.screen = choice->size;
            options.scale = choice->scale;
        } else {
            if (!value.starts_with("http://") && !value.starts_with("https://"))
                return { std::nullopt,
                    argument + " needs an http:// or https:// URL, not \"" + value + "\"" };
            if (!hasHost(value))
                return { std::nullopt,
                    argument + " needs a whole URL with a host, such as http://127.0.0.1:8080, not \"" + value
                        + "\"" };
            // Exactly one pair matches, since takesURL held; repeating an option keeps its last
            // value, as it does for --home and the others.
            for (const auto& [name, member] : urls) {
                if (argument == name)
                    options.*member = value;
            }
        }
    }
    // "-" stands for standard input, which is recorded as having no script.
    if (options.script == "-")
        options.script.reset();
    return { options, {} };
}

std::map<std::string, std::string> ProgramOptions::serviceEnvironment() const
{
    std::map<std::string, std::string> environment;
    if (backend) {
        std::string root = withoutTrailingSlashes(*backend);
        // The API, companies and config addresses keep one trailing slash, and the rest have none.
        environment["ZORVIK_API_URL"] = root + "/";
        environment["ZORVIK_COMPANIES_URL"] = root + "/";
        environment["ZORVIK_CONFIG_URL"] = root + "/";
        environment["ZORVIK_PHOTO_URL"] = root;
        environment["ZORVIK_KIT_REPORTS_URL"] = root;
        environment["ZORVIK_KIT_BETA_URL"] = root;
        environment["ZORVIK_KIT_SETTINGS_URL"] = root;
        environment["ZORVIK_KIT_CONFIGURE_URL"] = root;
        environment["ZORVIK_WAYFINDER_URL"] = root;
        environment["ZORVIK_CONVERSION_URL"] = root;
        environment["ZORVIK_ACTIVITY_URL"] = root + "/adactivity";
    }
    // Set after the back-end entries so a single-service option overrides the root; these values
    // are used exactly as given, with no slashes trimmed or added.
    if (apiUrl)
        environment["ZORVIK_API_URL"] = *apiUrl;
    if (companiesUrl)
        environment["ZORVIK_COMPANIES_URL"] = *companiesUrl;
    if (configUrl)
        environment["ZORVIK_CONFIG_URL"] = *configUrl;
    if (photoUrl)
        environment["ZORVIK_PHOTO_URL"] = *photoUrl;
    // Holds only the variables some option determined, and is empty when no URL option was given;
    // ZORVIK_SITE_URL is never set here.
    return environment;
}

// The usage text with `commands` placed between the options and the script rules; the 20-second
// expect wait it states matches CommandSession::kExpectLimit.
std::string ProgramOptions::helpText(const std::string& commands)
{
    return "usage: zorvik [options] [script]\n"
           "\n"
           "Runs the Zorvik app headless: it launches, then reads commands, one a line, from the script "
           "file\n"
           "(or standard input) and acts on the screen as a person would, printing what the commands print.\n"
           "It ends at the end of the commands, or at the first that fails: exit status 0 when every "
           "command\n"
           "worked, 1 when one failed, 2 for bad options, or a script, device folder or resources it cannot\n"
           "use.\n"
           "\n"
           "options:\n"
           "  --script <file>           read the commands from <file> (\"-\": standard input, the default);\n"
           "                            a script may also be given as the one plain argument\n"
           "  --echo                    print each command, after \"> \", before what it prints\n"
           "  --home <folder>           the device's folder, holding Documents/ and Library/ (default:\n"
           "                            $ZORVIK_HOME, else $XDG_DATA_HOME/zorvik, else "
           "~/.local/share/zorvik);\n"
           "                            what the app saves there stays for the next run\n"
           "  --resources <folder>      the app's resources (default: $ZORVIK_BUNDLE_DIR, else the build's\n"
           "                            resource folder)\n"
           "  --screen <size>           320x480, 320x568 (the default), 375x667 or 414x736 points\n"
           "  --debug                   also log the launch's routine steps (the template files it saves)\n"
           "  --backend <url>           the back-end for every service below (as zorvik-backend serves "
           "them)\n"
           "  --api-url <url>           the REST API's base URL\n"
           "  --companies-url <url>     the company search's root URL\n"
           "  --config-url <url>        the remote configuration's URL\n"
           "  --photo-url <url>         the photo storage's base URL\n"
           "  --version                 print the app's version and build, and the library's, and stop\n"
           "  --help, -h                print this help and stop\n"
           "\n"
           "services: each address is an option's, else its environment variable's, else the build's\n"
           "  ZORVIK_API_URL            REST API: accounts, businesses, invoices      (--api-url)\n"
           "  ZORVIK_COMPANIES_URL      company register search                       (--companies-url)\n"
           "  ZORVIK_CONFIG_URL         remote configuration (accepted app versions)  (--config-url)\n"
           "  ZORVIK_PHOTO_URL          photo storage (company logos)                 (--photo-url)\n"
           "  ZORVIK_KIT_SETTINGS_URL   kit platform: settings\n"
           "  ZORVIK_KIT_CONFIGURE_URL  kit platform: app registration\n"
           "  ZORVIK_KIT_REPORTS_URL    crash kit: crash reports\n"
           "  ZORVIK_KIT_BETA_URL       kit platform: beta builds\n"
           "  ZORVIK_WAYFINDER_URL      install attribution\n"
           "  ZORVIK_CONVERSION_URL     ad conversion pings (linked, never started by the app)\n"
           "  ZORVIK_ACTIVITY_URL       ad activity pings (linked, never started by the app)\n"
           "  ZORVIK_SITE_URL           the product's web site (its pages open in the app)\n"
           "  --backend sets all but the last; usage analytics uploads where the kit settings say.\n"
           "\n"
        + commands
        + "\n"
          "Lines that are blank or start with # are skipped. A command that fails prints\n"
          "\"error: <script>:<line>: <command>: <why>\" (the script is \"stdin\" for standard input), and "
          "the\n"
          "script stops there; commands typed at a terminal go on with the next one. \"expect <text>\" is "
          "such a\n"
          "check: it waits up to 20 seconds for the screen to show <text>, the app running meanwhile, and "
          "fails\n"
          "if it does not; after a command that asks the back-end, expect what the answer brings rather "
          "than\n"
          "a set wait, which a slow network or a busy machine outruns.\n"
          "\n"
          "time:\n"
          "  The app's clock starts at the computer's time and runs with it. \"wait N\" lets N seconds pass "
          "in\n"
          "  real time, so that the back-end's answers arrive meanwhile. \"background N\" sends the app to "
          "the\n"
          "  background and brings it back N seconds later on the app's clock, at once, without waiting.\n";
}

}
