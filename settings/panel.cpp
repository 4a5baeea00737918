// panel.cpp - the settings panel: slide, background and its three columns.
#include "panel.h"

#include "controls.h"
#include "graphics.h"
#include "setup.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/upcalls.h"

#include "platform.h"
#include "slots.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr int IconFrameCount = 64;
constexpr int LeftColumnX = 20;
constexpr int JoystickLineGap = 15;
// The layout leaves about this many units a line of text. Small windows load
// enlarged fonts (to stay legible when the surface is shrunk); the panel draws
// those smaller, so its rows do not run into each other.
constexpr int PanelLinePitch = 20;

int PanelY(int y) { return y + static_cast<int>(PanelOffset); }

double TextScale()
{
    int h = FontLineHeight();
    return h > PanelLinePitch ? static_cast<double>(PanelLinePitch) / h : 1.0;
}

int TextWidth(const std::string& text) { return static_cast<int>(StringWidth(text) * TextScale()); }
int TextHeight() { return static_cast<int>(FontLineHeight() * TextScale()); }

// Text aligned left, at the top (alignY 0) or centred on y (alignY 1); the
// draw scale is 1 afterwards.
void PanelText(int x, int y, const std::string& text, int alignY)
{
    if (alignY == 1) y -= TextHeight() / 2;
    SetScaleXY(TextScale());
    DrawTextAligned(x, y, text, 0, 0);
    SetScaleXY(1);
}

// While the panel is on screen it takes every click, including the ones the
// frame's sample already counted; while hidden it leaves them to the screen.
void TakeClicks()
{
    if (SettingsOpen == PanelClosed && PanelOffset <= PanelHiddenOffset) return;
    LeftClicked += MouseWasHit(1);
    RightClicked += MouseWasHit(2);
}

// The ends of a slide are logged: the panel takes its clicks once open, and
// a game starts only once it is gone.
void Slide()
{
    if (SettingsOpen == PanelOpen && PanelOffset < 0) {
        PanelOffset += PanelSlideStep;
        if (PanelOffset >= 0) Log("Settings Panel Open");
    }
    if (SettingsOpen == PanelClosed && PanelOffset > PanelHiddenOffset) {
        PanelOffset -= PanelSlideStep;
        if (PanelOffset <= PanelHiddenOffset) Log("Settings Panel Closed");
    }
}

void DrawBackground()
{
    SetDrawFont(FontSlots[FontPanelText]);
    ResetDrawState();
    SetBlendKind(ShadeKind);
    SetColour(40, 40, 40, 0.8);
    DrawRect(0, 0, ScreenWidth, PanelOffset + PanelHeight);
    SetBlendKind(AlphaKind);
    SetColour(80, 80, 80, 0.4);
    DrawRect(0, 0, ScreenWidth, PanelOffset + PanelHeight - 2);
    SetColour(180, 255, 180, 1);
    DrawRect(0, PanelOffset + PanelHeight - 2, ScreenWidth, 2);
    // The panel's icons are drawn whatever the screen underneath spent.
    SpriteCount[MainSprites] = 0;
    SpriteCount[GlowSprites] = 0;
}

// ---------------------------------------------------------------------------
// Graphics column

void StepResolution(int step)
{
    if (ModeCount < 1 || ModeCount >= MaxModes) return;
    int choice = Settings[ResolutionChoice] + step;
    if (choice > ModeCount || choice < 1) choice = step > 0 ? 1 : ModeCount;
    Settings[ResolutionChoice] = choice;
    Settings[ModeWidth] = At(ModeWidths, choice);
    Settings[ModeHeight] = At(ModeHeights, choice);
}

void ResolutionRow()
{
    bool hovered = OptionWidget(Widescreen, LeftColumnX, 70, 11, {"Resolution"}) == 1 ||
                   PointerInRect(LeftColumnX, PanelY(70), 200, 70);
    // The arrows' hits are taken on every drawn frame, so presses made
    // elsewhere (in a game, say) do not step the size once the row is hovered.
    bool next = (KeyWasHit(KeyRight) + KeyWasHit(KeyUp)) > 0;
    bool previous = (KeyWasHit(KeyLeft) + KeyWasHit(KeyDown)) > 0;
    if (hovered && (next || LeftClicked)) StepResolution(1);
    if (hovered && (previous || RightClicked)) StepResolution(-1);
    SetScaleXY(1);
}

struct Verdict {
    const char* text;
    int r, g, b;
};

