#pragma once
// A test that runs the real zendrel-cli on files in a temporary folder of its own.

#include "cli_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zendrel::testing {

class CliFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scratch.emplace("zendrel-cli-");
        m_dir = m_scratch->path();
    }
    void TearDown() override { m_scratch.reset(); }

    // Writes a file into the folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) { return m_scratch->write(name, bytes); }
    CliRun run(std::vector<std::string> args) { return runCli(std::move(args), m_dir); }

    std::optional<ScratchFolder> m_scratch;
    std::filesystem::path m_dir;
};

} // namespace zendrel::testing
