// frame.cpp - FrameUpdate, the debug overlay and the pause menu.
#include "frame.h"

#include "assets.h"
#include "draw.h"
#include "globals.h"
#include "title.h"
#include "upcalls.h"

#include "platform.h"
#include "slots.h"

#include <string>

// These are sampled near the end of FrameUpdate, so during a frame they hold the pointer as it was
// when the previous frame ended.
int CursorX = 0, CursorY = 0;
int PrevCursorX = 0, PrevCursorY = 0;
int LeftClicked = 0, RightClicked = 0;
int SettingsOpen = PanelClosed;
double PanelOffset = PanelHiddenOffset;
int ShowDebugOverlay = 1;
int SkipPhase = 0;
int InGame = OutsideGame;
int32_t LastFrameMillis = 0;
int SmoothFps = 0;
int DisplayFps = 0;
int64_t LastReclaim = 0;

namespace {

// The frame rate uses the readout font that FrameUpdate selected; the lines below use the panel
// font. The 1.5 scale is left set for the pointer.
void DrawOverlay()
{
    SetColour(255, 255, 255);
    DrawTextAligned(2, 2, std::to_string(DisplayFps), 0, 0);
    SetDrawFont(FontSlots[FontPanelText]);
    auto budget = [](int c) { return std::to_string(At(SpriteCount, c)) + "/" + std::to_string(At(SpriteLimit, c)); };
    DrawTextAligned(2, 40, "Collection : " + std::to_string(LastReclaim), 0, 0);
    DrawTextAligned(2, 60, "Used Memory : " + std::to_string(MemoryInUse()), 0, 0);
    DrawTextAligned(2, 80, "Drawn Images : " + budget(MainSprites), 0, 0);
    DrawTextAligned(2, 100, "Drawn Glow : " + budget(GlowSprites), 0, 0);
    DrawTextAligned(2, 120, "Drawn Particles : " + budget(ParticleSprites), 0, 0);
    DrawTextAligned(2, 150, "Hit F12 to remove this", 0, 0);
    SetDrawScale(1.5, 1.5);
}

void DrawPointer()
{
    SetColour(255, 255, 255, 1);
    SetDrawScale(1.5, 1.5);
    DrawImageFrame(Icons, PointerX() + 12, PointerY() + 12, PointerIconFrame);
}

// The old position is saved before it is overwritten, so the Prev values trail by one sample.
void SamplePointer()
{
    PrevCursorX = CursorX;
    PrevCursorY = CursorY;
    CursorX = static_cast<int>(PointerX());
    CursorY = static_cast<int>(PointerY());
    LeftClicked = MouseWasHit(1);
    RightClicked = MouseWasHit(2);
}

// Never faster than one frame per 1000/60 - 2 ms, and always one sleep.
void PaceFrame()
{
    // If LastFrameMillis is 1000, the loop sleeps until the tick reaches about 1014.67, that is
    // 1015.
    do SleepMillis(1);
    while (TickMillis() < LastFrameMillis - 2 + 1000.0 / 60);
}

void MeasureFrameRate()
{
    int elapsed = TickMillis() - LastFrameMillis;
    // A frame of 0 ms counts as 1000 fps. The integer average weights the old value twice: 15 ms
    // gives 66, and with SmoothFps 60 the result is (66+120)/3 = 62.
    int rate = elapsed > 0 ? 1000 / elapsed : 1000;
    SmoothFps = (rate + 2 * SmoothFps) / 3;
    DisplayFps = SmoothFps;
    LastFrameMillis = TickMillis();
}

bool QuitRequested()
{
    bool altF4 = KeyIsDown(KeyF4) && (KeyIsDown(KeyLeftAlt) || KeyIsDown(KeyRightAlt));
    return altF4 || CloseRequested();
}

} // namespace

int FrameUpdate(int showPointer)
{
    int result = 0;
    Call(Up.DrawScorePopups);
    if (KeyWasHit(KeyTab)) {
        // The panel state is saved at once, so the next run opens with the same state.
        SettingsOpen = SettingsOpen == PanelOpen ? PanelClosed : PanelOpen;
        Call(Up.SaveSetup);
    }
    // Memory is reclaimed on phase-1 frames even when frame skipping is off.
    if (SkipPhase == 1) LastReclaim = ReclaimMemory();
    if (SkipPhase == 0 || Settings[FrameSkip] == 0) {
        if (KeyWasHit(KeyF11)) Call(Up.TakeScreenshot);
        // InGame stays GamePaused while the menu runs. The menu's own FrameUpdate calls therefore
        // cannot open a second pause menu.
        if (KeyIsDown(KeyEscape) && InGame == GameRunning) {
            InGame = GamePaused;
            result = PauseMenu();
            InGame = GameRunning;
        }
    }
    Call(Up.SettingsPanel);
    ResetDrawState();
    SetDrawScale(1.5, 1.5);
    SetDrawFont(FontSlots[FontReadout]);
    if (KeyWasHit(KeyF12)) ShowDebugOverlay = 1 - ShowDebugOverlay;
    if (ShowDebugOverlay == 1) DrawOverlay();
    if (showPointer == 1 || SettingsOpen == PanelOpen) DrawPointer();
    SamplePointer();
    PaceFrame();
    Call(Up.DrawMessages);
    // With skipping on, only phase-0 frames are presented, but the pacing above still runs on
    // every frame.
    if (Settings[FrameSkip] == 0 || SkipPhase == 0) Flip(0);
    MeasureFrameRate();
    SkipPhase = 1 - SkipPhase;
    // A quit request hands over to the closing screen instead of returning.
    if (QuitRequested()) ClosingScreen();
    return result;
}