// The logical surface is 900 or 960 high: smaller windows scale it down.
Verdict SizeVerdict(int height)
{
    if (height < 900) return {"Small (Bit blurry)", 255, 180, 80};
    if (height <= 960) return {"Native (Crisp, Clear)", 255, 255, 80};
    return {"Bigger! (High-Definition!)", 180, 255, 80};
}

void ModeSizeAndVerdict()
{
    std::string size = std::to_string(Settings[ModeWidth]) + "x" + std::to_string(Settings[ModeHeight]);
    PanelText(LeftColumnX, PanelY(108), size, 0);
    Verdict verdict = SizeVerdict(Settings[ModeHeight]);
    SetColour(verdict.r, verdict.g, verdict.b);
    PanelText(80, PanelY(128), verdict.text, 0);
    SetColour(80, 255, 80);
}

void ApplyChanges()
{
    SettingsOpen = PanelClosed;
    SaveSetup();
    // Reopening the graphics reads the score file again: scores made since
    // the last save must reach it first.
    Call(Up.SaveScores);
    ApplyGraphics();
}

// True when "Apply" was chosen; the graphics were reopened meanwhile.
bool ApplyButton()
{
    SetScaleXY(1);
    SetColour(0, 120, 0, 0.5);
    int w = TextWidth("Apply") + 4, h = TextHeight() + 4;
    bool chosen = false;
    if (PointerInRect(18, PanelY(258), w, h)) {
        DrawRect(18, PanelY(258), w, h);
        if (LeftClicked) LeftClicked = 0, chosen = true;
    }
    SetColour(80, 255, 80, 1);
    PanelText(LeftColumnX, PanelY(260), "Apply", 0);
    if (chosen) ApplyChanges();
    return chosen;
}

bool GraphicsColumn()
{
    SetColour(80, 255, 80, 1);
    PanelText(LeftColumnX, PanelY(4), "Graphics", 0);
    OptionWidget(Fullscreen, LeftColumnX, 30, 13, {"Windowed", "Fullscreen"});
    ResolutionRow();
    ModeSizeAndVerdict();
    OptionWidget(FrameSkip, LeftColumnX, 146, 18, {"Draw all Frames|Decent System", "Frameskip|Slow System"});
    OptionWidget(GfxEngine, LeftColumnX, 184, 18, {"OpenGL|Optimum", "DirectX 9|Alternative", "DirectX 7|Backup"});
    return ApplyButton();
}

// ---------------------------------------------------------------------------
// Controls column: each player's bindings laid out as a game pad

struct PadButton {
    int action, dx, dy, r, g, b;
};

constexpr std::array<PadButton, 8> PadLayout = {{
    {ActionUp, 50, 0, 80, 255, 80},
    {ActionLeft, 0, 50, 80, 255, 80},
    {ActionRight, 100, 50, 80, 255, 80},
    {ActionDown, 50, 50, 80, 255, 80},
    {ActionButton4, 190, 0, 255, 255, 80},
    {ActionButton3, 155, 30, 80, 80, 255},
    {ActionButton2, 225, 30, 255, 80, 80},
    {ActionButton1, 190, 60, 80, 255, 80},
}};

void ControlsColumn()
{
    int bx = 250, by = PanelY(10);
    for (int player = 1; player <= 4; ++player) {
        for (const PadButton& button : PadLayout) {
            SetColour(button.r, button.g, button.b);
            BindingButton((player - 1) * ActionsPerPlayer + button.action, bx + button.dx, by + button.dy);
        }
        by += 150;
        if (player == 2) bx = 650, by = PanelY(10);
    }
}

// ---------------------------------------------------------------------------
// Audio column

void JoystickLines(int x)
{
    TakeNewJoysticks();
    int found = std::clamp(JoysticksFound, 0, MaxJoysticks);
    for (int j = 1; j <= found; ++j) {
        int y = PanelY(230 + JoystickLineGap * (j - 1));
        SetColour(80, 255, 80, 1);
        if (JoystickButtonDown(0, j - 1)) SetColour(255, 255, 80, 1);
        if (At(JoystickActive, j) == 0) SetAlpha(0.2);
        PanelText(x, y, At(JoystickLabel, j), 0);
        if (LeftClicked && PointerInRect(x, y, TextWidth(At(JoystickLabel, j)), 14)) {
            LeftClicked = 0;
            At(JoystickActive, j) = At(JoystickActive, j) == 0 ? 1 : 0;
        }
    }
}

