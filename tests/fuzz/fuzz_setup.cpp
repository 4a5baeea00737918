// Fuzz target: "Setup.ini" as the player (or a damaged disk) may leave it.
// Any bytes must read without a crash or undefined behaviour, and whatever
// was read must survive being written and read back unchanged.
#include "core/globals.h"
#include "core/log.h"
#include "settings/setup.h"

#include "platform.h"
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    StartFuzzPlatform("setup");
    std::filesystem::create_directories(FuzzFolder() / "Files/271");
    ChangeFolder("Files");
}

void LoadFrom(const uint8_t* data, size_t size)
{
    std::ofstream("Setup.ini", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    ResetSettingsDefaults();
    ResetBindingDefaults();
    LoadSetup();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    LoadFrom(data, size);
    auto settings = Settings;
    auto bindings = KeyBinding;
    ChangeFolder("271");
    SaveSetup();
    ResetSettingsDefaults();
    ResetBindingDefaults();
    LoadSetup();
    // Written files keep Fullscreen only as 0/1, the back end only as 0..2,
    // FrameSkip only when 1, and bindings only when above 0.
    for (int slot : {ModeWidth, ModeHeight, MasterVolume, SoundVolume, MusicVolume, Fullscreen, GfxEngine, FrameSkip})
        if (Settings[static_cast<size_t>(slot)] != settings[static_cast<size_t>(slot)]) std::abort();
    for (size_t slot = 0; slot < 100; ++slot)
        if (bindings[slot] > 0 && KeyBinding[slot] != bindings[slot]) std::abort();
    return 0;
}