// ---------------------------------------------------------------------------
// Pause menu

namespace {

// Without this wait, the held Escape that opened the menu would be seen by the loop's Escape check
// and close the menu at once.
void WaitForEscapeRelease()
{
    while (KeyIsDown(KeyEscape)) SleepMillis(1);
}

// Checks players 1 to 4; an actionB of -1 means there is no second action.
bool AnyPlayerHolds(int actionA, int actionB = -1)
{
    for (int player = 1; player <= 4; ++player)
        if (Call(Up.ControlHeld, actionA, player) || (actionB >= 0 && Call(Up.ControlHeld, actionB, player)))
            return true;
    return false;
}

// The scale swings between 1.0 and 2.0, with x and y at different rates.
void BreathingScale(double phase) { SetScaleXY(1.5 + 0.5 * SinDeg(phase), 1.5 + 0.5 * SinDeg(1.3 * phase)); }

// The window title scattered in a fixed random pattern, turning with angle.
void ScatterTitles(int first, int last, double angle)
{
    for (int i = first; i <= last; ++i) {
        SetSpriteRotation(angle + 2 * i);
        int b = RandomInt(1, 5), g = RandomInt(1, 5), r = RandomInt(1, 5);
        SetColour(50 * r, 50 * g, 50 * b, 0.4);
        int y = RandomInt(0, ScreenHeight);
        int x = RandomInt(0, ScreenWidth);
        DrawTextAligned(x, y, WindowTitle, 1, 1);
    }
}

} // namespace

int PauseMenu()
{
    WaitForEscapeRelease();
    // The screen as it was when the pause started, drawn centred and turning behind the menu.
    TImage snapshot = CreateImage(WindowWidth, WindowHeight, 1, DynamicImage);
    GrabImage(snapshot, 0, 0, 0);
    double angle = 0, phase = 0;
    // latch starts at 1, so inputs still held from the pause do nothing. All inputs must be
    // released before the next move or choice.
    int selection = 0, chosen = 0, latch = 1;
    while (chosen == 0) {
        ClearFrame(1);
        ResetDrawState();
        SetBlendKind(AlphaKind);
        phase += 0.4;
        BreathingScale(phase);
        angle += 0.1;
        SetSpriteRotation(angle);
        SetDrawFont(FontSlots[FontMenu]);
        DrawImageFrame(snapshot, ScreenWidth / 2, ScreenHeight / 2, 0);
        // A fixed seed each frame repeats the same scatter. Both ScatterTitles calls continue one
        // random sequence, and the second batch is drawn over the menu.
        SeedRandom(37171650);
        ScatterTitles(1, 140, angle);
        SetSpriteRotation(0);
        SetScaleXY(1);
        SetColour(0, 0, 0, 0.5);
        DrawRect(ScreenWidth * 0.1, ScreenHeight * 0.375, ScreenWidth / 6, ScreenHeight / 4);

        bool up = AnyPlayerHolds(ActionUp) || KeyIsDown(KeyUp);
        bool down = AnyPlayerHolds(ActionDown) || KeyIsDown(KeyDown);
        bool fire = AnyPlayerHolds(ActionButton1, ActionButton2) || KeyIsDown(KeySpace);
        if (up && latch == 0) selection -= 1, latch = 1;
        if (down && latch == 0) selection += 1, latch = 1;
        if (!up && !down && !fire) latch = 0;

        auto y = static_cast<int>(ScreenHeight * 0.375);
        SetColour(255, 255, 255);
        SetDrawFont(FontSlots[FontMenu]);
        // Going up from 0 gives 1; going down past 1 wraps to 0 after the items are drawn.
        if (selection < 0) selection = 1;
        const char* labels[2] = {"Continue", "Quit"};
        const int choices[2] = {PauseContinue, PauseQuit};
        for (int item = 0; item < 2; ++item) {
            y += 60;
            SetColour(255, 255, 255, 1);
            int indent = 0;
            if (selection == item) {
                SetColour(255, 255, 0);
                indent = 20;
                if (fire && latch == 0) latch = 1, chosen = choices[item];
            }
            DrawTextAligned(static_cast<int>(ScreenWidth * 0.1 + indent + 10), y, labels[item], 0, 0);
        }
        if (selection > 1) selection = 0;
        BreathingScale(phase);
        ScatterTitles(141, 180, angle);
        FrameUpdate(1);
        // Escape inside the menu takes the highlighted item: Quit at selection 1, Continue
        // otherwise.
        if (KeyIsDown(KeyEscape)) chosen = selection == 1 ? PauseQuit : PauseContinue;
    }
    // Reseeding from the clock keeps the game's randomness from following the menu's fixed seed.
    SeedRandom(TickMillis());
    WaitForEscapeRelease();
    return chosen;
}
