// startup.cpp - the start-up sequence.
#include "startup.h"

#include "draw.h"
#include "frame.h"
#include "globals.h"
#include "log.h"
#include "title.h"
#include "upcalls.h"

#include "platform.h"

void SetStartDefaults()
{
    BackdropColour = {0.2, 0, 1};
    BackdropTarget = {0.2, 0, 1};
    SetInstructionLines();
    HidePointer(); // the program draws its own pointer
    LastFrameMillis = TickMillis();
    ResetSpriteLimits();
    SpriteCount.fill(0);
    WindowWidth = 800;
    WindowHeight = 600;
    ScreenWidth = 1280;
    ScreenHeight = 960;
    FontTable.fill(nullptr);
    FontSlots.fill(nullptr);
    GameMode = 0;
    InGame = OutsideGame;
    SettingsOpen = PanelClosed;
    PanelOffset = PanelHiddenOffset;
    ShowDebugOverlay = 1;
    SkipPhase = 0;
    ResetBindingDefaults();
    ResetSettingsDefaults();
}

void WriteLogHeader()
{
    const std::string dashes(28, '-');
    for (const std::string& line :
         {std::string("Orvenna's Pindrove Engine"), dashes, "Week #" + std::to_string(WeekNumber), dashes, WindowTitle,
          dashes, std::string(), std::string("Loading")})
        Log(line);
}

namespace {

constexpr const char* LockFile = "Knotrunner.lock";

// Everything after start-up steps between the game's folder and the data
// folder above it; without the game's folder those steps would lead out of
// the data folder, and the run's settings and scores would be saved where
// the next run never looks. So a missing one is made afresh, empty.
void EnterGameFolder()
{
    if (ChangeFolder(GameFolderName())) return;
    if (MakeFolder(GameFolderName()) && ChangeFolder(GameFolderName()))
        Log("Could not find the game folder " + GameFolderName() + ", made an empty one.");
    else Log("Could not find or make the game folder " + GameFolderName() + ".");
}

} // namespace

void StartProgram()
{
    SetWindowCaption(WindowTitle);
    SetStartDefaults();
    Call(Up.SetupJoysticks);
    Call(Up.StartScores);
    ChangeFolder("Files/");
    // One copy writes to a data folder: a second one would replace the
    // first one's log now and its scores and settings later. It says so on
    // its window and leaves, instead of running on without saving and
    // losing every game played in it.
    int lock = LockDataFolder(LockFile);
    if (lock == FolderLockedElsewhere) {
        Call(Up.ShowAlreadyRunning);
        EndProgram();
    }
    // A lock that cannot be taken at all would let a second copy write too.
    if (lock == FolderLockUnavailable) {
        Call(Up.RefuseFolder, CurrentFolder() + "/", "the lock file " + std::string(LockFile) + " cannot be made");
        EndProgram(1);
    }
    OpenLog("Debug.txt");
    WriteLogHeader();
    Call(Up.LoadSetup);
    Log("Grabbing Previous Scores");
    Log("");
    EnterGameFolder();
    // From here on the saves find their folders. A leave may come while a
    // loader has stepped into another folder, so it first returns here.
    SetLeaveHandler([gameFolder = CurrentFolder()](const std::string& why, int status) {
        ChangeFolder(gameFolder);
        LeaveSaving(why, status);
    });
    DebugTrace(CurrentFolder());
    int32_t shownUntil = TickMillis() + LoadingScreenMillis;
    Call(Up.ApplyGraphics);
    InGame = OutsideGame;
    Log("Finished Loading");
    // The loading screen stays up for at least its minimum time.
    while (TickMillis() < shownUntil) SleepMillis(1);
    TitleLoop();
}
