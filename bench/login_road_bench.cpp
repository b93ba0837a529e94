// The road a returning trader waits on: from the PIN log-in call (configuration, log-in, business, bank
// account, VAT registration, invoices) to the folders screen with both lists laid out, the badge and the
// reminders set, against a local back-end on 127.0.0.1 holding one account with 1,000, 10,000 or 30,000
// invoices.
//
// FirstLogIn is the first log-in of a process: each iteration starts this program afresh to log in once, so
// nothing of an earlier log-in (the allocator's free memory, the shared key table, the caches) helps it.
// WarmLogIn repeats the log-in in one process after an untimed one: a trader logging out and in again.
// The back-end is a process of its own (this program started with --serve-invoices), so that its records
// neither warm the app's process nor share its processor.
//
// Time is the road's wall-clock time. The counters are the main thread's processor time, per log-in, which
// a machine busy with other work disturbs far less. They split the road where it crosses into another
// process or screen, so that the three add up to road_cpu_ms:
//   requests_ms  from the PIN to the invoice list's request reaching the back-end: the configuration, the
//                log-in, the business, its bank account and VAT registration, each answer read
//   invoices_ms  from there to the folders screen on top: the list's bytes taken in and read into records,
//                the library keeping them, the user's file and record, the push, and the folders screen's
//                view loaded with the list (the badge and the reminders set)
//   folders_ms   the rest: the push's transition, after which the folders screen shows both lists
//                (filters, rows, layout)
// per_invoice_us is road_cpu_ms per invoice: a linear road keeps it about the same from 10,000 to 30,000.
// The goal: FirstLogIn at 10,000 within 100 ms of road_cpu_ms, and its per_invoice_us at 30,000 within 1.3
// times that at 10,000.

#include "Zorvik/Controllers/PinController/PinControllerProtocol.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/DeviceStorage/UserStore.h"
#include "Zorvik/Models/OstrelSingleton.h"
#include "Zorvik/ViewControllers/FoldersViewController/FoldersViewControllerObjc.h"
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/PinViewController/LoginWithPinViewController.h"
#include "Zorvik/ViewControllers/Transitions/NavigationControllerAnimationDelegate.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "ZorvikAPI/authentication/UsernameAndPasswordAuthentication.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/models/Freelancer.h"
#include "ZorvikAPI/repositories/RESTRepositories/FreelancerRepository.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/http/SessionManager.h"
#include "platform/http/Url.h"
#include "platform/outside/APIConfiguration.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationScheduler.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "testing/backend/Backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::foundation::Array;
using platform::foundation::ArrayRef;
using platform::foundation::Dictionary;
using platform::foundation::DictionaryRef;
using platform::foundation::mainQueue;
using platform::foundation::Value;

constexpr const char* kEmail = "ann@zorvik.test";
constexpr const char* kPin = "8642";
constexpr const char* kInvoicesRoute = "/api/freelancers/:f/business/:b/invoices";
constexpr std::string_view kServeOption = "--serve-invoices=";
constexpr std::string_view kFirstLogInOption = "--first-log-in=";

/// The processor time the calling thread has used, in seconds.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The processor time the main thread of process `pid` has used, in seconds, read from outside it. Exact
/// while that thread waits, as it does on an answer; the same count as its own threadSeconds().
double mainThreadSecondsOf(pid_t pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
    if (!file)
        throw std::runtime_error("cannot read the processor time of process " + std::to_string(pid));
    unsigned long long nanoseconds = 0;
    bool read = std::fscanf(file, "%llu", &nanoseconds) == 1;
    std::fclose(file);
    if (!read)
        throw std::runtime_error("no processor time for process " + std::to_string(pid));
    return double(nanoseconds) / 1e9;
}

/// Runs the main queue until `done`; a road that does not end is a broken benchmark.
void runUntil(const std::function<bool()>& done)
{
    if (!mainQueue().runUntil(done, std::chrono::seconds(60)))
        throw std::runtime_error("the log-in road did not reach the folders screen");
}

/// The program's own path, to start it again in another role.
std::string ownPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

