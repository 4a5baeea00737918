// title.cpp - the title loop with its high-score/About panel, and the
// closing screen.
#include "title.h"

#include "assets.h"
#include "draw.h"
#include "frame.h"
#include "globals.h"
#include "log.h"
#include "upcalls.h"

#include "platform.h"
#include "slots.h"

// Difficulty index into ModeNames; the title keeps it within 0..2 by wrapping in StepMode and by
// clicks in DrawModes.
int GameMode = 0;
// Filled by SetInstructionLines from index 1 on; index 0 and every index past 31 stay empty
// strings.
std::array<std::string, 100> InstructionLines;

namespace {

// With 25 px per step, the slide offset goes from 800 at step 0 down to 0 at step 32.
constexpr int SlideSteps = 32;
// There is no tab 1 here, yet keys 2 and F2 still hold the tab latch in ReleaseTabLatch.
constexpr int HiscoreTab = 0, AboutTab = 2;
// Sound id for every menu click; only the rate passed to PlaySfx differs between uses.
constexpr int MenuClick = 98;
constexpr int AboutLines = 31;
constexpr std::array<const char*, 3> ModeNames = {"Easy", "Medium", "Hard"};

// The three latches keep one press from acting on every frame it is held. Each is set when its
// control acts, and cleared only once that control is seen released.
struct TitleState {
    int tab = HiscoreTab;
    int slideStep = 0;
    // Set by ScanStartControls and read at the start check of the next frame.
    int startHeld = 0;
    int startLatch = 0;
    int tabLatch = 0;
    int escapeLatch = 0;
};

// Windows narrower than 900 get the wider 415 px panel, others 335.
int PanelWidth() { return WindowWidth < 900 ? 415 : 335; }
// Step 0 gives 800, step 16 gives 400, step 32 gives 0. The panel, prompt and logo add it while
// the mode list subtracts it, so they slide in from opposite sides.
int SlideOffset(const TitleState& s) { return 800 - 25 * s.slideStep; }

// An empty ControlHeld slot answers 0, so then no control counts as held.
bool Held(int action, int player) { return Call(Up.ControlHeld, action, player) != 0; }

void DrawPanelFrame(int panelX, int panelW, int tab)
{
    // Half-transparent black body, then a lighter 35 px header strip. The two tab labels sit at
    // 20% and 80% of the width; the chosen one is white, the other black.
    SetColour(0, 0, 0, 0.5);
    DrawRect(panelX, 5, panelW, ScreenHeight - 10);
    SetColour(255, 255, 255, 0.3);
    DrawRect(panelX, 5, panelW, 35);
    UseFont(1, 2);
    auto label = [&](int which, double at, const char* text) {
        if (tab == which) SetColour(255, 255, 255);
        else SetColour(0, 0, 0);
        DrawTextAligned(static_cast<int>(panelX + panelW * at), 23, text, 1, 1);
    };
    label(HiscoreTab, 0.2, "1.Hiscore");
    label(AboutTab, 0.8, "3.About");
}

void ChooseTab(TitleState& s, int panelX, int panelW)
{
    bool left = MouseIsDown(1);
    int choice = -1;
    // Header hotspots are 30% of the width wide and 50 high, Hiscore from the left edge and About
    // from 66%; Hiscore is tested first.
    if (KeyIsDown(Key1) || KeyIsDown(KeyF1) || (left && PointerInRect(panelX, 5, static_cast<int>(panelW * 0.3), 50)))
        choice = HiscoreTab;
    else if (KeyIsDown(Key3) || KeyIsDown(KeyF3) ||
             (left && PointerInRect(static_cast<int>(panelX + panelW * 0.66), 5, static_cast<int>(panelW * 0.3), 50)))
        choice = AboutTab;
    // While the latch is set, a held key or button does nothing, so the click sounds once per
    // press even when that tab already shows.
    if (choice < 0 || s.tabLatch != 0) return;
    s.tab = choice;
    Call(Up.PlaySfx, MenuClick, 2.0, 1.0, 0.0);
    s.tabLatch = 1;
}

void DrawTabContent(const TitleState& s, int panelX, int panelW)
{
    // Called on every frame, with shown 1 only while the Hiscore tab is chosen.
    Call(Up.DrawHiscoreTab, panelX, panelW, s.tab == HiscoreTab ? 1 : 0);
    if (s.tab != AboutTab) return;
    SetColour(255, 255, 255);
    UseFont(1, 7);
    DrawTextAligned(panelX + panelW / 2, 50, "About", 1, 0);
    BackdropTarget = {0, 0.2, 1};
    UseFont(1, 2);
    for (int i = 1; i <= AboutLines; ++i)
        DrawTextAligned(panelX + panelW / 2, 115 + 20 * (i - 1), At(InstructionLines, i), 1, 0);
}

void DrawHints()
{
    ResetDrawState();
    bool narrow = WindowWidth < 900;
    UseFont(2, narrow ? 4 : 3);
    SetColour(255, 255, 255);
    // With Settings[ModeWidth] at 800 the settings hint blinks yellow, 400 ms on and 400 ms off.
    if (Settings[ModeWidth] == 800 && TickMillis() % 800 < 400) SetColour(255, 255, 0);
    DrawTextAligned(4, 4, "Hit [Tab] for settings", 0, 0);
    SetColour(180, 255, 180);
    UseFont(2, narrow ? 3 : 2);
    DrawTextAligned(4, 35, "Redefine Controls", 0, 0);
    DrawTextAligned(4, 55, "Audio Options", 0, 0);
    DrawTextAligned(4, 75, "and Hi-Def gaming!", 0, 0);
}

void DrawPrompt(const TitleState& s, int panelW)
{
    SetColour(255, 255, 255);
    SetDrawFont(FontSlots[FontMenu]);
    // Centred on the space left of the panel, sliding in with the logo.
    DrawTextAligned((ScreenWidth - panelW) / 2, ScreenHeight / 2 + SlideOffset(s), StartPrompt(), 1, 1);
}

void PlayOneGame(TitleState& s)
{
    Call(Up.PlaySfx, MenuClick, 1.5, 1.0, 0.0);
    // InGame holds GameRunning only while RunGame runs.
    InGame = GameRunning;
    // The pointer is parked at the bottom-right corner before the game starts.
    MovePointer(ScreenWidth, ScreenHeight);
    Call(Up.RunGame);
    InGame = OutsideGame;
    // Both latches keep an Escape or start control still held from the game from quitting or
    // starting again. slideStep 0 replays the slide-in and logs Title Ready once more.
    s.escapeLatch = 1;
    s.startLatch = 1;
    s.slideStep = 0;
    Call(Up.ResetScorePanel);
}

void ScanStartControls(TitleState& s)
{
    // Six controls for each of players 1..4, or Enter, count as start. Up and Down are among them,
    // which is why StepMode latches them.
    s.startHeld = 0;
    for (int player = 1; player <= 4; ++player)
        for (int action : {ActionButton1, ActionButton2, ActionButton3, ActionButton4, ActionUp, ActionDown})
            if (Held(action, player)) s.startHeld = 1;
    if (KeyIsDown(KeyEnter)) s.startHeld = 1;
    // The start latch clears only on a frame with no start control down.
    if (s.startHeld == 0) s.startLatch = 0;
}

void DrawModes(TitleState& s, int panelW)
{
    UseFont(2, 6);
    // The list sits 100 px left of the prompt's centre, in three rows 50 apart starting 200 below
    // the middle.
    int x = (ScreenWidth - panelW) / 2 - 100;
    for (int mode = 0; mode < 3; ++mode) {
        int y = ScreenHeight / 2 + 200 + 50 * mode - SlideOffset(s);
        SetColour(255, 255, 255, mode == GameMode ? 1.0 : 0.5);
        DrawTextAligned(x, y, At(ModeNames, mode), 0, 0);
        // A click goes through the tab latch, which ReleaseTabLatch frees once the mouse is up, so
        // one click selects once.
        if (LeftClicked && s.tabLatch == 0 && PointerInRect(x, y, 200, 40)) {
            GameMode = mode;
            Call(Up.PlaySfx, MenuClick, 1.0, 1.0, 0.0);
            s.tabLatch = 1;
        }
    }
}

void StepMode(TitleState& s)
{
    // Shares the start latch, so one press of Up or Down moves a single step and then waits for a
    // full release.
    if (s.startLatch != 0) return;
    if (Held(ActionUp, 1) || Held(ActionUp, 2)) {
        s.startLatch = 1;
        // Wraps, so Up from Easy (0) gives Hard (2) and Down from Hard gives Easy. The click is
        // pitched lower for Up and higher for Down.
        GameMode = GameMode == 0 ? 2 : GameMode - 1;
        Call(Up.PlaySfx, MenuClick, 0.95, 1.0, 0.0);
    } else if (Held(ActionDown, 1) || Held(ActionDown, 2)) {
        s.startLatch = 1;
        GameMode = GameMode == 2 ? 0 : GameMode + 1;
        Call(Up.PlaySfx, MenuClick, 1.05, 1.0, 0.0);
    }
}

void ReleaseTabLatch(TitleState& s)
{
    // The latch stays while the mouse or any tab key, 2 and F2 included, is down.
    if (MouseIsDown(1)) return;
    for (int key : {Key1, Key2, Key3, KeyF1, KeyF2, KeyF3})
        if (KeyIsDown(key)) return;
    s.tabLatch = 0;
}

void DrawGameLogo(const TitleState& s, int panelW)
{
    SetColour(255, 255, 255, 1);
    DrawImageFrame(GameLogo, (ScreenWidth - panelW) / 2, ScreenHeight / 2 - ImageHeight(GameLogo) / 2 + SlideOffset(s),
                   0);
}

} // namespace

