// graphics.cpp - the graphics mode and the common assets.
#include "graphics.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/title.h"
#include "core/upcalls.h"
#include "audio/sfx.h"
#include "slots.h"

#include <array>
#include <cstdio>

// The list fills entries 1..ModeCount, and entry 0 is never used.
int ModeCount = 0;
std::array<int, MaxModes> ModeWidths{};
std::array<int, MaxModes> ModeHeights{};
// 0 until ShowFirstFrame has run. ApplyGraphics closes the open graphics first when this is 1.
int GraphicsOpen = 0;

namespace {

// Created just before OpenGraphics and deleted only after every asset has been reloaded.
constexpr const char* CrashMarker = "crash.dat";
constexpr const char* BlockLine = "-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// Integer division accepts 16:10, 16:9 and 4:3. 1366x768 passes as 16:9 because 1366 * 9 / 16 =
// 768. 1280x1024 matches none of the three and is left out.
bool UsableSize(int w, int h) { return (w * 10) / 16 == h || (w * 9) / 16 == h || (w * 3) / 4 == h; }

// A linear search, so a size the display lists more than once enters the list once.
bool Listed(int w, int h)
{
    for (int i = 1; i <= ModeCount; ++i)
        if (At(ModeWidths, i) == w && At(ModeHeights, i) == h) return true;
    return false;
}

// Indexed by the GfxEngine setting and by ActiveGraphicsDriver's answer, both checked to lie in
// 0..2 before use.
constexpr std::array<const char*, 3> DriverNames = {"OpenGL", "DirectX 9", "DirectX 7"};

// The log line uses the panel's label for each setting. A value outside 0..2 selects and logs
// nothing.
void SelectBackEnd()
{
    switch (Settings[GfxEngine]) {
    case 0: SelectGraphicsDriver(OpenGLDriver, GraphicsBackBuffer), Log("\tUsing OpenGL Driver"); break;
    case 1: SelectGraphicsDriver(GLES2Driver, GraphicsBackBuffer), Log("\tUsing DirectX 9 Driver"); break;
    case 2: SelectGraphicsDriver(SoftwareDriver, GraphicsBackBuffer), Log("\tUsing DirectX 7 Driver"); break;
    default: break;
    }
}

// Returns 0 when windowed. Full screen returns the first of 32, 24 and 16 the display offers at
// the window size. If none is offered, the player is told and 0 is returned, as for a window.
int FullscreenDepth()
{
    if (Settings[Fullscreen] != 1) return 0;
    for (int depth : {32, 24, 16})
        if (GraphicsModeExists(WindowWidth, WindowHeight, depth, 0)) return depth;
    Call(Up.AddMessage, std::string("Can't set to fullscreen in this resolution."), 1);
    return 0;
}

void CreateCrashMarker()
{
    // An empty file; if it cannot be opened, nothing is created.
    if (TStream marker = OpenWrite(CrashMarker)) CloseStream(marker);
}

} // namespace

void BuildModeList(const std::vector<TGraphicsMode>& modes)
{
    ModeCount = 0;
    for (const TGraphicsMode& m : modes) {
        // ModeCount stops at MaxModes - 1 because entry 0 is unused.
        if (!UsableSize(m.width, m.height) || Listed(m.width, m.height) || ModeCount >= MaxModes - 1) continue;
        ++ModeCount;
        At(ModeWidths, ModeCount) = m.width;
        At(ModeHeights, ModeCount) = m.height;
        // A listed size equal to the requested one becomes the choice and the window size.
        if (m.width == Settings[ModeWidth] && m.height == Settings[ModeHeight]) {
            Settings[ResolutionChoice] = ModeCount;
            WindowWidth = m.width;
            WindowHeight = m.height;
        }
    }
    // A request the display does not offer falls back to the size applied last.
    Settings[ModeWidth] = WindowWidth;
    Settings[ModeHeight] = WindowHeight;
}

// 4:3 and anything unmatched get 1280x960. 1920x1080 gets 1600x900, and 1440x900 gets 1440x900
// because 1440 * 10 / 16 = 900. If both integer tests match, the 16:10 one, checked second, wins.
void ChooseLogicalSurface()
{
    Settings[Widescreen] = 0;
    ScreenWidth = 1280;
    ScreenHeight = 960;
    if ((WindowWidth * 9) / 16 == WindowHeight) {
        Settings[Widescreen] = 1;
        ScreenWidth = 1600;
        ScreenHeight = 900;
        Log("\tWidescreen mode!");
    }
    if ((WindowWidth * 10) / 16 == WindowHeight) {
        Settings[Widescreen] = 1;
        ScreenWidth = 1440;
        ScreenHeight = 900;
        Log("\tWidescreen mode B (10:16)!");
    }
}