/// This program started again with `arguments`, its standard input and output piped; ended by closing its
/// input, and waited for.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& arguments)
    {
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make the pipes of a helper process");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int failed = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = fdopen(output[0], "r");
        if (failed != 0 || !m_output)
            throw std::runtime_error("cannot start " + arguments.front());
    }
    ~Helper()
    {
        close(m_input);
        if (m_output)
            std::fclose(m_output);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    /// What follows `tag` on the next line the helper writes that starts with it (other lines are the
    /// program's own logs).
    std::string readTagged(std::string_view tag)
    {
        for (;;) {
            std::string line;
            int c = std::fgetc(m_output);
            for (; c != EOF && c != '\n'; c = std::fgetc(m_output))
                line += char(c);
            if (line.starts_with(tag))
                return line.substr(tag.size());
            if (c == EOF)
                throw std::runtime_error("a helper process ended without writing " + std::string(tag));
        }
    }

private:
    pid_t m_pid { -1 };
    int m_input { -1 };
    std::FILE* m_output { nullptr };
};

/// A folder of its own for the device's files, removed with it.
class DeviceFolder {
public:
    DeviceFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder from " + pattern);
        m_path = pattern;
    }
    ~DeviceFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// Invoice `index` of `count` (0 the oldest), sent to one of 40 customers, as the app sends them: a third
/// with line items, one in four moved to Done (some of those back to To-Do), sent over the last 120 days, so
/// that the To-Do folder holds invoices in the normal, due and late states.
DictionaryRef invoice(int index, int count)
{
    auto now = platform::foundation::now();
    auto sent = now.addingSeconds(-86400.0 * ((count - 1 - index) * 120.0 / count) - 3600.0 * (index % 7));
    auto sentText = zorvik::api::toServerDateString(sent);
    auto folders = Array::make({ Dictionary::make({ { "name", "todo" }, { "date", sentText } }) });
    if (index % 4 == 1)
        folders->append(Dictionary::make(
            { { "name", "done" }, { "date", zorvik::api::toServerDateString(sent.addingSeconds(86400)) } }));
    if (index % 16 == 5)
        folders->append(Dictionary::make(
            { { "name", "todo" }, { "date", zorvik::api::toServerDateString(sent.addingSeconds(172800)) } }));
    auto customer = index % 40;
    auto business = Dictionary::make({ { "name", "Customer " + std::to_string(customer) + " Ltd" },
        { "address_line_1", std::to_string(customer + 1) + " Mill Lane" }, { "post_town", "Leeds" },
        { "post_code", "LS1 4AB" }, { "email", "accounts" + std::to_string(customer) + "@customer.test" } });
    auto counter = std::to_string(100000 + index).substr(1);
    std::int64_t net = 2500 + (index * 7919) % 250000;
    auto record = Dictionary::make(
        { { "description", "Work done, job " + std::to_string(index) }, { "reference", "INV-" + counter },
            { "reference_components", Dictionary::make({ { "prefix", "INV-" }, { "counter", counter } }) },
            { "net_amount", net }, { "gross_amount", net + net / 5 }, { "payment_term", 30 },
            { "signature", "Thanks, Ann" }, { "sent", sentText }, { "folders", folders },
            { "from", Dictionary::make({ { "name", "Ann's Plumbing" }, { "post_town", "Leeds" } }) },
            { "to", Dictionary::make({ { "business", business }, { "contact", "Accounts" } }) } });
    if (index % 3 == 0) {
        auto items = Array::make();
        for (int item = 0; item < 1 + index % 4; ++item)
            items->append(Dictionary::make({ { "description", "Part " + std::to_string(item) },
                { "quantity", 1 + item }, { "unit_price", 1250 + 100 * item }, { "tax", 20 } }));
        record->set("line-items", items);
    }
    return record;
}

