// program.cpp - wiring the layers together and starting the program.
#include "program.h"

#include "effects.h"

#include "audio/sfx.h"
#include "core/startup.h"
#include "core/upcalls.h"
#include "settings/graphics.h"
#include "settings/setup.h"

void WireUpcalls()
{
    Up = UpcallTable{};
    Up.LoadSetup = LoadSetup;
    Up.SaveSetup = SaveSetup;
    Up.ApplyGraphics = ApplyGraphics;
    Up.PlaySfx = PlaySfx;
    Up.DrawScorePopups = DrawScorePopups;
    Up.DrawMessages = DrawMessages;
    Up.AddMessage = AddMessage;
}

void RunProgram(const PlatformOptions& options)
{
    InitPlatform(options);
    WireUpcalls();
    StartProgram();
}
