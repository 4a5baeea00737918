// The settings panel (its slide, the graphics, controls and audio columns,
// "Apply") and screenshots (their names, log lines, folders and contents),
// on the real graphics of a data folder, and once through the whole program.
#include "program_support.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "game/effects.h"
#include "game/gameassets.h"
#include "game/screenshot.h"
#include "settings/controls.h"
#include "settings/graphics.h"
#include "settings/panel.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int KeyQ = 'Q';

// A rectangle in logical units.
struct Area {
    int x, y, w, h;
};

// Fixture that calls the panel's per-frame function directly, with injected input and hand-set
// pointer state, and then reads back the window's pixels. Each test must call Start before
// anything else. TearDown closes the log and the graphics that Start opened.
class Panel : public ProgramTest {
protected:
    // The platform, the data folder and the graphics as start-up leaves them
    // at a window of w x h (the engine test only when asked for), the game's
    // folder current and the panel hidden.
    void Start(int w, int h, bool engineTest = false)
    {
        // The mode list has to be filled before InitPlatform reads the options, so that the
        // platform offers a window of exactly w x h.
        options.displayModes.push_back({w, h, 32, 60});
        InitPlatform(options);
        WireUpcalls();
        ResetRunState();
        // With the upcall cleared, only a test that passes engineTest gets the engine test. The
        // Apply test relies on it for its "Starting Engine Test" and "Test Complete" log lines.
        if (!engineTest) Up.LoadGameAssets = nullptr;
        ResetSettingsDefaults();
        ResetBindingDefaults();
        ResetSpriteLimits();
        // The chosen mode decides the window that ApplyGraphics opens. The Apply test checks that
        // a 160-wide window is still 160 pixels wide afterwards.
        Settings[ModeWidth] = w;
        Settings[ModeHeight] = h;
        JoysticksFound = 0;
        // Relative to the test folder, so the log lands in Files/Debug.txt, which the program test
        // reads back. Screenshots land one level up from here, in Files, and are read as "../"
        // plus their name.
        ChangeFolder("Files/271");
        OpenLog("../Debug.txt");
        // Runs after the mode, folder and log are set, so the graphics come from this data folder
        // and their log lines go to this log.
        ApplyGraphics();
        SettingsOpen = PanelClosed;
        // Fully hidden: the slide test's first frame shows this offset as -300.
        PanelOffset = PanelHiddenOffset;
        // Clears clicks left in the counters, so only the clicks a test injects can reach the
        // panel.
        LeftClicked = RightClicked = 0;
        SkipPhase = 0;
        FlushInput();
    }
    void TearDown() override
    {
        CloseLog();
        CloseGraphics();
        ProgramTest::TearDown();
    }
    // The log's lines since the previous call (the game's folder current).
    static std::string LogSince()
    {
        // Closing the log before reading makes all of its lines reach the file. The screenshot
        // test compares the result exactly, so a first call is used to throw away the lines from
        // start-up.
        CloseLog();
        std::string text = ReadBytes("../Debug.txt");
        OpenLog("../Debug.txt");
        return text;
    }
    // One frame of the panel over a black screen, with no click counted by
    // the frame's sample before it: clicks reach the panel as they come.
    static void PanelFrame()
    {
        // Clearing to black gives the slide and pixel tests a known background. The panel then has
        // to pick up injected clicks itself, because both click counters are zeroed here.
        ClearFrame(1);
        ResetDrawState();
        LeftClicked = RightClicked = 0;
        SettingsPanel();
    }
    static void OpenFully()
    {
        SettingsOpen = PanelOpen;
        // PanelRestOffset is where the slide stops: 20, as the slide test's offsets show.
        PanelOffset = PanelRestOffset;
    }
    // The pointer as the frame update samples it, in logical units.
    static void PointAt(int x, int y)
    {
        // Set directly because PanelFrame runs no frame update that would sample an injected
        // pointer.
        CursorX = x;
        CursorY = y;
    }
    static void Click(int button = 1)
    {
        // Both press and release are queued before the panel runs, so the panel sees one whole
        // click.
        InjectMouseButton(button, true);
        InjectMouseButton(button, false);
    }
    static void Hit(int key)
    {
        InjectKey(key, true);
        InjectKey(key, false);
    }
    static TPixmap Window() { return GrabPixmap(0, 0, WindowPixelWidth(), WindowPixelHeight()); }
    // The window's pixels under a logical rectangle.
    static TPixmap Pixels(Area a)
    {
        // Window pixels per logical unit; rectangles are truncated to whole pixels. For example, a
        // 160-pixel window makes x = 3 land on pixel 0 whenever f is below 1/3.
        double f = WindowPixelWidth() / static_cast<double>(ScreenWidth);
        return GrabPixmap(static_cast<int>(a.x * f), static_cast<int>(a.y * f), static_cast<int>(a.w * f),
                          static_cast<int>(a.h * f));
    }
    static int MaxOf(const TPixmap& p, int channel)
    {
        int best = 0;
        // Visits one RGBA channel, stepping 4 bytes per pixel. An empty pixmap gives 0.
        for (size_t i = static_cast<size_t>(channel); i < p.rgba.size(); i += 4) best = std::max<int>(best, p.rgba[i]);
        return best;
    }
    static int MinOf(const TPixmap& p, int channel)
    {
        // An empty pixmap gives 255.
        int least = 255;
        for (size_t i = static_cast<size_t>(channel); i < p.rgba.size(); i += 4)
            least = std::min<int>(least, p.rgba[i]);
        return least;
    }
    static bool Uniform(const TPixmap& p)
    {
        // Compares every byte with the same channel of the first pixel, so it starts at pixel 1.
        // An empty or one-pixel pixmap counts as uniform.
        for (size_t i = 4; i < p.rgba.size(); ++i)
            if (p.rgba[i] != p.rgba[i % 4]) return false;
        return true;
    }
    // The screenshot files in the collection folder.
    std::vector<std::string> Screenshots() const
    {
        std::vector<std::string> names;
        // The parent of the game folder Files/271, where screenshots are written. Only .png files
        // count, and they are sorted so the order is the same on every run.
        for (const auto& entry : std::filesystem::directory_iterator(folder / "Files"))
            if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Left edge of the audio column, 280 logical units in from the right. The audio tests give
    // their positions relative to it.
    int AudioX() const { return ScreenWidth - 280; }
};

// ---------------------------------------------------------------------------
// Slide

TEST_F(Panel, SlidesInAndOutIn32UnitStepsAndDrawsNothingWhileHidden)
{
    Start(800, 600);
    ClearFrame(1);
    // Reference picture taken before any panel drawing, so any later difference means the panel
    // drew something.
    const std::vector<uint8_t> black = Window().rgba;
    std::vector<int> offsets;
    std::vector<bool> drawn;
    auto frame = [&] {
        PanelFrame();
        offsets.push_back(static_cast<int>(PanelOffset));
        drawn.push_back(Window().rgba != black);
    };
    // Closed and hidden: the offset stays at -300 and nothing is drawn.
    frame();
    SettingsOpen = PanelOpen;
    // Eleven frames open: each adds 32, so -300 becomes 20 on the tenth frame and stays at 20 on
    // the eleventh.
    for (int i = 0; i < 11; ++i) frame();
    SettingsOpen = PanelClosed;
    // Eleven frames closed: each subtracts 32, so 20 becomes -300 on the tenth frame. That frame
    // already draws nothing, and neither does the eleventh.
    for (int i = 0; i < 11; ++i) frame();
    EXPECT_EQ(offsets, (std::vector<int>{-300, -268, -236, -204, -172, -140, -108, -76,  -44,  -12,  20,  20,
                                         -12,  -44,  -76,  -108, -140, -172, -204, -236, -268, -300, -300}));
    std::vector<bool> expected(offsets.size(), true);
    // Entry 0 and the last two entries (both -300) are the frames with nothing drawn; the other 20
    // of the 23 frames draw.
    expected.front() = expected[expected.size() - 2] = expected.back() = false;
    EXPECT_EQ(drawn, expected);
}

TEST_F(Panel, TakesClicksOnlyWhileOnScreen)
{
    Start(800, 600);
    // Hidden: a click stays with the screen underneath.
    LeftClicked = 1;
    // The panel is hidden, so LeftClicked stays at 1 and the pending click is still reported to
    // the screen below.
    Click();
    SettingsPanel();
    EXPECT_EQ(LeftClicked, 1);
    EXPECT_EQ(MouseWasHit(1), 1);

    // Shown: a click the frame's sample already counted acts on the panel,
    // and so does one that came after the sample.
    OpenFully();
    // Inside the FrameSkip row, which starts 146 units below the panel's top edge.
    PointAt(30, PanelRestOffset + 146 + 10);
    LeftClicked = 1;
    // A click the sample already counted toggles FrameSkip from 0 to 1.
    SettingsPanel();
    EXPECT_EQ(Settings[FrameSkip], 1);
    LeftClicked = 0;
    // A click injected after the sample toggles it back to 0.
    Click();
    SettingsPanel();
    EXPECT_EQ(Settings[FrameSkip], 0);
}

// ---------------------------------------------------------------------------
// Graphics column

TEST_F(Panel, ResolutionRowWrapsBothWays)
{
    Start(800, 600);
    // Choices run from 1 to ModeCount; entry 0 of the table is never chosen.
    ModeCount = 3;
    const std::array<std::array<int, 2>, 4> modes = {{{0, 0}, {640, 480}, {800, 600}, {1024, 768}}};
    for (size_t i = 1; i <= 3; ++i) ModeWidths[i] = modes[i][0], ModeHeights[i] = modes[i][1];
    OpenFully();
    struct Case {
        int choice;
        std::function<void()> input;
        int expected;
    };
    // Forward moves (Right, Up, left click) go 3 to 1 and 2 to 3; backward moves (Left, Down,
    // right click) go 1 to 3 and 0 to 3. With no input, 2 stays 2.
    for (const Case& c : {Case{3, [] { Hit(KeyRight); }, 1}, Case{0, [] { Hit(KeyLeft); }, 3},
                          Case{2, [] { Hit(KeyUp); }, 3}, Case{1, [] { Hit(KeyDown); }, 3},
                          Case{3, [] { Click(1); }, 1}, Case{1, [] { Click(2); }, 3}, Case{2, [] {}, 2}}) {
        // Hovering the resolution row is what lets arrow keys and clicks act on it.
        PointAt(100, PanelRestOffset + 120);
        Settings[ResolutionChoice] = c.choice;
        c.input();
        PanelFrame();
        EXPECT_EQ(Settings[ResolutionChoice], c.expected) << c.choice;
        auto e = static_cast<size_t>(Settings[ResolutionChoice]);
        // The mode width and height only follow the choice when the choice changed.
        if (c.choice != c.expected) {
            EXPECT_EQ(Settings[ModeWidth], modes[e][0]) << c.choice;
            EXPECT_EQ(Settings[ModeHeight], modes[e][1]) << c.choice;
        }
    }

    // An arrow hit while the row was not hovered does not act later.
    Settings[ResolutionChoice] = 2;
    // The pointer is off the panel, so the Right press is ignored. The next frame, with the row
    // hovered, must not act on it late.
    PointAt(600, 700);
    Hit(KeyRight);
    PanelFrame();
    PointAt(100, PanelRestOffset + 120);
    PanelFrame();
    EXPECT_EQ(Settings[ResolutionChoice], 2);
}

TEST_F(Panel, SizeVerdictIsColouredByTheChosenHeight)
{
    Start(1280, 960);
    OpenFully();
    // Keeps the pointer off the panel so that no row is drawn hovered.
    PointAt(600, 700);
    struct Case {
        int height, r, g, b;
    };
    // The colour turns from (255, 180, 80) to (255, 255, 80) at a height of exactly 900; 960 is
    // still on the 900 side, and 1080 gives (180, 255, 80).
    for (Case c : {Case{768, 255, 180, 80}, Case{899, 255, 180, 80}, Case{900, 255, 255, 80}, Case{960, 255, 255, 80},
                   Case{1080, 180, 255, 80}}) {
        Settings[ModeHeight] = c.height;
        PanelFrame();
        // The verdict's brightest pixel is its own colour.
        TPixmap verdict = Pixels({120, PanelRestOffset + 132, 80, 14});
        size_t best = 0;
        for (size_t i = 0; i < verdict.rgba.size(); i += 4)
            if (verdict.rgba[i] + verdict.rgba[i + 1] > verdict.rgba[best] + verdict.rgba[best + 1]) best = i;
        EXPECT_EQ(verdict.rgba[best], c.r) << c.height;
        EXPECT_EQ(verdict.rgba[best + 1], c.g) << c.height;
        EXPECT_EQ(verdict.rgba[best + 2], c.b) << c.height;
    }
}

TEST_F(Panel, OptionRowsCycleThroughTheirChoices)
{
    Start(800, 600);
    OpenFully();
    struct Case {
        int slot, y;
        std::vector<int> afterEachClick;
    };
    for (const Case& c :
         {Case{Fullscreen, 30, {1, 0}}, Case{FrameSkip, 146, {1, 0}}, Case{GfxEngine, 184, {1, 2, 0}}}) {
        // Every row starts at 0, so each sequence is known in advance.
        Settings[c.slot] = 0;
        std::vector<int> seen;
        for (size_t i = 0; i < c.afterEachClick.size(); ++i) {
            PointAt(30, PanelRestOffset + c.y + 10);
            Click();
            PanelFrame();
            seen.push_back(Settings[c.slot]);
        }
        EXPECT_EQ(seen, c.afterEachClick) << c.slot;
    }
    // Not hovered, a click changes nothing.
    PointAt(600, 700);
    Click();
    PanelFrame();
    EXPECT_EQ(Settings[GfxEngine], 0);
}

TEST_F(Panel, ApplyClosesSavesTheScoresFirstAndReopensEverything)
{
    options.virtualMicrosPerQuad = 20; // a slow machine: its engine test ends early
    Start(160, 120, true);
    std::vector<std::string> events;
    // Records the order of the score upcalls: saving has to come before reloading.
    Up.SaveScores = [&] { events.push_back("save scores"); };
    Up.ReloadScores = [&] { events.push_back("load scores"); };
    // Non-default values, to show that they survive the close and reopen.
    KeyBinding[45] = 384;
    Settings[MasterVolume] = 37;
    // The setup file's expected lines, taken before Apply, so the file can be compared byte for
    // byte afterwards, joined with CRLF.
    const std::vector<std::string> lines = SetupFileLines();
    const auto settings = Settings;
    const auto bindings = KeyBinding;
    // Handles from before Apply. Afterwards they must differ, which shows that the icons, logo and
    // font were loaded again.
    const TImage icons = Icons, logo = GameLogo;
    const TFont font = FontSlots[FontPanelText];
    LogSince();

    OpenFully();
    // The Apply button, 258 units below the panel's top edge.
    PointAt(25, PanelRestOffset + 258 + 6);
    Click();
    PanelFrame();
    EXPECT_EQ(SettingsOpen, PanelClosed);
    EXPECT_EQ(events, (std::vector<std::string>{"save scores", "load scores"}));
    std::string log = LogSince();
    for (const char* line : {"Applying Graphical Settings\r\n\tChanged Graphics Mode ingame.\r\n",
                             "Starting Engine Test\r\n", "Test Complete\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(Icons, icons);
    EXPECT_NE(GameLogo, logo);
    EXPECT_NE(FontSlots[FontPanelText], font);
    EXPECT_EQ(WindowPixelWidth(), 160);
    // Apply writes the settings and reads them back unchanged. The log is printed to help if this
    // fails.
    EXPECT_EQ(Settings, settings) << log;
    EXPECT_EQ(KeyBinding, bindings);
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    EXPECT_EQ(ReadBytes("../Setup.ini"), file);
    // The engine test's frames have already slid the panel away.
    EXPECT_EQ(PanelOffset, PanelHiddenOffset);
}

// ---------------------------------------------------------------------------
// Controls column

// Every name a binding button can show, in the panel's font at a small and a
// native window: measured, it fits the button (neighbours stand 50 apart), a
// name that had to be cut says so with "..", and drawn, its pixels stay
// within the button's width around its centre.
TEST_F(Panel, BindingNamesFitTheirButtonsAtEveryWindowSize)
{
    for (int width : {800, 1280}) {
        SCOPED_TRACE(width);
        // Back to the test folder, because the previous iteration's Start left Files/271 current
        // and ChangeFolder takes a relative path.
        std::filesystem::current_path(folder);
        Start(width, width * 3 / 4);
        SetDrawFont(FontSlots[FontPanelText]);
        // Every input code from 1 to 499 whose name is not empty and does not start with '#', plus
        // "?!".
        std::vector<std::string> names = {"?!"};
        for (int code = 1; code < 500; ++code)
            if (std::string name = InputName(code); !name.empty() && name[0] != '#') names.push_back(name);
        ASSERT_NE(std::find(names.begin(), names.end(), "RControl"), names.end());
        int cut = 0;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            FittedLabel label = FitBindingLabel(name);
            // Neighbouring buttons stand 50 units apart, so the fitted label's scaled width and
            // height must stay inside the button's box.
            EXPECT_LE(StringWidth(label.text) * label.scale, BindingLabelWidth);
            EXPECT_LE(FontLineHeight() * label.scale, BindingLabelHeight);
            EXPECT_GT(label.scale, 0.3);
            if (label.text != name) {
                ++cut;
                // At least 3 characters, so that at least one character of the name is kept in
                // front of the "..".
                ASSERT_GE(label.text.size(), 3u);
                EXPECT_EQ(label.text.substr(label.text.size() - 2), "..");
                // The part before ".." has to be the start of the full name.
                EXPECT_EQ(name.rfind(label.text.substr(0, label.text.size() - 2), 0), 0u);
            }
        }
        EXPECT_EQ(FitBindingLabel("A").text, "A");
        // Fewer than a quarter of the names may be cut; the others must only be shrunk or left as
        // they are.
        EXPECT_LT(cut, static_cast<int>(names.size()) / 4); // most names are only shrunk, if at all

        // Drawn: the lit pixels of the longest names stay inside the button.
        const double f = WindowPixelWidth() / static_cast<double>(ScreenWidth);
        for (const char* name : {"RControl", "Left Mousebutton", "Volume Down", "ScrollLock"}) {
            SCOPED_TRACE(name);
            ClearFrame(1);
            ResetDrawState();
            SetDrawFont(FontSlots[FontPanelText]);
            // Drawn centred at logical (400, 300). Pixels with green above 40 count as lit.
            DrawBindingLabel(400, 300, name);
            const TPixmap window = Window();
            int left = window.width, right = -1;
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x)
                    if (window.rgba[(static_cast<size_t>(y) * window.width + x) * 4 + 1] > 40)
                        left = std::min(left, x), right = std::max(right, x);
            ASSERT_GE(right, left);
            // The text may reach 24 units either side of the centre, with a pixel of slack for
            // rounding. For example, at f = 1 that is from 375 to 425.
            EXPECT_GE(left, static_cast<int>((400 - 24) * f) - 1);
            EXPECT_LE(right, static_cast<int>((400 + 24) * f) + 1);
        }
        // Closed before the next iteration's Start opens them again; TearDown closes them after
        // the last iteration.
        CloseLog();
        CloseGraphics();
    }
}

// ---------------------------------------------------------------------------
// Audio column

TEST_F(Panel, AudioRowCyclesThroughEveryDriverBeyondSix)
{
    Start(800, 600);
    OpenFully();
    // A desktop with onboard sound, two HDMI outputs, a USB headset and OpenAL.
    AudioDriverNames = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    auto label = [&](int driver) {
        Settings[AudioDriver] = driver;
        PointAt(600, 700);
        PanelFrame();
        // Only the label's area is grabbed, with the pointer away from the row so that no hover
        // changes the picture.
        return Pixels({AudioX() + 38, PanelRestOffset + 20, 240, 32}).rgba;
    };
    std::vector<std::vector<uint8_t>> labels;
    for (int driver = 0; driver < 9; ++driver) labels.push_back(label(driver));
    // Each pair of drivers must draw a different label.
    for (int a = 0; a < 9; ++a)
        for (int b = a + 1; b < 9; ++b) EXPECT_NE(labels[a], labels[b]) << "drivers " << a << " and " << b;
    EXPECT_EQ(label(9), labels[0]); // a value past the list shows the first

    // Nine clicks go round every driver once and come back to the first.
    Settings[AudioDriver] = 0;
    // Inside the audio driver row, so each click moves on to the next driver.
    PointAt(AudioX() + 10, PanelRestOffset + 30);
    std::vector<int> seen;
    for (int click = 0; click < 9; ++click) {
        Click();
        PanelFrame();
        seen.push_back(Settings[AudioDriver]);
    }
    // The ninth click wraps around from 8 to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));

    // The choice is saved by name, and read back as that driver.
    Settings[AudioDriver] = 7;
    // The driver is saved by name, so index 7 is written as "Hotel"; reading that line back gives
    // index 7 again.
    SaveSetup();
    Settings[AudioDriver] = 0;
    const std::string setup = ReadBytes("../Setup.ini");
    EXPECT_NE(setup.find("AudioDriver = Hotel\r\n"), std::string::npos) << setup;
    EXPECT_TRUE(ApplySetupLine("AudioDriver = Hotel"));
    EXPECT_EQ(Settings[AudioDriver], 7);
}

TEST_F(Panel, SlidersFollowTheHeldButtonAndSnapAtTheEnds)
{
    Start(800, 600);
    OpenFully();
    struct Case {
        int slot, y, along, stored;
    };
    // The stored value is the distance along the slider: below 6 it snaps to 0, and from 95 up it
    // snaps to 100. So 3 and 5 give 0, 6 gives 6, 94 gives 94, and 95 and 97 give 100.
    for (Case c : {Case{MasterVolume, 70, 3, 0}, Case{MasterVolume, 70, 5, 0}, Case{MasterVolume, 70, 6, 6},
                   Case{MasterVolume, 70, 50, 50}, Case{MasterVolume, 70, 94, 94}, Case{MasterVolume, 70, 95, 100},
                   Case{MasterVolume, 70, 97, 100}, Case{SoundVolume, 120, 3, 0}, Case{MusicVolume, 170, 97, 100}}) {
        // All three sliders start at 50, so the other two show that they were not touched.
        Settings[MasterVolume] = Settings[SoundVolume] = Settings[MusicVolume] = 50;
        PointAt(AudioX() - 2 + c.along, PanelRestOffset + c.y + 5);
        // The button is held during the frame and released only afterwards: the slider follows the
        // held button, not a click.
        InjectMouseButton(1, true);
        PanelFrame();
        InjectMouseButton(1, false);
        for (int slot : {MasterVolume, SoundVolume, MusicVolume})
            EXPECT_EQ(Settings[slot], slot == c.slot ? c.stored : 50) << c.slot << " " << c.along;
    }
    // Over the slider without the button held: nothing moves.
    PointAt(AudioX() + 20, PanelRestOffset + 75);
    PanelFrame();
    EXPECT_EQ(Settings[MasterVolume], 50);
}

TEST_F(Panel, WithoutJoysticksTheAudioColumnEndsAfterTheMusicSlider)
{
    Start(800, 600);
    OpenFully();
    PointAt(600, 700);
    // The space below the music slider, where the joystick lines would be.
    const Area below = {AudioX(), PanelRestOffset + 230, 270, 60};
    PanelFrame();
    EXPECT_TRUE(Uniform(Pixels(below)));

    JoysticksFound = 1;
    JoystickLabel[1] = "Desk Pad";
    JoystickActive[1] = 1;
    PanelFrame();
    EXPECT_FALSE(Uniform(Pixels(below)));
    // Resets the count, since nothing else in the fixture does so for this test.
    JoysticksFound = 0;
}

// A pad plugged in while the panel is open is listed in the next frame; pulled
// out again, it keeps its line (and its slot and bindings).
TEST_F(Panel, APadPluggedInIsListedAtOnceAndKeepsItsLine)
{
    Start(800, 600);
    // A real pad would take port 0, which the asserts below expect for the virtual one.
    if (JoystickCount() != 0) GTEST_SKIP() << "a joystick is plugged in";
    OpenFully();
    PointAt(600, 700);
    const Area below = {AudioX(), PanelRestOffset + 230, 270, 60};
    PanelFrame();
    EXPECT_TRUE(Uniform(Pixels(below)));
    const int port = AttachVirtualJoystick("Late Pad", 6, 12, 1);
    ASSERT_EQ(port, 0);
    // The next frame counts the new pad and lists it in slot 1, one above its port.
    PanelFrame();
    EXPECT_EQ(JoysticksFound, 1);
    EXPECT_EQ(JoystickLabel[1], "Late Pad");
    EXPECT_FALSE(Uniform(Pixels(below)));
    DetachVirtualJoystick(port);
    // Removed again, the pad keeps both its count and its drawn line.
    PanelFrame();
    EXPECT_EQ(JoysticksFound, 1);
    EXPECT_FALSE(Uniform(Pixels(below)));
}

TEST_F(Panel, SwitchedOffJoystickIsDimmedAndStopsCounting)
{
    Start(800, 600);
    int port = AttachVirtualJoystick("Panel Pad", 6, 12, 1);
    SetupJoysticks();
    if (port < 0 || port >= MaxJoysticks) GTEST_SKIP() << "no free joystick port";
    // Joystick entries start at 1, so the pad on port p is entry p + 1.
    int j = port + 1;
    auto entry = static_cast<size_t>(j);
    for (int other = 1; other < j; ++other) JoystickActive[static_cast<size_t>(other)] = 0; // dim lines above
    // The code binds ActionButton1 to this pad's button 0; for example, with j = 1 it is 330.
    KeyBinding[ActionButton1] = 250 + 50 * j + 30;                                          // its button 0
    OpenFully();
    // Each pad's line is 15 units below the one before it, starting 230 units below the panel's
    // top edge.
    const Area line = {AudioX(), PanelRestOffset + 230 + 15 * (j - 1), 120, 14};
    auto lineFrame = [&] {
        PointAt(600, 700);
        PanelFrame();
        return Pixels(line);
    };

    TPixmap bright = lineFrame();
    // The darkest and the brightest green in the line give the background and the full text level.
    int background = MinOf(bright, 1), full = MaxOf(bright, 1);
    EXPECT_LE(MaxOf(bright, 0), 90); // green while its button 0 is up
    InjectJoystickButton(port, 0, true);
    EXPECT_TRUE(ControlHeld(ActionButton1, 1));
    // While button 0 is down the line turns yellow, so red rises from at most 90 to at least 240.
    EXPECT_GE(MaxOf(lineFrame(), 0), 240); // yellow while it is down
    InjectJoystickButton(port, 0, false);

    PointAt(AudioX() + 5, line.y + 5);
    Click();
    PanelFrame();
    // A click on the line switches the pad off, and the panel uses up the click.
    EXPECT_EQ(JoystickActive[entry], 0);
    EXPECT_EQ(LeftClicked, 0);
    int dim = MaxOf(lineFrame(), 1);
    // A dimmed line sits at a fifth of the way from the background to full. For example, with a
    // background of 0 and full at 200, dim is about 40, within 6.
    EXPECT_NEAR(dim - background, 0.2 * (full - background), 6);
    InjectJoystickButton(port, 0, true);
    // A switched-off pad no longer holds the control bound to it.
    EXPECT_FALSE(ControlHeld(ActionButton1, 1));
    InjectJoystickButton(port, 0, false);

    PointAt(AudioX() + 5, line.y + 5);
    Click();
    PanelFrame();
    EXPECT_EQ(JoystickActive[entry], 1);
}

// ---------------------------------------------------------------------------
// Screenshots

TEST(ScreenshotName, DropsUnsafeCharactersKeepsBlanksAndCountsCopies)
{
    // The colons are dropped from the time and the blank in the date is kept; a count of 2 adds
    // "_2" before the extension.
    EXPECT_EQ(ScreenshotFileName("08 Dec 2026", "06:55:00"),
              "Lumbrix -  Knotrunner (Screenshot_08 Dec 2026_065500).png");
    EXPECT_EQ(ScreenshotFileName("08 Dec 2026", "06:55:00", 2),
              "Lumbrix -  Knotrunner (Screenshot_08 Dec 2026_065500_2).png");
    // The listed punctuation is dropped; letters, blanks, '-', '(', ')', '_', '[', ']' and '!' are
    // kept.
    EXPECT_EQ(FilterFileName("a#b'c,d`e.f\\g/h:i|j*k?l\"m n-(o)_[p]!"), "abcdefghijklm n-(o)_[p]!");
}

using ScreenshotFolder = TempFolderTest;

TEST_F(ScreenshotFolder, LaterCopiesInTheSameSecondGetTheNextFreeNumber)
{
    EXPECT_EQ(FreeScreenshotName("08 Dec 2026", "06:55:00"), ScreenshotFileName("08 Dec 2026", "06:55:00"));
    // An existing file takes the plain name, so the next free one is "_2".
    WriteBytes(ScreenshotFileName("08 Dec 2026", "06:55:00"), "");
    EXPECT_EQ(FreeScreenshotName("08 Dec 2026", "06:55:00"), ScreenshotFileName("08 Dec 2026", "06:55:00", 2));
    // A folder counts as taken too, so the next free name moves on to "_3".
    std::filesystem::create_directory(ScreenshotFileName("08 Dec 2026", "06:55:00", 2));
    EXPECT_EQ(FreeScreenshotName("08 Dec 2026", "06:55:00"), ScreenshotFileName("08 Dec 2026", "06:55:00", 3));
    // A different second starts over with no count.
    EXPECT_EQ(FreeScreenshotName("08 Dec 2026", "06:55:01"), ScreenshotFileName("08 Dec 2026", "06:55:01"));
}

TEST_F(Panel, ScreenshotIsLoggedSavedAtWindowSizeAndTheGameFolderComesBack)
{
    Start(800, 600);
    LogSince();
    TakeScreenshot();
    // The game folder is current again after the screenshot.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder / "Files/271"));
    std::vector<std::string> files = Screenshots();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Lumbrix -  Knotrunner (Screenshot_", 0), 0u) << files[0];
    // "../" because screenshots land one level above the game folder.
    TPixmap saved = LoadPixmapPNG("../" + files[0]);
    // The picture has the window's pixel size.
    EXPECT_EQ(saved.width, 800);
    EXPECT_EQ(saved.height, 600);
    EXPECT_EQ(LogSince(), "\r\n\tScreenshot\r\n\tGrabbing Screenshot\r\n\tSaving Screenshot : " + files[0] +
                              "\r\n\tSaved Screenshot 1\r\n\r\n");
    ASSERT_FALSE(MessageList.empty());
    EXPECT_EQ(MessageList.back().txt, "Saved Screenshot");

    // A second one straight away keeps the first.
    TakeScreenshot();
    EXPECT_EQ(Screenshots().size(), 2u);
}

TEST_F(Panel, FailedScreenshotLogsWhyAndZeroTellsThePlayerAndComesBack)
{
    Start(800, 600);
    // With the graphics closed there is nothing to read back, so saving must fail.
    CloseGraphics(); // nothing to read back
    LogSince();
    TakeScreenshot();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder / "Files/271"));
    EXPECT_TRUE(Screenshots().empty());
    std::string log = LogSince();
    // The log gives the reason and then a count of 0.
    EXPECT_NE(log.find("\r\n\tCould not save the screenshot: no picture to save\r\n\tSaved Screenshot 0\r\n\r\n"),
              std::string::npos)
        << log;
    ASSERT_FALSE(MessageList.empty());
    EXPECT_EQ(MessageList.back().txt, ScreenshotFailedMessage);
}

