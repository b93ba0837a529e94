#pragma once

#include "Zorvik/AppDelegate.h"
#include "Zorvik/tests/DeviceStorageFixture.h"
#include "ZorvikAPI/repositories/Repositories.h"
#include "attribution/WayfinderTracker.h"
#include "kit/analytics/Tally.h"
#include "kit/core/CRNKitRegistry.h"
#include "kit/core/CRNSettingsOnboardingManager.h"
#include "kit/core/Cairn.h"
#include "kit/crash/Ember.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/outside/KDRSDKAppEvents.h"
#include "platform/outside/KDRSDKApplicationDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryDirectory.h"
#include "testing/backend/Backend.h"
#include "testing/backend/KitService.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zorvik::test {

/// A device with a fresh home, an app bundle of its own (the repository's pictures, test template files and
/// an Info.plist with the kit API key), the kit services on a local back-end, and every outside service as
/// new; the application object runs an AppDelegate.
class AppDelegateTest : public DeviceStorageTest {
protected:
    void SetUp() override
    {
        DeviceStorageTest::SetUp();
        resetOutsideServices();
        auto info = platform::foundation::Dictionary::make({ { "CFBundleIdentifier", "com.zorvik.Zorvik" },
            { "CFBundleVersion", "1" }, { "CFBundleShortVersionString", "0.1.0" },
            { "Cairn",
                platform::foundation::Dictionary::make(
                    { { "APIKey", ::testing::KitService::acceptedAPIKey() } }) } });
        ASSERT_TRUE(platform::foundation::Files::writeText(m_bundle.path() / "Info.plist",
            *platform::foundation::PropertyList::xml(platform::foundation::Value(info))));
        m_environment.set(kit::CRNSettingsOnboardingManager::kSettingsEndpointKey, m_backend.baseUrl());
        m_environment.set(kit::CRNSettingsOnboardingManager::kAppConfigureEndpointKey, m_backend.baseUrl());
        std::filesystem::create_directories(m_bundle.path() / "ZorvikResources");
        std::filesystem::copy(std::filesystem::path(ZORVIK_REPOSITORY_DIR) / "resources" / "images",
            m_bundle.path() / "images");
        writeResource("template.html", "<html>{invoice}</html>");
        writeResource("style.css", "body { margin: 0 }");
        writeResource("moment.js", "var moment = 1;");
        platform::foundation::Files::setBundleDirectory(m_bundle.path());
    }

    void TearDown() override
    {
        AppDelegate::setDebugMode(false);
        platform::ui::Application::shared().reset();
        resetOutsideServices();
        platform::foundation::Files::setBundleDirectory({});
        DeviceStorageTest::TearDown();
    }

    static void resetOutsideServices()
    {
        platform::outside::KDRSDKApplicationDelegate::sharedInstance().reset();
        platform::outside::KDRSDKAppEvents::reset();
        attribution::WayfinderTracker::sharedTracker().reset();
        kit::Cairn::sharedSDK().reset();
        kit::Ember::sharedInstance()->reset();
        kit::Tally::sharedInstance()->reset();
        kit::CRNKitRegistry::shared().unregisterClass("Signet");
        auto& repositories = api::Repositories::sharedInstance();
        repositories.setAuthenticationMechanism(nullptr);
        repositories.setFreelancersRepository(nullptr);
        repositories.setCompaniesHouse(nullptr);
    }

    void writeResource(const std::string& name, const std::string& contents)
    {
        ASSERT_TRUE(
            platform::foundation::Files::writeText(m_bundle.path() / "ZorvikResources" / name, contents));
    }

    /// Launches the application (a new process's launch: a new delegate on a reset application object) and
    /// answers what launch answered; what it wrote to standard output goes to m_printed, what it logged
    /// about the template files to m_logged.
    bool launch()
    {
        auto& application = platform::ui::Application::shared();
        application.reset();
        m_delegate = std::make_shared<AppDelegate>();
        application.setDelegate(m_delegate);
        auto before = m_logLines.size();
        ::testing::internal::CaptureStdout();
        bool launched = application.launch();
        m_printed = ::testing::internal::GetCapturedStdout();
        m_logged.clear();
        for (auto line = m_logLines.begin() + static_cast<std::ptrdiff_t>(before); line != m_logLines.end();
             ++line) {
            if (line->starts_with("File Saved: ") || line->starts_with("Could not create copy item"))
                m_logged += *line + "\n";
        }
        return launched;
    }

    std::shared_ptr<platform::ui::NavigationController> navigation() const
    {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(
            platform::ui::ViewController::rootViewController(*m_delegate->window()));
    }

    std::string topScreen() const { return navigation()->topViewController()->className(); }

    /// The lines "File Saved: <Documents>/<name>" for the names.
    std::string savedLines(const std::vector<std::string>& names) const
    {
        std::string lines;
        for (const auto& name : names)
            lines += "File Saved: " + (documents() / name).string() + "\n";
        return lines;
    }

    /// The number of notifications named `name` posted while the result lives is counted in `count`.
    platform::foundation::ObserverToken count(const char* name, int& count)
    {
        return platform::foundation::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&count](const platform::foundation::Notification&) { ++count; });
    }

    ::testing::TemporaryDirectory m_bundle;
    ::testing::Backend m_backend;
    ::testing::ScopedEnvironment m_environment;
    std::shared_ptr<AppDelegate> m_delegate;
    std::string m_printed;
    /// What launch() logged about the template files.
    std::string m_logged;
};

}