// An empty InputName slot gives an empty name, as in "Press Start () To Begin".
std::string StartPrompt() { return "Press Start (" + Call(Up.InputName, KeyBinding[ActionButton1]) + ") To Begin"; }

void SetInstructionLines()
{
    // Clearing all 100 first leaves nothing from an earlier fill. Index 0 is never set, matching
    // the 1-based loop in DrawTabContent.
    InstructionLines.fill("");
    const std::array<std::string, AboutLines> lines = {
        "A Game by Orvenna",
        "brackwell.example | lumbrix.example",
        "",
        "-=-=--=-=-=-=-=-=-=-=-",
        "Instructions",
        "",
        "Guide the long snake to",
        "eat all the dots.",
        "But try not to tie",
        "yourself up into knots.",
        "-=-=--=-=-=-=-=-=-=-=-",
        "",
        "Credits",
        "",
        "Game",
        "C++20 on SDL2, OpenAL Soft, FreeType,",
        "libpng, zlib and Ogg Vorbis",
        "",
        "Graphics",
        "DejaVu Sans (DejaVu fonts team)",
        "Comfortaa (Johan Aakerlund)",
        "Open Sans Condensed (Steve Matteson)",
        "Vollkorn (Friedrich Althausen)",
        "Pictures drawn by our asset generator",
        "",
        "Sound synthesised by our asset generator",
        "",
        "Additional sound effects",
        "made with the same generator:",
        "oscillators, envelopes and noise,",
        "encoded with libvorbis",
    };
    // Shifted by one so the first entry lands at index 1.
    for (size_t i = 0; i < lines.size(); ++i) InstructionLines[i + 1] = lines[i];
}

