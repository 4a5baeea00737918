// upcalls.h - the core's calls into the subsystems that sit above it.
//
// The core (frame loop, title, start-up) and the graphics loader run screens
// that belong to higher layers: the settings panel, the game, the score table.
// They reach them only through this one table, which the program's entry
// fills before start-up; libraries stay layered downward (platform, core,
// audio, settings, scores, game) and a test can run the core alone. Each slot
// is named after the routine the program puts in it. An empty slot is
// skipped: calling it does nothing and answers 0.
#pragma once

#include <functional>
#include <string>

struct UpcallTable {
    // settings/
    std::function<void()> LoadSetup;
    std::function<void()> SaveSetup;
    std::function<void()> SetupJoysticks;
    std::function<void()> ApplyGraphics;
    std::function<void()> ForgetCrashMarker;  // a clean leave is not a crash
    std::function<void()> ShowAlreadyRunning; // a second copy's only screen
    std::function<void()> SettingsPanel;
    std::function<int(int action, int player)> ControlHeld;
    std::function<int()> CaptureInput; // an input code held now, or 0
    std::function<std::string(int code)> InputName;
    // audio/
    std::function<void(int id, double rate, double volume, double pan)> PlaySfx;
    // scores/
    std::function<void()> StartScores;  // the start-up state and the default key
    std::function<void()> ReloadScores; // saves what this run added, then reads the file
    std::function<void()> SaveScores;
    std::function<void()> CleanCredentials;
    std::function<void(int panelX, int panelW, int shown)> DrawHiscoreTab;
    std::function<void()> ResetScorePanel;
    // game/
    std::function<void()> LoadGameAssets;
    std::function<void()> RunGame;
    std::function<int()> RunPendingReplay; // 1 when the score panel's replay was watched
    std::function<void()> StoreHeldReplay; // leaving during the name entry: the game's replay too
    std::function<void()> DrawScorePopups;
    std::function<void()> DrawMessages;
    std::function<void(const std::string& text, int code)> AddMessage;
    std::function<void()> TakeScreenshot;
    // Says why nothing can be saved in the folder, then ends the program.
    std::function<void(const std::string& folder, const std::string& reason)> RefuseFolder;
};

extern UpcallTable Up;

// Calls a slot if it is filled; an empty one answers with a default value.
template <typename R, typename... Args, typename... Given>
R Call(const std::function<R(Args...)>& slot, Given&&... args)
{
    if (!slot) return R();
    return slot(std::forward<Given>(args)...);
}
