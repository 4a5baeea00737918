// The framework's state as a fresh run of the program starts with it, for
// every fixture of the program's subsystems to begin from: the program's own
// start-up defaults (the settings and binding tables, the sprite budgets,
// the surface and window size, fonts, the frame loop's flags), the score
// records and panel, and no scheduled input. A fixture then sets only what
// its tests need differently, after this. Graphics, folders and the upcall
// table are the fixtures' own (see test_support.h).
#pragma once

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/startup.h"
#include "core/title.h"
#include "scores/scorefile.h"

#include "platform.h"

inline void ResetFrameworkState()
{
    ClearScheduledInput();
    SetStartDefaults();
    StartScores();
}
