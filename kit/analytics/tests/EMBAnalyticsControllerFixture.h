#pragma once

#include "kit/analytics/EMBAnalyticsController.h"
#include "kit/analytics/EMBAnalyticsViewControllerTrackingController.h"
#include "kit/analytics/tests/EventLogLines.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"
#include "kit/core/tests/KitAppFixture.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "testing/backend/AnalyticsUploadStore.h"
#include "testing/backend/KitService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit::test {

/// The virtual clock's start in milliseconds: every timestamp of a test that does not move the clock.
inline constexpr std::uint64_t kStart { 1421236800000 };

/// An app on a fresh device with the kit platform's key set, whose analytics store lies in its home and whose
/// kit settings, when a test announces them, upload to the local back-end.
class EMBAnalyticsControllerTest : public test::KitAppFixture {
protected:
    void SetUp() override
    {
        KitAppFixture::SetUp();
        Cairn::sharedSDK().reset();
        Cairn::sharedSDK().setAPIKey(testing::KitService::acceptedAPIKey());
    }

    void TearDown() override
    {
        releaseController();
        // A test that ended the app leaves the next one in the foreground with no task running.
        platform::ui::Application::shared().backgroundTasks().reset();
        // Screens tracked by a test are not tracked for the next.
        EMBAnalyticsViewControllerTrackingController::disposeSharedInstance();
        Cairn::sharedSDK().setDebug(false);
        Cairn::sharedSDK().reset();
        KitAppFixture::TearDown();
    }

    /// Ends the launch's analytics once its queued work has run.
    void releaseController()
    {
        if (m_controller)
            m_controller->waitUntilIdle();
        m_controller.reset();
    }

    /// Starts this launch's analytics as session `session`.
    EMBAnalyticsController& launch(const std::string& session = "session-1")
    {
        releaseController();
        m_controller = EMBAnalyticsController::create(session, root(), std::nullopt);
        EXPECT_NE(m_controller, nullptr);
        return *m_controller;
    }

    std::filesystem::path root() const { return m_home.path() / "analytics"; }
    std::string uploadURL() const
    {
        return m_backend.url(testing::AnalyticsUploadStore::path("ios", "com.zorvik.Zorvik"));
    }

    /// The kit settings of the back-end with analytics uploading to it, no flush timer, and `analytics`
    /// over its analytics section.
    platform::foundation::DictionaryRef settings(
        const std::vector<std::pair<std::string, platform::foundation::Value>>& analytics = {},
        bool collect = true)
    {
        auto document = testing::KitService::defaultSettings().deepCopy().dictionary();
        document->get("features").dictionary()->set("collect_analytics", collect);
        auto section = document->get("analytics").dictionary();
        section->set("url", uploadURL());
        section->set("flush_interval_secs", 0);
        for (const auto& [key, value] : analytics)
            section->set(key, value);
        return document;
    }

    /// Saves `document` as the platform's download does, announces it, and waits until it is applied.
    void announce(const platform::foundation::DictionaryRef& document)
    {
        auto path = CRNSettingsOnboardingManager::settingsPath();
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(platform::foundation::Files::writeText(path, platform::foundation::toJson(document)));
        Cairn::sharedSDK().settingsAndOnboardingManager()->settingsModel()->clearSettingsDictionary();
        platform::foundation::NotificationCenter::defaultCenter().post(
            CRNSettingsOnboardingManager::kSettingsAvailableNotification);
        m_controller->waitUntilIdle();
    }

    /// Turns the main queue until `done` (at most 30 s).
    static bool settle(const std::function<bool()>& done)
    {
        return platform::foundation::mainQueue().runUntil(done);
    }

    std::vector<testing::AnalyticsUpload> uploads() { return m_backend.analyticsUploads().uploads(); }
    /// Waits for `count` uploads and for the store to hold no packaged fragment any more.
    std::vector<testing::AnalyticsUpload> uploadsOnceSent(std::size_t count)
    {
        EXPECT_TRUE(settle([&] {
            return uploads().size() >= count && test::filesBelow(root() / "v1" / "PACKAGED").empty()
                && !std::filesystem::exists(root() / "v1" / "PACKAGED");
        }));
        m_controller->waitUntilIdle();
        return uploads();
    }

    /// Runs the whole maintenance chain and waits for its end, turning the main queue for the uploads.
    void maintain()
    {
        std::atomic<bool> done { false };
        m_controller->maintainSessionFragments(
            [&](const std::optional<platform::foundation::Error>&) { done = true; });
        ASSERT_TRUE(settle([&] { return done.load(); }));
    }

    std::filesystem::path openFragment() const
    {
        return m_controller->currentSessionFragmentDirectoryURL().value_or(std::filesystem::path());
    }

    std::shared_ptr<EMBAnalyticsController> m_controller;
};

}