void AudioColumn()
{
    int x = ScreenWidth - 280;
    OptionWidget(AudioDriver, x, 20, 24, {"AUDIO"});
    SetScaleXY(1);
    SetColour(255, 180, 180, 1);
    PanelText(x, PanelY(50), "Changes require a Restart", 0);
    Settings[MasterVolume] = SnapVolume(VolumeSlider(Settings[MasterVolume], x, PanelY(70), "Master Volume"));
    Settings[SoundVolume] = SnapVolume(VolumeSlider(Settings[SoundVolume], x, PanelY(120), "Sounds"));
    Settings[MusicVolume] = SnapVolume(VolumeSlider(Settings[MusicVolume], x, PanelY(170), "Music"));
    JoystickLines(x);
}

// ---------------------------------------------------------------------------
// Option widget steps

constexpr int AudioIconCount = 6; // frames 24 to 29 of the icon strip

// The choices a row cycles through: the labels up to the last one given, or
// one per audio driver however many the machine has (HDMI outputs and a
// headset easily make more than six).
std::vector<std::string> RowChoices(const std::array<std::string, 6>& labels)
{
    std::vector<std::string> choices;
    if (labels[0] == "AUDIO") {
        for (const std::string& name : AudioDriverNames) choices.push_back("Audio Driver|" + name);
        if (choices.empty()) choices.push_back(labels[0]);
        return choices;
    }
    size_t count = 1;
    for (size_t k = 1; k < labels.size(); ++k)
        if (!labels[k].empty()) count = k + 1;
    choices.assign(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(count));
    return choices;
}

// Draws the label beside the icon; returns the width of its first line.
int DrawOptionLabel(const std::string& shown, int x, int top)
{
    if (FindText(shown, "|") == 0) {
        PanelText(x, top + 16, shown, 1);
        return TextWidth(shown);
    }
    std::string first = SplitField(shown, "|", 1);
    PanelText(x, top + 8, first, 1);
    PanelText(x, top + 24, SplitField(shown, "|", 2), 1);
    return TextWidth(first);
}

} // namespace

int OptionWidget(int slot, int x, int y, int iconBase, const std::array<std::string, 6>& labels)
{
    if (slot < 0 || slot >= SettingSlots) return 0;
    const bool audio = labels[0] == "AUDIO";
    const std::vector<std::string> choices = RowChoices(labels);
    const int count = static_cast<int>(choices.size());
    int value = At(Settings, slot);
    // A value with no label of its own (a gap, or one from a hand-edited
    // file) shows the first.
    bool labelled = value >= 0 && value < count && !At(choices, value).empty();
    const std::string& shown = labelled ? At(choices, value) : choices[0];
    int top = PanelY(y);
    SetScaleXY(1);
    SetDrawFont(FontSlots[FontPanelText]);
    int w = DrawOptionLabel(shown, x + 38, top);
    SetScaleXY(2);
    // Past the sixth driver the speaker icons come round again.
    int frame = iconBase + (audio ? (labelled ? value : 0) % AudioIconCount : value);
    bool drawable = frame >= 0 && frame < IconFrameCount;
    if (drawable && !PointerInRect(x, top, w, 32)) DrawBudgeted(Icons, x, top, frame, MainSprites);
    if (!PointerInRect(x, top, w + 38, 32)) return 0;
    if (drawable) DrawGlowing(Icons, x, top, frame, IconsGlow, 1.1, 0.8);
    if (LeftClicked) At(Settings, slot) = ((value + 1) % count + count) % count;
    return 1;
}

int VolumeSlider(int value, int x, int y, const std::string& label)
{
    SetColour(80, 255, 80);
    SetScaleXY(3.1, 1.5);
    DrawBudgeted(Icons, x - 2, y, 21, MainSprites);
    DrawBudgeted(Icons, x + 48, y, 22, MainSprites);
    SetColour(255, 80, 80);
    SetScaleXY(1, 1.5);
    DrawBudgeted(Icons, x + value - 9, y, 23, MainSprites);
    SetColour(80, 180, 255);
    if (PointerInRect(x - 2, y - 4, 100, 24) && MouseIsDown(1)) value = CursorX - (x - 2);
    PanelText(x, y + 20, label + " : " + std::to_string(value), 0);
    return value;
}

int SnapVolume(int value)
{
    if (value < 6) return 0;
    if (value > 94) return 100;
    return value;
}

void SettingsPanel()
{
    TakeClicks();
    Slide();
    if (PanelOffset <= PanelHiddenOffset) return;
    DrawBackground();
    // After "Apply" the window under this frame was replaced: stop here.
    if (GraphicsColumn()) return;
    ControlsColumn();
    AudioColumn();
}
