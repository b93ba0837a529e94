// The road a returning trader waits on: from the PIN log-in call (configuration, log-in, business, bank
// account, VAT registration, invoices) to the folders screen with both lists, the badge and the reminders
// set, against the local back-end on 127.0.0.1 holding one account with 100, 1,000 or 10,000 invoices.
//
// Time is the road's wall-clock time, the back-end's threads included. "road_cpu_ms" is the processor time
// of the app's own (main) thread on the road, which a machine busy with other work disturbs far less, and
// "per_invoice_us" that time per invoice: it should stay about the same from 1,000 to 10,000 (a linear
// road).
//
// The back-end serialises the invoice list once, before timing ("backend_serialise_ms", left out of the
// road), and serves those cached bytes: the road pays for the transfer, not for the server's writer.
//
// The steps are timed apart on the same data, each as the road runs it, with the road's timer paused, in
// processor time of the main thread:
//   http_ms       the library's chain of six requests, less json_ms
//   json_ms       reading the invoice list's bytes into records
//   filters_ms    the To-Do and Done filters over the list
//   lists_ms      the folders view taking the list (rows, hints, layout), less filters_ms
//   reminders_ms  scheduling the reminders of a list that has none yet
//   badge_ms      setting the icon badge
//   rest_ms       road_cpu_ms less all of the above: the screens, their push and the device's user record

#include "Zorvik/Controllers/PinController/PinControllerProtocol.h"
#include "Zorvik/DeviceStorage/DeviceSettingsStore.h"
#include "Zorvik/DeviceStorage/UserStore.h"
#include "Zorvik/Events/Notifications/BadgeNotifications.h"
#include "Zorvik/Events/Notifications/InvoiceNotifications.h"
#include "Zorvik/Models/OstrelSingleton.h"
#include "Zorvik/ViewControllers/FoldersViewController/FoldersViewControllerObjc.h"
#include "Zorvik/ViewControllers/NoHistoryNavigationController.h"
#include "Zorvik/ViewControllers/PinViewController/LoginWithPinViewController.h"
#include "Zorvik/ViewControllers/Transitions/NavigationControllerAnimationDelegate.h"
#include "Zorvik/Views/FolderView/EmptyFolderViewObjc.h"
#include "Zorvik/Views/FolderView/FolderViewObjc.h"
#include "Zorvik/Views/FolderView/InvoiceTableCellDelegate.h"
#include "Zorvik/Views/FolderView/InvoiceTableCellViewProviders.h"
#include "Zorvik/Views/FoldersView/FoldersView.h"
#include "Zorvik/Views/Nibs/Nibs.h"
#include "ZorvikAPI/authentication/UsernameAndPasswordAuthentication.h"
#include "ZorvikAPI/filters/DoneFilter.h"
#include "ZorvikAPI/filters/TodoFilter.h"
#include "ZorvikAPI/foundation_categories/ServerDate.h"
#include "ZorvikAPI/models/Business.h"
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
#include "platform/outside/Configuration.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationScheduler.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "testing/backend/Backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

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

/// The processor time the calling thread has used, in seconds.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The processor time `work` takes on the calling thread, in seconds.
double timed(const std::function<void()>& work)
{
    auto start = threadSeconds();
    work();
    return threadSeconds() - start;
}

/// Runs the main queue until `done`; a road that does not end is a broken benchmark.
void runUntil(const std::function<bool()>& done)
{
    if (!mainQueue().runUntil(done, std::chrono::seconds(60)))
        throw std::runtime_error("the log-in road did not reach the folders screen");
}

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

/// A phone and a back-end, wired as the app wires them at launch, with `count` invoices on the account.
class Road {
public:
    explicit Road(int count)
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
        m_backend.setClock([] { return platform::foundation::now(); });
        auto baseUrl = m_backend.url("/");
        auto& repositories = zorvik::api::Repositories::sharedInstance();
        repositories.setAuthenticationMechanism(
            std::make_shared<zorvik::api::UsernameAndPasswordAuthentication>(
                m_manager, platform::http::resolve("/api/freelancers/login", baseUrl)));
        repositories.setFreelancersRepository(
            std::make_shared<zorvik::api::FreelancerRepository>(m_manager, baseUrl));
        zorvik::OstrelSingleton::setApiConfig(std::make_shared<platform::outside::APIConfiguration>(baseUrl));

