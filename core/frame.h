// frame.h - the end of every frame: popups, settings panel, screenshots,
// pause menu, debug overlay, pointer, pacing, messages, presenting, quitting.
//
// Every screen's loop ends with FrameUpdate. It owns the per-frame pointer
// sample, the frame-skip phase, the smoothed frame rate and the pause menu.
// It never fails; a quit request (Alt+F4, the close button) does not return:
// it runs the closing screen, which ends the program.
#pragma once

#include <cstdint>

extern int CursorX, CursorY; // pointer in logical units, this frame
extern int PrevCursorX, PrevCursorY;
extern int LeftClicked, RightClicked; // clicks since the previous frame
extern int SettingsOpen;              // PanelClosed or PanelOpen: whether the settings panel is wanted
extern double PanelOffset;            // settings panel's slide, PanelHiddenOffset..PanelRestOffset
extern int ShowDebugOverlay;
extern int SkipPhase; // flips every frame; 1 = not presented when skipping
extern int InGame;    // OutsideGame, GameRunning or GamePaused
extern int32_t LastFrameMillis;

// What `InGame` says: no game runs (the title, the name entry, a replay
// being played, which has no pause menu), a game runs, or its pause menu is
// open. Escape opens the pause menu only while a game runs.
constexpr int OutsideGame = 0, GameRunning = 1, GamePaused = 2;
// `SettingsOpen`: Tab flips it; the panel slides towards what it says.
constexpr int PanelClosed = 0, PanelOpen = 1;

// The settings panel hangs from the top of the surface: `PanelOffset` slides it
// from just above the surface (hidden) to its resting place a little below
// the top. The title starts a game only once the panel is nearly out of the way.
constexpr int PanelHeight = 300;
constexpr int PanelHiddenOffset = -PanelHeight;
constexpr int PanelRestOffset = 20;
constexpr int PanelOutOfTheWay = -250;
extern int SmoothFps;
extern int DisplayFps;
extern int64_t LastReclaim;

constexpr int PauseContinue = 1;
constexpr int PauseQuit = 99;

// showPointer: 1 on screens worked with the mouse. Returns 0, or the pause
// menu's choice when it was opened during this call.
int FrameUpdate(int showPointer);
int PauseMenu();
