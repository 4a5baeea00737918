// program.cpp - wiring the layers together and starting the program.
#include "program.h"

#include "commandline.h"
#include "effects.h"
#include "game.h"
#include "gameassets.h"
#include "replay.h"
#include "screenshot.h"

#include "audio/sfx.h"
#include "core/startup.h"
#include "core/upcalls.h"
#include "scores/scorefile.h"
#include "scores/scorepanel.h"
#include "settings/controls.h"
#include "settings/graphics.h"
#include "settings/panel.h"
#include "settings/setup.h"

void WireUpcalls()
{
    // Starts from a fresh UpcallTable, so entries not assigned below keep the table's own defaults
    // on every run.
    Up = UpcallTable{};
    Up.LoadSetup = LoadSetupForRun;
    Up.SaveSetup = SaveSetupForRun;
    Up.SetupJoysticks = SetupJoysticks;
    Up.ApplyGraphics = ApplyGraphics;
    Up.ForgetCrashMarker = ForgetCrashMarker;
    Up.ShowAlreadyRunning = ShowAlreadyRunning;
    // Turns ControlHeld's bool into the 1 or 0 the table expects.
    Up.ControlHeld = [](int action, int player) { return ControlHeld(action, player) ? 1 : 0; };
    Up.CaptureInput = CaptureInput;
    Up.InputName = InputName;
    Up.LoadGameAssets = LoadGameAssets;
    Up.SettingsPanel = SettingsPanel;
    Up.StartScores = StartScores;
    Up.ReloadScores = ReloadScores;
    Up.SaveScores = [] { SaveScores(); };
    Up.CleanCredentials = CleanCredentials;
    Up.DrawHiscoreTab = DrawHiscoreTab;
    Up.ResetScorePanel = ResetScorePanel;
    Up.RunGame = RunGame;
    Up.RunPendingReplay = RunPendingReplay;
    // When the program leaves during name entry, this writes the tape that is waiting for its
    // record's name.
    Up.StoreHeldReplay = StoreHeldRecording;
    Up.TakeScreenshot = TakeScreenshot;
    Up.PlaySfx = PlaySfx;
    Up.DrawScorePopups = DrawScorePopups;
    Up.DrawMessages = DrawMessages;
    Up.AddMessage = AddMessage;
    Up.RefuseFolder = RefuseFolder;
}

void ResetRunState()
{
    GraphicsOpen = 0;
    ModeCount = 0;
    ResetSfxChannels();
    // Empties the sound table, the effect lists and the score, so a second in-process run starts
    // like the first.
    SfxTable.fill(nullptr);
    ParticleList.clear();
    PopupList.clear();
    MessageList.clear();
    CurrentScore = 0;
}

void RunProgram(const PlatformOptions& options)
{
    // The platform comes up first and the upcalls are wired before StartProgram. StartProgram runs
    // everything after start-up and does not return here.
    InitPlatform(options);
    WireUpcalls();
    ResetRunState();
    StartProgram();
}