/// The back-end's role: one account with `count` invoices, its invoice list served from bytes made once.
/// Writes "port N", then, as each invoice list goes out, "answered" and the main thread time the app (its
/// parent) has used by then, and ends when its input closes.
int serveInvoices(int count)
{
    // The app's clock: the invoices' dates and the app's "now" agree.
    mainQueue().useVirtualClock();
    testing::Backend backend;
    backend.setClock([] { return platform::foundation::now(); });
    auto freelancerId = *backend.state().addAccount(
        kEmail, kPin, Dictionary::make({ { "name", "Ann's Plumbing" }, { "post_town", "Leeds" } }));
    auto list = Array::make();
    for (int index = 0; index < count; ++index)
        list->append(invoice(index, count));
    backend.state().addInvoices(freelancerId, *list);
    auto token = backend.state()
                     .logIn(Dictionary::make({ { "email", kEmail }, { "password", kPin } }))
                     .json.dictionary()
                     ->get("id")
                     .stringValue();
    auto answer = backend.state().invoices(
        { token, freelancerId, freelancerId + 1, std::nullopt }, { { "filter[where][is_deleted]", "0" } });
    backend.answerRoute("GET", kInvoicesRoute,
        testing::ServerResponse::text(200, platform::foundation::toJson(answer.json), "application/json"));
    pid_t app = getppid();
    backend.setAnswerObserver([app](const testing::ServerRequest& request, int) {
        if (request.method == "GET" && request.path.ends_with("/invoices")) {
            std::printf("answered %.9f\n", mainThreadSecondsOf(app));
            std::fflush(stdout);
        }
    });
    std::printf("port %d\n", backend.port());
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) { }
    return 0;
}

/// The main thread's processor time of one log-in, split where it crosses into the back-end and onto the
/// folders screen, in seconds.
struct RoadTimes {
    double requests { 0 };
    double invoices { 0 };
    double folders { 0 };

    double sum() const { return requests + invoices + folders; }
    void add(const RoadTimes& other)
    {
        requests += other.requests;
        invoices += other.invoices;
        folders += other.folders;
    }
};

/// A phone wired as the app wires it at launch, and a back-end process with `count` invoices on the account.
class Road {
public:
    explicit Road(int count)
        : m_backend({ ownPath(), std::string(kServeOption) + std::to_string(count) })
    {
        setenv("TZ", "Europe/London", 1);
        mainQueue().claimMainThread();
        mainQueue().useVirtualClock();
        platform::foundation::Files::setHomeDirectory(m_home.path());
        platform::foundation::Files::setBundleDirectory(
            std::filesystem::path(ZORVIK_REPOSITORY_DIR) / "resources");
        zorvik::UserStore::resetSharedStore();
        zorvik::DeviceSettingsStore::resetSharedStore();
        zorvik::registerNibs();
        auto baseUrl = "http://127.0.0.1:" + m_backend.readTagged("port ") + "/";
        auto& repositories = zorvik::api::Repositories::sharedInstance();
        repositories.setAuthenticationMechanism(
            std::make_shared<zorvik::api::UsernameAndPasswordAuthentication>(
                m_manager, platform::http::resolve("/api/freelancers/login", baseUrl)));
        repositories.setFreelancersRepository(
            std::make_shared<zorvik::api::FreelancerRepository>(m_manager, baseUrl));
        zorvik::OstrelSingleton::setApiConfig(std::make_shared<platform::outside::APIConfiguration>(baseUrl));
    }

    ~Road()
    {
        closeScreens();
        zorvik::api::Freelancer::logOut();
        zorvik::OstrelSingleton::setApiConfig(nullptr);
        auto& repositories = zorvik::api::Repositories::sharedInstance();
        repositories.setAuthenticationMechanism(nullptr);
        repositories.setFreelancersRepository(nullptr);
        mainQueue().reset();
    }

    /// A fresh device showing the PIN screen of the account, signed out, with no reminders.
    void openPinScreen()
    {
        closeScreens();
        zorvik::api::Freelancer::logOut();
        platform::ui::Application::shared().reset();
        platform::ui::NotificationScheduler::shared().cancelAllLocalNotifications();
        m_window = std::make_shared<platform::ui::Window>();
        m_window->makeKeyAndVisible();
        m_navigation = std::make_shared<zorvik::NoHistoryNavigationController>();
        m_navigation->setNavigationBarHidden(true, false);
        m_navigation->setDelegate(m_transitions);
        platform::ui::ViewController::setRootViewController(*m_window, m_navigation);
        m_pin = std::make_shared<zorvik::LoginWithPinViewController>(kEmail, false);
        m_navigation->pushViewController(m_pin, false);
        m_window->layoutIfNeeded();
        mainQueue().advance(1);
    }