void TitleLoop()
{
    // Each call starts on the Hiscore tab, at slide step 0, with all latches clear.
    TitleState s;
    for (;;) {
        ClearFrame(1);
        ResetDrawState();
        DrawBackdrop();
        Call(Up.CleanCredentials);
        // Logged once the slide-in has ended, the first time and after every
        // game, so a driver knows when the title takes its input.
        if (s.slideStep < SlideSteps && ++s.slideStep == SlideSteps) Log("Title Ready");
        int panelW = PanelWidth();
        // The panel rests 5 px in from the right edge once the slide ends, and starts 800 px
        // further right.
        int panelX = ScreenWidth - (panelW + 5) + SlideOffset(s);
        DrawPanelFrame(panelX, panelW, s.tab);
        ChooseTab(s, panelX, panelW);
        DrawTabContent(s, panelX, panelW);
        DrawHints();
        DrawPrompt(s, panelW);
        // This uses the previous frame's startHeld, so an Up or Down that StepMode latched then
        // cannot start a game. A game also waits until PanelOffset is below PanelOutOfTheWay.
        if (s.startHeld == 1 && s.startLatch == 0 && PanelOffset < PanelOutOfTheWay) PlayOneGame(s);
        ScanStartControls(s);
        DrawModes(s, panelW);
        StepMode(s);
        ReleaseTabLatch(s);
        DrawGameLogo(s, panelW);
        FrameUpdate(1);
        // After a watched replay every latch is set, so keys still held from it neither start,
        // switch tabs nor quit.
        if (Call(Up.RunPendingReplay) != 0) s.escapeLatch = 1, s.startLatch = 1, s.tabLatch = 1;
        // Escape must be seen released once before it can leave the title.
        if (!KeyIsDown(KeyEscape)) s.escapeLatch = 0;
        if (s.escapeLatch == 0 && KeyIsDown(KeyEscape)) break;
    }
    ClosingScreen();
}

