// graphics.h - applying the graphics settings: the usable screen sizes, the
// back end, window or full screen, the logical surface, and every asset tied
// to the screen (fonts, icons, logos, badges, sound effects).
//
// ApplyGraphics runs at start-up and after "Apply" in the settings panel,
// with the game's folder current. A crash marker ("crash.dat") exists only
// while the mode changes; finding it the next time steers away from the
// OpenGL back end. Missing assets load as empty handles and are not fatal;
// a missing "Common/" folder is logged in one line. Every orderly end of the
// program, at any moment of start-up too, removes the marker
// (ForgetCrashMarker); only a process that dies keeps it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform.h"

constexpr int MaxModes = 2500;
extern int ModeCount;
extern std::array<int, MaxModes> ModeWidths; // entries 1..ModeCount
extern std::array<int, MaxModes> ModeHeights;
extern int GraphicsOpen;

// Fills the mode list from the display's modes; also picks up the request.
void BuildModeList(const std::vector<TGraphicsMode>& modes);
// The logical surface for a window size: 1280 x 960, 1600 x 900 or 1440 x 900.
void ChooseLogicalSurface();
void ApplyGraphics();
void LoadCommonAssets();
void ForgetCrashMarker();
// A window with the lines (the first one large) for about 4 s or until it is
// closed, then back; fonts are read from "Common/" in the current folder.
void ShowNotice(const std::vector<std::string>& lines);
// A second copy of the game on the same data folder (current folder): a
// window saying "Knotrunner is already running" for about 4 s, then back.
void ShowAlreadyRunning();
