// globals.h - the program's identity and the shared settings tables.
//
// Owns the release constants, the window title, the `Settings` and
// `KeyBinding` tables (their file is settings/setup.h, their meanings are the
// slot names below) and the real window size. Every subsystem reads these in
// place; nothing here can fail.
#pragma once

#include <array>
#include <string>

constexpr int WeekNumber = 271;
inline const std::string TitlePrefix = "Lumbrix - ";
inline const std::string GameTitle = "Knotrunner";
inline const std::string ShortTitle = "Knotrun!!!";
extern std::string WindowTitle; // built at start-up
std::string GameFolderName();   // "271/": the release number in three digits

// Slots of `Settings` that carry a meaning; every other slot stays 0.
constexpr int Fullscreen = 1;
constexpr int Widescreen = 2;
constexpr int GfxEngine = 3;
constexpr int ResolutionChoice = 4;
constexpr int ModeWidth = 5;
constexpr int ModeHeight = 6;
constexpr int FrameSkip = 7;
constexpr int MasterVolume = 11;
constexpr int SoundVolume = 12;
constexpr int MusicVolume = 13;
constexpr int AudioDriver = 14;

constexpr int SettingSlots = 100;
constexpr int BindingSlots = 101; // (player - 1) * 20 + action; slot 100 unused
constexpr int ActionsPerPlayer = 20;
// The actions of one player's slots that carry a meaning.
constexpr int ActionUp = 0, ActionLeft = 3, ActionRight = 5, ActionDown = 8;
constexpr int ActionButton1 = 10, ActionButton2 = 11, ActionButton3 = 12, ActionButton4 = 13;

extern std::array<int, SettingSlots> Settings;
extern std::array<int, BindingSlots> KeyBinding;

// The size actually applied to the window, in pixels.
extern int WindowWidth;
extern int WindowHeight;

// Puts the tables above back to their start-up defaults.
void ResetSettingsDefaults();
void ResetBindingDefaults();