TEST_F(Panel, ScreenshotHoldsThePopupsButNotPanelOverlayPointerOrMessages)
{
    Start(800, 600);
    SpawnScorePopup(500, 640, 700, 255, 255, 255);
    AddMessage("Hello there", 1);
    ShowDebugOverlay = 1;
    OpenFully();
    InjectPointer(500, 450);
    // This frame update samples the injected pointer, with the panel open and the overlay and
    // message showing.
    FrameUpdate(1);
    ClearFrame(1);
    // F11 takes the screenshot during the following frame update.
    Hit(KeyF11);
    FrameUpdate(1);
    std::vector<std::string> files = Screenshots();
    ASSERT_EQ(files.size(), 1u);
    TPixmap shot = LoadPixmapPNG("../" + files[0]);
    ASSERT_EQ(shot.width, 800);
    // Crops the saved picture by a logical rectangle, truncating to whole pixels as Pixels does.
    double f = 800.0 / ScreenWidth;
    auto area = [&](Area a) {
        TPixmap part;
        part.width = static_cast<int>(a.w * f);
        part.height = static_cast<int>(a.h * f);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width * 4; ++x)
                part.rgba.push_back(shot.rgba[static_cast<size_t>((static_cast<int>(a.y * f) + y) * shot.width * 4 +
                                                                  static_cast<int>(a.x * f) * 4 + x)]);
        return part;
    };
    EXPECT_GT(MaxOf(area({560, 660, 160, 60}), 0), 200);           // the popup
    // The popup is white, so a green of 0 in the checked areas means nothing was drawn there.
    // These areas cover the open panel, the overlay, the messages and the injected pointer.
    EXPECT_EQ(MaxOf(area({0, 0, ScreenWidth, 330}), 1), 0);        // no panel, no overlay
    EXPECT_EQ(MaxOf(area({0, ScreenHeight - 60, 400, 60}), 1), 0); // no messages
    EXPECT_EQ(MaxOf(area({790, 710, 60, 60}), 1), 0);              // no pointer
}

