// panel.h - the settings panel that slides down over any screen on Tab.
//
// Three columns: graphics (window or full screen, resolution, frame skipping,
// back end, "Apply"), the binding buttons of four players, and audio (driver,
// three volume sliders, the joysticks with their on/off switches). The panel
// owns no tables of its own: it edits `Settings`, `KeyBinding` and
// `JoystickActive` in place, and its slide position is the core's
// `PanelOffset`. FrameUpdate calls SettingsPanel once every frame (through
// Up.SettingsPanel); it draws nothing while hidden. Nothing here fails: a
// missing font or icon strip simply draws nothing.
#pragma once

#include <array>
#include <string>

constexpr int PanelSlideStep = 32;

void SettingsPanel();

// A cycling choice on Settings[slot] with up to six labels ("" = no such
// choice; "Line one|Line two" is drawn on two lines; a first label "AUDIO"
// stands for every audio driver in AudioDriverNames, however many). y is
// relative to the panel. Returns 1 while the pointer is over it.
int OptionWidget(int slot, int x, int y, int iconBase, const std::array<std::string, 6>& labels);

// A percentage slider at an absolute y; returns the value, moved while the
// left button is held on it (1 to 99 from the pointer; the caller snaps).
int VolumeSlider(int value, int x, int y, const std::string& label);

// Near-silent and near-full volumes snap to 0 and 100.
int SnapVolume(int value);