        auto freelancerId = *m_backend.state().addAccount(
            kEmail, kPin, Dictionary::make({ { "name", "Ann's Plumbing" }, { "post_town", "Leeds" } }));
        auto list = Array::make();
        for (int index = 0; index < count; ++index)
            list->append(invoice(index, count));
        m_backend.state().addInvoices(freelancerId, *list);
        cacheInvoicesAnswer(freelancerId);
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
    void logIn()
    {
        m_pin->controller()->pinEntered(kPin);
        runUntil([this] { return folders() != nullptr; });
        // The push's transition, after which the screen loads its lists.
        mainQueue().advance(1);
        m_window->layoutIfNeeded();
    }

    /// The folders screen once it is on top, else null.
    std::shared_ptr<zorvik::FoldersViewControllerObjc> folders() const
    {
        return std::dynamic_pointer_cast<zorvik::FoldersViewControllerObjc>(
            m_navigation->topViewController());
    }

    /// The invoices the road read.
    ArrayRef invoices() const
    {
        return zorvik::api::Freelancer::loggedInFreelancer()->business()->invoices();
    }

    /// The library's chain of requests alone, as the log-in screen makes them.
    void requestChain()
    {
        zorvik::api::Freelancer::logOut();
        auto& repositories = zorvik::api::Repositories::sharedInstance();
        auto freelancer = zorvik::api::Freelancer::withEmail(
            kEmail, repositories.freelancersRepository(), repositories.authenticationMechanism());
        bool done = false;
        auto fail = [](auto&&...) { throw std::runtime_error("a request of the chain failed"); };
        zorvik::OstrelSingleton::apiConfig()->fetchConfiguration(
            [&](const platform::outside::Configuration&) {
                freelancer.loginWithPassword(
                    kPin,
                    [&](const DictionaryRef&) {
                        freelancer.business(
                            [&](const zorvik::api::Business& business) {
                                business.bankAccount(
                                    [&, business](const auto&) {
                                        business.vatRegistration(
                                            [&, business](const auto&) {
                                                business.invoices(
                                                    [&](const ArrayRef&) { done = true; }, fail, fail);
                                            },
                                            fail, fail);
                                    },
                                    fail, fail);
                            },
                            fail, fail);
                    },
                    fail, fail);
            },
            fail);
        runUntil([&] { return done; });
    }

    const std::string& invoicesAnswer() const { return m_invoicesAnswer; }
    double serialiseSeconds() const { return m_serialiseSeconds; }
    std::shared_ptr<platform::ui::Window> window() const { return m_window; }

private:
    // Serialises the account's invoice list once, as its route answers the app, and has the back-end serve
    // those bytes from then on.
    void cacheInvoicesAnswer(std::int64_t freelancerId)
    {
        auto token = m_backend.state()
                         .logIn(Dictionary::make({ { "email", kEmail }, { "password", kPin } }))
                         .json.dictionary()
                         ->get("id")
                         .stringValue();
        auto start = threadSeconds();
        auto answer = m_backend.state().invoices({ token, freelancerId, freelancerId + 1, std::nullopt },
            { { "filter[where][is_deleted]", "0" } });
        m_invoicesAnswer = platform::foundation::toJson(answer.json);
        m_serialiseSeconds = threadSeconds() - start;
        m_backend.answerRoute(
            "GET", kInvoicesRoute, testing::ServerResponse::text(200, m_invoicesAnswer, "application/json"));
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

    DeviceFolder m_home;
    platform::ui::ScopedMainScreen m_screen { platform::ui::Screen::size320x568 };
    testing::Backend m_backend;
    std::shared_ptr<platform::http::SessionManager> m_manager
        = std::make_shared<platform::http::SessionManager>();
    std::shared_ptr<zorvik::NavigationControllerAnimationDelegate> m_transitions
        = std::make_shared<zorvik::NavigationControllerAnimationDelegate>();
    std::shared_ptr<platform::ui::Window> m_window;
    std::shared_ptr<zorvik::NoHistoryNavigationController> m_navigation;
    std::shared_ptr<zorvik::LoginWithPinViewController> m_pin;
    std::string m_invoicesAnswer;
    double m_serialiseSeconds { 0 };
};

/// Each step of the road on its own, summed over the iterations.
struct Steps {
    double http { 0 };
    double json { 0 };
    double filters { 0 };
    double lists { 0 };
    double reminders { 0 };
    double badge { 0 };

