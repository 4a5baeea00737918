// Applying the graphics settings: the usable mode list, the logical surface
// for each aspect ratio, the crash marker, full-screen depth, fonts sized by
// window width, and sound effects loaded only where their files are.
#include "program_support.h"

#include "internal.h"

#include "audio/sfx.h"
#include "core/draw.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "game/effects.h"
#include "settings/graphics.h"

#include <gtest/gtest.h>

namespace {

// Each test calls Start before touching settings; TearDown closes the log and graphics that Start
// and ApplyGraphics opened before handing over to the base fixture.
class GraphicsMode : public ProgramTest {
protected:
    // The platform and the data folder as start-up leaves them, without the
    // engine test (its own tests cover it).
    void Start(std::vector<TGraphicsMode> modes)
    {
        // These are the modes the platform offers, so full-screen and depth choices depend on
        // them; tests that pass their own list straight to BuildModeList start with an empty one.
        options.displayModes = std::move(modes);
        InitPlatform(options);
        WireUpcalls();
        ResetRunState();
        // Cleared after WireUpcalls has run, so the cleared value is the one that stays for the
        // test.
        Up.LoadGameAssets = nullptr;
        ResetSettingsDefaults();
        WindowWidth = 800;
        WindowHeight = 600;
        // The log path is relative to this folder, so Debug.txt lands one level up, in Files,
        // beside the data folder.
        ChangeFolder("Files/271");
        OpenLog("../Debug.txt");
    }
    void TearDown() override
    {
        CloseLog();
        CloseGraphics();
        ProgramTest::TearDown();
    }
    // The log's lines since the previous call.
    static std::string Log()
    {
        // Closing first makes every buffered line reach the file before it is read; reopening lets
        // later calls keep logging.
        CloseLog();
        std::string text = ReadBytes("../Debug.txt");
        OpenLog("../Debug.txt");
        return text;
    }
};

TEST_F(GraphicsMode, ListsEachUsableSizeOnceAndFallsBack)
{
    Start({});
    Settings[ModeWidth] = 1366;
    Settings[ModeHeight] = 768;
    // The three 800x600 entries differ only in depth or refresh and collapse to one, and 1280x1024
    // (5:4) is dropped, leaving 800x600, 1366x768, 1280x800 and 1024x768 at slots 1 to 4; the
    // requested 1366x768 is slot 2, which also becomes the window size.
    BuildModeList({{800, 600, 16, 60},
                   {800, 600, 24, 60},
                   {800, 600, 32, 75},
                   {1280, 1024, 32, 60},
                   {1366, 768, 32, 60},
                   {1280, 800, 32, 60},
                   {1024, 768, 32, 60}});
    ASSERT_EQ(ModeCount, 4);
    EXPECT_EQ(ModeWidths[1], 800);
    EXPECT_EQ(ModeWidths[2], 1366);
    EXPECT_EQ(ModeHeights[3], 800);
    EXPECT_EQ(ModeWidths[4], 1024);
    EXPECT_EQ(Settings[ResolutionChoice], 2);
    EXPECT_EQ(WindowWidth, 1366);

    // 5:4 is not offered; the request falls back to the size applied last.
    Settings[ModeWidth] = 1280;
    Settings[ModeHeight] = 1024;
    BuildModeList({{1280, 1024, 32, 60}, {1366, 768, 32, 60}});
    EXPECT_EQ(Settings[ModeWidth], 1366);
    EXPECT_EQ(Settings[ModeHeight], 768);
    EXPECT_EQ(Settings[ResolutionChoice], 2);
}

// 16:9 (1366x768) gets a 1600x900 logical surface, 16:10 (1280x800) gets 1440x900 with its own log
// line, and 4:3 sizes keep 1280x960 and log nothing.
TEST_F(GraphicsMode, ChoosesTheLogicalSurfaceForTheAspectRatio)
{
    Start({});
    struct Case {
        int w, h, sw, sh, wide;
        const char* line;
    };
    for (Case c : {Case{1366, 768, 1600, 900, 1, "\tWidescreen mode!\r\n"},
                   Case{1280, 800, 1440, 900, 1, "\tWidescreen mode B (10:16)!\r\n"}, Case{1024, 768, 1280, 960, 0, ""},
                   Case{800, 600, 1280, 960, 0, ""}}) {
        WindowWidth = c.w;
        WindowHeight = c.h;
        ChooseLogicalSurface();
        EXPECT_EQ(ScreenWidth, c.sw) << c.w;
        EXPECT_EQ(ScreenHeight, c.sh) << c.w;
        EXPECT_EQ(Settings[Widescreen], c.wide) << c.w;
        EXPECT_EQ(Log(), c.line) << c.w;
    }
}

TEST_F(GraphicsMode, CrashMarkerSteersAwayFromOpenGLAndIsGoneAfterwards)
{
    Start({{320, 240, 32, 60}});
    Settings[ModeWidth] = 320;
    Settings[ModeHeight] = 240;
    // An empty file is enough: only its presence is checked.
    WriteBytes("crash.dat", "");
    ApplyGraphics();
    // The marker moves the engine setting to 1 and is deleted, so a later start is not steered
    // again; the mode opens windowed (depth 0) at 320x240 pixels while the logical surface stays
    // 4:3 at 1280 wide.
    EXPECT_EQ(Settings[GfxEngine], 1);
    EXPECT_EQ(PathKind("crash.dat"), 0);
    std::string log = Log();
    EXPECT_NE(log.find("\tUsing DirectX 9 Driver\r\n\tResolution : 320x240,0\r\n"), std::string::npos) << log;
    EXPECT_EQ(ScreenWidth, 1280);
    EXPECT_EQ(WindowPixelWidth(), 320);

    // DX7 is not changed by the marker.
    Settings[GfxEngine] = 2;
    WriteBytes("crash.dat", "");
    ApplyGraphics();
    EXPECT_EQ(Settings[GfxEngine], 2);
    log = Log();
    // Graphics were already applied once in this run, so the change line comes before the driver
    // line.
    EXPECT_NE(log.find("\tChanged Graphics Mode ingame.\r\n\tUsing DirectX 7 Driver\r\n"), std::string::npos) << log;
}

// Headless, only the software rasteriser can start: the log says so in one
// line after the chosen one's, and says nothing more when the choice started.
TEST_F(GraphicsMode, LogNamesTheBackEndThatTookOver)
{
    Start({{320, 240, 32, 60}});
    Settings[ModeWidth] = 320;
    Settings[ModeHeight] = 240;
    struct Case {
        int engine;
        const char* chosen;
        const char* fallback; // empty: none expected
    };
    for (Case c :
         {Case{0, "\tUsing OpenGL Driver\r\n", "\tOpenGL Driver could not start, using DirectX 7 Driver instead\r\n"},
          Case{1, "\tUsing DirectX 9 Driver\r\n",
               "\tDirectX 9 Driver could not start, using DirectX 7 Driver instead\r\n"},
          Case{2, "\tUsing DirectX 7 Driver\r\n", ""}}) {
        Settings[GfxEngine] = c.engine;
        ApplyGraphics();
        ASSERT_EQ(ActiveGraphicsDriver(), SoftwareDriver);
        std::string log = Log();
        size_t chosen = log.find(c.chosen);
        ASSERT_NE(chosen, std::string::npos) << log;
        // An empty fallback marks the case whose chosen back end starts by itself; then no line
        // anywhere may say "instead".
        if (*c.fallback == 0) {
            EXPECT_EQ(log.find("instead"), std::string::npos) << log;
            continue;
        }
        size_t fallback = log.find(c.fallback);
        ASSERT_NE(fallback, std::string::npos) << log;
        EXPECT_GT(fallback, chosen);
        // Only the resolution line comes between: the mode is opened after it.
        EXPECT_EQ(log.substr(chosen, fallback - chosen), std::string(c.chosen) + "\tResolution : 320x240,0\r\n") << log;
    }
}

TEST_F(GraphicsMode, FullScreenTakesTheDeepestOfferedDepthOrStaysWindowed)
{
    Start({{320, 240, 16, 60}, {640, 480, 32, 60}});
    Settings[Fullscreen] = 1;
    Settings[ModeWidth] = 320;
    Settings[ModeHeight] = 240;
    ApplyGraphics();
    // 320x240 is offered only at depth 16, so that depth is taken and no message is queued.
    EXPECT_NE(Log().find("\tResolution : 320x240,16\r\n"), std::string::npos);
    EXPECT_TRUE(MessageList.empty());

    WindowWidth = 800; // a size the display does not offer in full screen
    WindowHeight = 600;
    Settings[ModeWidth] = 800;
    Settings[ModeHeight] = 600;
    ApplyGraphics();
    // 800x600 is not offered, so the mode opens windowed (depth 0) and one message explains why.
    EXPECT_NE(Log().find("\tResolution : 800x600,0\r\n"), std::string::npos);
    ASSERT_EQ(MessageList.size(), 1u);
    EXPECT_EQ(MessageList.front().txt, "Can't set to fullscreen in this resolution.");
}

TEST_F(GraphicsMode, FontsAreSizedByWindowWidth)
{
    struct Case {
        int w, h;
        int slot1, slot2, table8, slot10;
    };
    // Smaller windows get larger font sizes, e.g. 512 wide gives 36 against 28 at 800, while
    // FontSerif112 stays 112 at every width; FontTable[28] gets the same size as FontTable[8], and
    // FontTable[9] stays empty.
    for (Case c :
         {Case{800, 600, 28, 22, 115, 112}, Case{1024, 768, 24, 16, 96, 112}, Case{512, 384, 36, 32, 144, 112}}) {
        Start({{c.w, c.h, 32, 60}});
        Settings[ModeWidth] = c.w;
        Settings[ModeHeight] = c.h;
        ApplyGraphics();
        ASSERT_TRUE(FontSlots[FontReadout]) << c.w;
        EXPECT_EQ(FontSlots[FontReadout]->pixelSize, c.slot1) << c.w;
        EXPECT_EQ(FontSlots[FontPanelText]->pixelSize, c.slot2) << c.w;
        EXPECT_EQ(FontTable[8]->pixelSize, c.table8) << c.w;
        EXPECT_EQ(FontSlots[FontSerif112]->pixelSize, c.slot10) << c.w;
        EXPECT_FALSE(FontTable[9]);
        EXPECT_EQ(FontTable[28]->pixelSize, c.table8) << c.w;
        CloseLog();
        CloseGraphics();
        // Start changes into Files/271 by a relative path, so the next iteration must begin from
        // the fixture folder again or that path would not resolve.
        std::filesystem::current_path(folder);
    }
}

TEST_F(GraphicsMode, LoadsOnlyTheSoundEffectsThatArePresent)
{
    namespace fs = std::filesystem;
    // Clearing every .wav first makes the two copied files the only sound effects present.
    for (const auto& entry : fs::directory_iterator("Files/271"))
        if (entry.path().extension() == ".wav") fs::remove(entry.path());
    fs::copy_file(fs::path(KNOTRUNNER_DATA_DIR) / "271/002.wav", "Files/271/002.wav");
    // The content of 004 is stored under the name 010, so the loaded ids follow the file names,
    // not their contents.
    fs::copy_file(fs::path(KNOTRUNNER_DATA_DIR) / "271/004.wav", "Files/271/010.wav");
    Start({{320, 240, 32, 60}});
    ApplyGraphics();
    std::string log = Log();
    EXPECT_NE(log.find("Loading Sound effects\r\n\tSFX(2)\r\n\tSFX(10)\r\nSounds loaded\r\n"), std::string::npos)
        << log;
    // Every other id, including 0, must stay empty, since its file is absent.
    for (int id = 0; id <= SfxCount; ++id)
        EXPECT_EQ(SfxTable[static_cast<size_t>(id)] != nullptr, id == 2 || id == 10) << id;
    EXPECT_TRUE(ChannelSlots[ChimeSlot]); // the chime's channel of the first frame
}

} // namespace