    /// The PIN typed, up to the folders screen with its lists shown and laid out.
    RoadTimes logIn()
    {
        double start = threadSeconds();
        m_pin->controller()->pinEntered(kPin);
        runUntil([this] { return folders() != nullptr; });
        double pushed = threadSeconds();
        // The push's transition, after which the screen loads its lists.
        mainQueue().advance(1);
        m_window->layoutIfNeeded();
        double end = threadSeconds();
        double answered = std::stod(m_backend.readTagged("answered "));
        if (answered < start || answered > pushed)
            throw std::runtime_error("the invoice list was not asked for between the PIN and the push");
        return { answered - start, pushed - answered, end - pushed };
    }

private:
    /// The folders screen once it is on top, else null.
    std::shared_ptr<zorvik::FoldersViewControllerObjc> folders() const
    {
        return std::dynamic_pointer_cast<zorvik::FoldersViewControllerObjc>(
            m_navigation->topViewController());
    }

    void closeScreens()
    {
        if (m_window)
            platform::ui::ViewController::setRootViewController(*m_window, nullptr);
        m_pin.reset();
        m_navigation.reset();
        m_window.reset();
        mainQueue().advance(1);
    }

    Helper m_backend;
    DeviceFolder m_home;
    platform::ui::ScopedMainScreen m_screen { platform::ui::Screen::size320x568 };
    std::shared_ptr<platform::http::SessionManager> m_manager
        = std::make_shared<platform::http::SessionManager>();
    std::shared_ptr<zorvik::NavigationControllerAnimationDelegate> m_transitions
        = std::make_shared<zorvik::NavigationControllerAnimationDelegate>();
    std::shared_ptr<platform::ui::Window> m_window;
    std::shared_ptr<zorvik::NoHistoryNavigationController> m_navigation;
    std::shared_ptr<zorvik::LoginWithPinViewController> m_pin;
};

/// The first log-in's role: logs in once and writes "times", its wall time and its three main thread times.
int firstLogIn(int count)
{
    Road road(count);
    road.openPinScreen();
    auto started = std::chrono::steady_clock::now();
    auto times = road.logIn();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("times %.9f %.9f %.9f %.9f\n", wall, times.requests, times.invoices, times.folders);
    return 0;
}

void report(benchmark::State& state, const RoadTimes& total)
{
    auto logIns = double(state.iterations());
    auto milliseconds = [&](double seconds) { return 1000 * seconds / logIns; };
    state.counters["road_cpu_ms"] = milliseconds(total.sum());
    state.counters["requests_ms"] = milliseconds(total.requests);
    state.counters["invoices_ms"] = milliseconds(total.invoices);
    state.counters["folders_ms"] = milliseconds(total.folders);
    state.counters["per_invoice_us"] = 1e6 * total.sum() / logIns / double(state.range(0));
}

void FirstLogIn(benchmark::State& state)
{
    RoadTimes total;
    for (auto _ : state) {
        Helper app({ ownPath(), std::string(kFirstLogInOption) + std::to_string(state.range(0)) });
        RoadTimes times;
        double wall = 0;
        if (std::sscanf(app.readTagged("times ").c_str(), "%lf %lf %lf %lf", &wall, &times.requests,
                &times.invoices, &times.folders)
            != 4)
            throw std::runtime_error("the first log-in's process wrote no times");
        state.SetIterationTime(wall);
        total.add(times);
    }
    report(state, total);
}

void WarmLogIn(benchmark::State& state)
{
    Road road(int(state.range(0)));
    road.openPinScreen();
    road.logIn();
    RoadTimes total;
    for (auto _ : state) {
        road.openPinScreen();
        auto started = std::chrono::steady_clock::now();
        total.add(road.logIn());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    report(state, total);
}

BENCHMARK(FirstLogIn)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(WarmLogIn)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime();

}

int main(int argc, char** argv)
{
    if (argc == 2) {
        std::string_view role = argv[1];
        if (role.starts_with(kServeOption))
            return serveInvoices(std::stoi(std::string(role.substr(kServeOption.size()))));
        if (role.starts_with(kFirstLogInOption))
            return firstLogIn(std::stoi(std::string(role.substr(kFirstLogInOption.size()))));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
