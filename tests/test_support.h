// Fixtures shared by the tests: a fresh temporary folder as the current
// folder, and the platform started headless (dummy video, software back end,
// virtual clock, no audio device) with an 800 x 600 window over a 1280 x 960
// logical surface, as the game opens it by default.
#pragma once

#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf(); // in blocks: some files here are 100 MB
    return std::move(bytes).str();
}

// The lines of a text written with CR LF line ends.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "knotrunner-test-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous, folder;
};

class HeadlessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        PlatformOptions options = HeadlessOptions();
        options.startFolder = folder.string();
        InitPlatform(options);
        SelectGraphicsDriver(SoftwareDriver);
        ASSERT_TRUE(OpenGraphics(800, 600, 0, 60, 0));
        SetVirtualResolution(1280, 960);
    }
    void TearDown() override
    {
        CloseGraphics();
        TempFolderTest::TearDown();
    }
};