void ApplyGraphics()
{
    BuildModeList(ListGraphicsModes());
    Log("");
    Log(BlockLine);
    Log("Applying Graphical Settings");
    if (GraphicsOpen == 1) {
        CloseGraphics();
        Log("\tChanged Graphics Mode ingame.");
    }
    // A marker left behind means the last mode change never finished.
    if (PathKind(CrashMarker) != 0 && Settings[GfxEngine] == 0) Settings[GfxEngine] = 1;
    SelectBackEnd();
    // Asked only after BuildModeList has settled WindowWidth and WindowHeight.
    int depth = FullscreenDepth();
    Log("\tResolution : " + std::to_string(WindowWidth) + "x" + std::to_string(WindowHeight) + "," +
        std::to_string(depth));
    // If the process dies anywhere between here and the DeleteFile at the end, the marker stays.
    // The next run then moves a GfxEngine of 0 to 1.
    CreateCrashMarker();
    OpenGraphics(WindowWidth, WindowHeight, depth, 60, 0);
    // The chosen back end may not start here; the log names the one that did.
    int chosen = Settings[GfxEngine], active = ActiveGraphicsDriver();
    if (chosen >= 0 && chosen <= 2 && active >= 0 && active <= 2 && active != chosen)
        Log(std::string("\t") + At(DriverNames, chosen) + " Driver could not start, using " + At(DriverNames, active) +
            " Driver instead");
    // Picks the surface from the window size just opened, before the virtual resolution is set
    // from it.
    ChooseLogicalSurface();
    SetVirtualResolution(ScreenWidth, ScreenHeight);
    // Every step that follows a reopened window, in order: the assets tied to
    // it, the score file read again (the panel's "Apply" saves the scores
    // first), and the game's own assets, which begin with the engine test
    // that measures this window and sets the sprite budgets.
    LoadCommonAssets();
    Call(Up.ReloadScores);
    Call(Up.LoadGameAssets);
    Log(BlockLine);
    DeleteFile(CrashMarker);
}

void ForgetCrashMarker() { DeleteFile(CrashMarker); }

namespace {

constexpr int32_t AlreadyRunningMillis = 4000;
constexpr const char* AlreadyRunningFont = "Common/SVBasicManual.ttf";

} // namespace

// Opens a window of its own at depth 0 and closes it afterwards. Font paths are relative to the
// current folder.
void ShowNotice(const std::vector<std::string>& lines)
{
    OpenGraphics(WindowWidth, WindowHeight, 0, 60, 0);
    SetVirtualResolution(ScreenWidth, ScreenHeight);
    TFont font = LoadFont(AlreadyRunningFont, 48, SmoothFont);
    TFont small = LoadFont(AlreadyRunningFont, 28, SmoothFont);
    int32_t until = TickMillis() + AlreadyRunningMillis;
    while (TickMillis() < until && !CloseRequested()) {
        ClearFrame(1);
        ResetDrawState();
        SetColour(255, 255, 255, 1);
        // The first line large, the rest below it in a smaller size.
        int y = ScreenHeight / 2 - 40 * (static_cast<int>(lines.size()) - 1);
        for (size_t i = 0; i < lines.size(); ++i, y += 80) {
            SetDrawFont(i == 0 ? font : small);
            DrawTextAligned(ScreenWidth / 2, y, lines[i], 1, 1);
        }
        Flip(-1);
    }
    CloseGraphics();
}

void ShowAlreadyRunning() { ShowNotice({GameTitle + " is already running"}); }

