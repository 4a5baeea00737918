// The framework's state as a fresh run of the program starts with it, for
// every fixture of the program's subsystems to begin from: the settings and
// binding tables, the sprite budgets, the score records and panel, the
// surface size, the frame loop's flags and no scheduled input. A fixture
// then sets only what its tests need differently. Graphics, folders and
// the upcall table are the fixtures' own (see test_support.h).
#pragma once

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/title.h"
#include "scores/scorefile.h"

#include "platform.h"

inline void ResetFrameworkState()
{
    ClearScheduledInput();
    ResetSettingsDefaults();
    ResetBindingDefaults();
    ResetSpriteLimits();
    StartScores();
    ScreenWidth = 1280;
    ScreenHeight = 960;
    GameMode = 0;
    InGame = 0;
    SettingsOpen = 0;
    PanelOffset = PanelHiddenOffset;
    ShowDebugOverlay = 1;
    SkipPhase = 0;
    LastFrameMillis = TickMillis();
}
