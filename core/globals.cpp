// globals.cpp - the shared tables and their start-up defaults.
#include "globals.h"

#include "platform.h"

std::string WindowTitle = "#" + std::to_string(WeekNumber) + " : " + TitlePrefix + " " + GameTitle;
std::array<int, SettingSlots> Settings{};
std::array<int, BindingSlots> KeyBinding{};
int WindowWidth = 800;
int WindowHeight = 600;

std::string GameFolderName()
{
    std::string digits = "000" + std::to_string(WeekNumber);
    return digits.substr(digits.size() - 3) + "/";
}

void ResetSettingsDefaults()
{
    Settings.fill(0);
    Settings[ModeWidth] = 800;
    Settings[ModeHeight] = 600;
    Settings[MasterVolume] = 50;
    Settings[SoundVolume] = 50;
    Settings[MusicVolume] = 50;
}

void ResetBindingDefaults()
{
    KeyBinding.fill(0);
    // Player 1: arrows to steer, Z X C V for the four buttons.
    KeyBinding[ActionUp] = KeyUp;
    KeyBinding[ActionLeft] = KeyLeft;
    KeyBinding[ActionRight] = KeyRight;
    KeyBinding[ActionDown] = KeyDown;
    KeyBinding[ActionButton1] = KeyZ;
    KeyBinding[ActionButton2] = KeyX;
    KeyBinding[ActionButton3] = KeyC;
    KeyBinding[ActionButton4] = KeyV;
}