    double sum() const { return http + json + filters + lists + reminders + badge; }

    void measure(Road& road)
    {
        double chain = timed([&] { road.requestChain(); });
        // What each step makes is kept until the step's time is taken: the road keeps it too.
        platform::foundation::JsonResult parsed;
        double reading = timed([&] { parsed = platform::foundation::parseJson(road.invoicesAnswer()); });
        json += reading;
        http += chain - reading;
        auto list = road.invoices();
        ArrayRef todo;
        ArrayRef done;
        double filtering = timed([&] {
            todo = zorvik::api::TodoFilter().filterInvoices(list);
            done = zorvik::api::DoneFilter().filterInvoices(list);
        });
        filters += filtering;
        auto shown = road.folders()->foldersView();
        std::weak_ptr<zorvik::InvoiceTableCellDelegate> noDelegate;
        auto view = zorvik::FoldersView::make(*zorvik::api::Freelancer::loggedInFreelancer(),
            zorvik::FolderViewObjc::make(zorvik::EmptyFolderSentViewObjc::make(),
                std::make_shared<zorvik::SentInvoiceTableCellViewProviderObjc>(noDelegate),
                std::make_shared<zorvik::api::TodoFilter>()),
            zorvik::FolderViewObjc::make(zorvik::EmptyFolderDoneViewObjc::make(),
                std::make_shared<zorvik::PaidInvoiceTableCellViewProviderObjc>(noDelegate),
                std::make_shared<zorvik::api::DoneFilter>()));
        view->setFrame(shown->frame());
        road.window()->addSubview(view);
        lists += timed([&] {
            view->loadInvoices(list);
            road.window()->layoutIfNeeded();
        }) - filtering;
        view->removeFromSuperview();
        platform::ui::NotificationScheduler::shared().cancelAllLocalNotifications();
        reminders += timed([&] { zorvik::InvoiceNotifications().createMissingLocalNotifications(list); });
        badge += timed([] { zorvik::BadgeNotifications().setBadgeNumberWithNumber(0); });
    }
};

void logInToFolders(benchmark::State& state)
{
    Road road(int(state.range(0)));
    Steps steps;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        road.openPinScreen();
        state.ResumeTiming();
        total += timed([&] { road.logIn(); });
        state.PauseTiming();
        steps.measure(road);
        state.ResumeTiming();
    }
    auto iterations = double(state.iterations());
    auto milliseconds = [&](double seconds) { return 1000 * seconds / iterations; };
    state.counters["road_cpu_ms"] = milliseconds(total);
    state.counters["per_invoice_us"] = 1e6 * total / iterations / double(state.range(0));
    state.counters["http_ms"] = milliseconds(steps.http);
    state.counters["json_ms"] = milliseconds(steps.json);
    state.counters["filters_ms"] = milliseconds(steps.filters);
    state.counters["lists_ms"] = milliseconds(steps.lists);
    state.counters["reminders_ms"] = milliseconds(steps.reminders);
    state.counters["badge_ms"] = milliseconds(steps.badge);
    state.counters["rest_ms"] = milliseconds(total - steps.sum());
    state.counters["backend_serialise_ms"] = 1000 * road.serialiseSeconds();
    state.SetComplexityN(state.range(0));
}

BENCHMARK(logInToFolders)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}