// ---------------------------------------------------------------------------
// The whole program: Tab, a new binding, F11, Tab, quit.

using PanelProgram = ProgramTest;

TEST_F(PanelProgram, TabOpensThePanelABindingIsChangedAndF11SavesThePicture)
{
    // A 160 x 120 window: one window pixel is 8 logical units.
    Press(12000, KeyTab);
    // In window pixels: at 8 logical units per pixel this is logical (464, 112).
    ScheduleInput(12500, [] { InjectPointer(58, 14); }); // player 1's Button1 at (440, 90)
    // Q is held for 100 to rebind the hovered button.
    Press(12600, KeyQ, 100);
    // Moves the pointer off the buttons before F11 and Tab.
    ScheduleInput(12800, [] { InjectPointer(2, 110); });
    Press(13000, KeyF11);
    Press(13500, KeyTab);
    QuitAt(15000);
    RunToEnd();
    std::string setup = ReadBytes("Files/Setup.ini");
    // 81 is the character code of 'Q', the key the binding received.
    EXPECT_NE(setup.find("\r\nKey=10,81\r\n"), std::string::npos) << setup;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("Files"))
        if (entry.path().extension() == ".png") files.push_back(entry.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Lumbrix -  Knotrunner (Screenshot_", 0), 0u) << files[0];
    // Read relative to the test folder, which is current again after the run.
    TPixmap shot = LoadPixmapPNG("Files/" + files[0]);
    EXPECT_EQ(shot.width, 160);
    EXPECT_EQ(shot.height, 120);
    EXPECT_NE(ReadBytes("Files/Debug.txt").find("\tSaved Screenshot 1\r\n"), std::string::npos);
}

} // namespace
