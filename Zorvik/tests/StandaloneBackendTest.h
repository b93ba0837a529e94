#pragma once

#include "testing/ChildProcess.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zorvik::test {

/// The standalone back-end on a port of its own, and a device folder, for each test of the zorvik program.
class StandaloneBackendTest : public ::testing::Test {
protected:
    StandaloneBackendTest() = default;
    /// The back-end started with `options` too (zorvik-backend's, such as "--delay", "1").
    explicit StandaloneBackendTest(const std::vector<std::string>& options)
        : m_backend([&] {
            std::vector<std::string> arguments { ZORVIK_BACKEND_PROGRAM, "--port", "0", "--watch-stdin" };
            arguments.insert(arguments.end(), options.begin(), options.end());
            return arguments;
        }())
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_backend.started());
        auto line = m_backend.readLine(std::chrono::seconds(10));
        ASSERT_TRUE(line.has_value());
        const std::string prefix = "listening on ";
        ASSERT_TRUE(line->starts_with(prefix)) << *line;
        m_backendUrl = "http://" + line->substr(prefix.size());
    }

    /// The program's arguments that run it against this back-end on this device.
    std::vector<std::string> device() const { return { "--backend", m_backendUrl, "--home", m_home.path() }; }

    ::testing::ChildProcess m_backend { { ZORVIK_BACKEND_PROGRAM, "--port", "0", "--watch-stdin" } };
    std::string m_backendUrl;
    ::testing::TemporaryDirectory m_home;
};

}
