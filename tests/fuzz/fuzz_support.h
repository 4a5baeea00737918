// What every fuzz target starts with: the platform headless (dummy video,
// software back end, no audio device) in a scratch folder of its own, kept
// in memory where /dev/shm exists (saving syncs to the disk), removed at exit.
#pragma once

#include "platform.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path& FuzzFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// Starts the platform in a fresh scratch folder and makes it current.
inline std::filesystem::path StartFuzzPlatform(const std::string& name)
{
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / ("fuzz-" + name + "-XXXXXX")).string();
    FuzzFolder() = mkdtemp(pattern.data());
    std::atexit([] { std::filesystem::remove_all(FuzzFolder()); });
    PlatformOptions options = HeadlessOptions();
    options.startFolder = FuzzFolder().string();
    InitPlatform(options);
    ChangeFolder(FuzzFolder().string());
    return FuzzFolder();
}

// A small window on the software back end, for targets that draw.
inline void OpenFuzzWindow(int width, int height)
{
    SelectGraphicsDriver(SoftwareDriver);
    if (!OpenGraphics(width, height, 0, 60, 0)) std::abort();
}