namespace {

bool AnyInputHeld()
{
    // Alt with either Alt key and F4 counts as input here, like a close request.
    bool altF4 = KeyIsDown(KeyF4) && (KeyIsDown(KeyLeftAlt) || KeyIsDown(KeyRightAlt));
    return Call(Up.CaptureInput) != 0 || MouseIsDown(1) || MouseIsDown(2) || altF4 || CloseRequested();
}

void DrawFarewell()
{
    Cls();
    ClearFrame(1);
    DrawBackdrop();
    // The logos sit 256 px in from each side. The text starts 40 px in, below the centred
    // thank-you, each line with its own offset and tint.
    DrawImageFrame(LogoImage, 256, 256, 0);
    DrawImageFrame(CommunityLogo, ScreenWidth - 256, 256, 0);
    UseFont(1, 6);
    SetColour(180, 255, 255, 1);
    DrawTextAligned(ScreenWidth / 2, ScreenHeight / 2, "Thanks for Playing", 1, 1);
    UseFont(2, 5);
    struct Line {
        int dy;
        int r, g, b;
        const char* text;
    };
    const Line lines[] = {
        {40, 255, 255, 180, "Why not take the next few minutes to hop back to the site"},
        {80, 255, 255, 180, "where you found this game, and leave a comment."},
        {130, 255, 255, 180, "Good or bad, every little helps."},
        {180, 255, 210, 180, "There are so many wonderful homebrew communities"},
        {220, 255, 210, 180, "and developers out there, who bring you hundreds"},
        {260, 255, 210, 180, "of free games, every month."},
        {320, 255, 255, 180, "Give a little back."},
        {380, 180, 255, 255, "Feedback is King"},
    };
    for (const Line& l : lines) {
        SetColour(l.r, l.g, l.b);
        DrawTextAligned(40, ScreenHeight / 2 + l.dy, l.text, 0, 0);
    }
    Flip(-1);
}

} // namespace

void LeaveSaving(const std::string& why, int status)
{
    Log("Leaving at once: " + why);
    Call(Up.SaveSetup);
    Call(Up.SaveScores);
    Call(Up.StoreHeldReplay); // a game left in its name entry keeps its replay
    // A lost display may be the graphics mode's fault; a signal is not.
    if (status == 0) Call(Up.ForgetCrashMarker);
    Log("Closing Up");
    CloseLog();
}

void ClosingScreen()
{
    // Settings, scores and any held replay are saved before the farewell is drawn.
    ShowPointer();
    Call(Up.SaveSetup);
    Call(Up.SaveScores);
    Call(Up.StoreHeldReplay);
    Call(Up.ForgetCrashMarker);
    for (const char* line : {"Closing Up", "", "Bye!", "", "Play again, soon!!"}) Log(line);
    DrawFarewell();
    // Ignore what is still held from the quit for up to about 2 s, then wait
    // for a fresh press.
    for (int i = 0; i < 120 && AnyInputHeld(); ++i) SleepMillis(16);
    while (!AnyInputHeld()) SleepMillis(1);
    // The wait above polls up to 120 times at 16 ms, about 1.92 s, while input stays held; then
    // any new press leads here. EndProgram ends the run, as the header's noreturn requires.
    CloseGraphics();
    CloseLog();
    EndProgram();
}