namespace {

struct FontSlotSpec {
    int slot;
    int family;
    int size;
    int factor; // 1 = f1, 2 = f2, 0 = none
};

// In slot order, the order they are loaded in.
constexpr std::array<FontSlotSpec, 13> SlotSpecs = {{{FontReadout, 1, 24, 1},
                                                     {FontPanelText, 1, 16, 2},
                                                     {FontSmallText, 1, 16, 2},
                                                     {FontMark, 1, 20, 1},
                                                     {FontDisplay, 2, 96, 1},
                                                     {FontSubDisplay, 2, 72, 1},
                                                     {FontMenu, 2, 32, 1},
                                                     {FontText32, 1, 32, 1},
                                                     {FontText14, 1, 14, 1},
                                                     {FontSerif112, 3, 112, 0},
                                                     {FontSerif96, 3, 96, 0},
                                                     {FontSerif32, 3, 32, 0},
                                                     {FontSerif20, 3, 20, 0}}};
constexpr std::array<int, 9> TableSizes = {8, 12, 18, 24, 32, 40, 52, 64, 96};

// Windows narrower than 900 get f1 = 1.2 and f2 = 1.4; narrower than 600, 1.5 and 2.0. At width
// 800, FontPanelText loads at 16 * 1.4 = 22.4, truncated to 22. Family 1's file changes at width
// 800.
void LoadFonts()
{
    double f1 = 1, f2 = 1;
    if (WindowWidth < 900) f1 = 1.2, f2 = 1.4;
    if (WindowWidth < 600) f1 = 1.5, f2 = 2.0;
    const std::array<std::string, 4> files = {"", WindowWidth > 800 ? "November.ttf" : "SVBasicManual.ttf",
                                              "Blue Highway.ttf", "Brasslock.ttf"};
    auto load = [&](int family, double size) {
        return LoadFont(At(files, family), static_cast<int>(size), SmoothFont);
    };
    for (const FontSlotSpec& s : SlotSpecs) {
        double factor = s.factor == 1 ? f1 : s.factor == 2 ? f2 : 1;
        At(FontSlots, s.slot) = load(s.family, s.size * factor);
    }
    for (int family = 1; family <= 3; ++family)
        for (int s = 0; s < 9; ++s) At(FontTable, (family - 1) * 10 + s) = load(family, At(TableSizes, s) * f1);
}

// Runs only on the first apply, so the chime plays once. Two percent settings multiply: 80 and 50
// give volume 0.4.
void ShowFirstFrame()
{
    ClearFrame(1);
    DrawBackdrop();
    TChannel chime = AllocChannel();
    ChannelSlots[ChimeSlot] = chime;
    if (chime) {
        CueSound(BadgeSound, chime);
        SetChannelVolume(chime, Settings[SoundVolume] * Settings[MasterVolume] / 100.0 / 100.0);
        SetChannelPaused(chime, false);
    }
    Flip(-1);
    GraphicsOpen = 1;
}

// Tries 001.wav up to SfxCount. A missing file is skipped and its table entry is left as it was.
void LoadSoundEffects()
{
    Log("");
    Log("Loading Sound effects");
    for (int id = 1; id <= SfxCount; ++id) {
        std::array<char, 16> name{};
        std::snprintf(name.data(), name.size(), "%03d.wav", id);
        if (PathKind(name.data()) == 0) continue;
        Log("\tSFX(" + std::to_string(id) + ")");
        At(SfxTable, id) = LoadSound(name.data(), 0);
    }
    Log("Sounds loaded");
    Log("");
}

} // namespace

void LoadCommonAssets()
{
    SetAutoMidHandle(true);
    for (const char* line : {"", "Loading : Common Objects", "", "Switching to Default Folder", ""}) Log(line);
    // Back to exactly where we were afterwards: a missing "Common/" must not
    // leave the next "../" one folder too high.
    std::string startedIn = CurrentFolder();
    ChangeFolder("../");
    if (!ChangeFolder("Common/"))
        Log("Could not find the folder Common/, the fonts, icons, logos and chime are missing.");
    Log("\tDefault Fonts");
    LoadFonts();
    Log("\tDefault Icons");
    // Two loads of the same 64-frame strip: the filtered one for glows, the plain one for icons.
    IconsGlow = LoadAnimImage("icons.png", 16, 16, 0, 64, MaskedImage | FilteredImage);
    Icons = LoadAnimImage("icons.png", 16, 16, 0, 64, MaskedImage);
    Log("\tLogos");
    LogoImage = LoadImage(FindText(TitlePrefix, "Lumbrix") ? "lumbrix.png" : "logo.png", MaskedImage | FilteredImage);
    CommunityLogo = LoadImage("Brackwell.png", MaskedImage | FilteredImage);
    Log("\tBadgeGet");
    BadgeSound = LoadSound("open.ogg", 0);
    // Shown only before the graphics have ever been open; a re-apply skips the first frame and its
    // chime.
    if (GraphicsOpen == 0) ShowFirstFrame();
    Log("");
    Log("Switching to Game Folder");
    ChangeFolder(startedIn);
    // Badges and sound effects come from the game's folder, after the return to it.
    BadgesImage = LoadAnimImage("badges.png", 64, 64, 0, 16, MaskedImage | FilteredImage);
    LoadSoundEffects();
}
