// The outputs and input devices a player really has: the audio driver list
// with OpenAL in it (chosen automatically, named by "Setup.ini", gone, kept
// across a restart), an output lost while playing, the six modifier keys on a
// binding button, and joysticks plugged in and pulled out while the program
// runs. Audio runs on SDL's "disk" writer and OpenAL Soft's "null" device, so
// no sound card is needed.
#include "program_support.h"

#include "audio/sfx.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/title.h"
#include "game/game.h"
#include "game/program.h"
#include "scores/records.h"
#include "scores/scorefile.h"
#include "settings/controls.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool IsOpenAL(const std::string& name) { return name.rfind("OpenAL ", 0) == 0; }
bool IsFree(const std::string& name) { return name.rfind("FreeAudio ", 0) == 0; }

int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

// The platform started afresh with real audio outputs: SDL's file writer and
// OpenAL Soft on the back end given (read once per process by OpenAL Soft).
class Outputs : public TempFolderTest {
protected:
    void Start(const char* openALDrivers)
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder / "sdl.raw").c_str(), 1);
        setenv("ALSOFT_DRIVERS", openALDrivers, 1);
        ShutdownPlatform();
        options = HeadlessOptions();
        options.audioDevice = true;
        options.startFolder = folder.string();
        InitPlatform(options);
        ResetSettingsDefaults();
        ResetBindingDefaults();
        std::filesystem::create_directories("Files/271");
        ChangeFolder("Files");
        OpenLog("Debug.txt");
    }
    void TearDown() override
    {
        CloseLog();
        ShutdownPlatform();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("ALSOFT_DRIVERS");
        TempFolderTest::TearDown();
    }
    // LoadSetup over a "Setup.ini" of these lines (none: no file at all).
    static void LoadWith(const std::string& lines)
    {
        if (!lines.empty()) WriteBytes("Setup.ini", lines);
        else std::filesystem::remove("Setup.ini");
        ResetSettingsDefaults();
        LoadSetup();
    }
    PlatformOptions options;
};

TEST_F(Outputs, OpenALIsListedChosenByNameAndAGoneDeviceFallsToTheFirst)
{
    Start("null");
    const std::vector<std::string> names = ListAudioDrivers();
    ASSERT_FALSE(names.empty());
    ASSERT_TRUE(IsFree(names.front()));
    EXPECT_NE(IndexOf(names, "FreeAudio disk"), -1);
    // Every FreeAudio name first, then OpenAL's default and its devices.
    const auto firstAL = std::find_if(names.begin(), names.end(), IsOpenAL);
    ASSERT_NE(firstAL, names.end());
    EXPECT_EQ(*firstAL, "OpenAL Default");
    EXPECT_TRUE(std::all_of(names.begin(), firstAL, IsFree));
    EXPECT_TRUE(std::all_of(firstAL, names.end(), IsOpenAL));
    EXPECT_NE(IndexOf(names, "OpenAL No Output"), -1);

    struct Case {
        std::string file;      // "Setup.ini" lines
        std::string chosen;    // AudioDriverNames[AudioDriver] afterwards
        std::string playing;   // SelectedAudioDriver() afterwards
        std::string savedLine; // the driver line SaveSetup writes
    };
    const std::string first = names.front();
    const std::vector<Case> cases = {
        {"", first, first, "AudioDriver = " + first},
        {"AudioDriver = OpenAL No Output\r\n", "OpenAL No Output", "OpenAL No Output",
         "AudioDriver = OpenAL No Output"},
        {"AudioDriver = OpenAL Default\r\n", "OpenAL Default", "OpenAL Default", "AudioDriver = OpenAL Default"},
        {"AudioDriver = OpenAL Headset Unplugged\r\n", first, first, "AudioDriver = " + first},
        {"AudioDriver = openal default\r\n", first, first, "AudioDriver = " + first}, // case matters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadWith(c.file);
        EXPECT_EQ(AudioDriverNames, names);
        EXPECT_EQ(AudioDriverNames[static_cast<size_t>(Settings[AudioDriver])], c.chosen);
        EXPECT_EQ(SelectedAudioDriver(), c.playing);
        // The log's last word on the output is the one playing.
        const std::vector<std::string> logged = SplitLines(ReadBytes("Debug.txt"));
        const auto said = std::find_if(logged.rbegin(), logged.rend(),
                                       [](const std::string& line) { return line.rfind("\tAudio Output : ", 0) == 0; });
        ASSERT_NE(said, logged.rend());
        EXPECT_EQ(*said, "\tAudio Output : " + c.playing);
        ASSERT_TRUE(ChangeFolder("271"));
        SaveSetup();
        ASSERT_TRUE(ChangeFolder(".."));
        const std::vector<std::string> lines = SplitLines(ReadBytes("Setup.ini"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.savedLine), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "; AudioDriver = OpenAL Default"), lines.end());
    }
    EXPECT_TRUE(EnableOpenAL());
}

// No OpenAL back end can open: the names are still listed, but a file naming
// one selects nothing and the platform's own default keeps playing.
TEST_F(Outputs, OpenALThatCannotOpenLeavesThePlatformDefault)
{
    Start("no-such-backend");
    const std::vector<std::string> names = ListAudioDrivers();
    EXPECT_EQ(IndexOf(names, "OpenAL Default"), static_cast<int>(names.size()) - 1);
    const std::string before = SelectedAudioDriver();
    EXPECT_TRUE(IsFree(before));
    LoadWith("AudioDriver = OpenAL Default\r\n");
    EXPECT_EQ(AudioDriverNames[static_cast<size_t>(Settings[AudioDriver])], "OpenAL Default");
    EXPECT_FALSE(EnableOpenAL());
    EXPECT_EQ(SelectedAudioDriver(), before);
}

// The output vanishes (a headset pulled out) while a sound plays: the game's
// sounds go on through another output, and nothing hangs.
TEST_F(Outputs, ALostOutputLeavesTheGamePlayingOnAnother)
{
    Start("null");
    std::string path = std::string(KNOTRUNNER_DATA_DIR) + "/271/006.wav";
    struct Case {
        std::string lost;
        std::string after; // OpenAL's default, else SDL's first output's (new) default device
    };
    const std::string first = ListAudioDrivers().front();
    const std::vector<Case> cases = {
        {"OpenAL No Output", "OpenAL Default"}, {"OpenAL Default", first}, {"FreeAudio disk", "FreeAudio disk"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lost);
        ASSERT_TRUE(SelectAudioDriver(c.lost));
        TSound sound = LoadSound(path, 1); // looping: it would sound for ever
        ASSERT_NE(sound, nullptr);
        TChannel channel = AllocChannel();
        CueSound(sound, channel);
        SetChannelPaused(channel, false);
        EXPECT_TRUE(ChannelPlaying(channel));
        InjectAudioDeviceLoss();
        EXPECT_EQ(SelectedAudioDriver(), c.after);
        EXPECT_FALSE(ChannelPlaying(channel)); // cut off with its output
        CueSound(sound, channel);              // and the next sound plays
        SetChannelPaused(channel, false);
        EXPECT_TRUE(ChannelPlaying(channel));
        StopChannel(channel);
    }
}

// The program run twice: the OpenAL driver named in "Setup.ini" is selected,
// written back on closing, and selected again by the next start.
class OutputsProgram : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder / "sdl.raw").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        ShutdownPlatform();
        options.audioDevice = true;
    }
    void TearDown() override
    {
        ShutdownPlatform();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("ALSOFT_DRIVERS");
        ProgramTest::TearDown();
    }
};

TEST_F(OutputsProgram, AnOpenALDriverIsKeptAcrossARestart)
{
    WriteBytes("Files/Setup.ini", "Width=160\r\nHeight=120\r\nAudioDriver = OpenAL No Output\r\n");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QuitOnTitle();
        RunToEnd();
        EXPECT_EQ(SelectedAudioDriver(), "OpenAL No Output");
        EXPECT_NE(IndexOf(AudioDriverNames, "OpenAL No Output"), -1);
        const std::vector<std::string> lines = SplitLines(ReadBytes("Files/Setup.ini"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "AudioDriver = OpenAL No Output"), lines.end());
    }
}

// The output is lost twice while the program runs (title and game alike):
// it carries on, on OpenAL's default and then on SDL's output, to the closing
// screen; the player's choice in "Setup.ini" is left as it was.
TEST_F(OutputsProgram, LostOutputsNeverStopTheProgram)
{
    WriteBytes("Files/Setup.ini", "Width=160\r\nHeight=120\r\nAudioDriver = OpenAL No Output\r\n");
    ScheduleInput(9000, [] { InjectAudioDeviceLoss(); });
    Press(10000, KeyZ);  // a game starts
    Press(10500, KeyUp); // up into the wall
    ScheduleInput(10700, [] { InjectAudioDeviceLoss(); });
    Press(16000, KeyEnter); // the offered name
    QuitAt(20000);
    RunToEnd();
    const std::vector<std::string> names = ListAudioDrivers();
    EXPECT_EQ(SelectedAudioDriver(), names.front());
    const std::vector<std::string> lines = SplitLines(ReadBytes("Files/Setup.ini"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AudioDriver = OpenAL No Output"), lines.end());
    EXPECT_EQ(LocalScores.size(), 1u);
}

// ---------------------------------------------------------------------------
// Modifier keys on a binding button

class Modifiers : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        WireUpcalls();
        ResetSettingsDefaults();
        ResetBindingDefaults();
        AudioDriverNames = ListAudioDrivers();
        std::filesystem::create_directories("Files/271");
        ChangeFolder("Files/271");
    }
};

TEST_F(Modifiers, EachSideIsCapturedNamedSavedAndPrompted)
{
    struct Case {
        int key;          // held while the pointer rests on player 1's Button1
        const char* name; // shown on the button and in the title's prompt
    };
    const std::vector<Case> cases = {{160, "LShift"},   {161, "RShift"}, {162, "LControl"},
                                     {163, "RControl"}, {164, "LAlt"},   {165, "RAlt"}};
    PanelOffset = PanelRestOffset;
    CursorX = 110;
    CursorY = 110;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        KeyBinding[ActionButton1] = 90;
        InjectKey(c.key, true);
        EXPECT_EQ(CaptureInput(), c.key); // not the generic 16, 17 or 18
        BindingButton(ActionButton1, 100, 100);
        EXPECT_EQ(KeyBinding[ActionButton1], c.key);
        EXPECT_TRUE(ControlHeld(ActionButton1, 1));
        InjectKey(c.key, false);
        EXPECT_FALSE(ControlHeld(ActionButton1, 1));
        EXPECT_EQ(InputName(c.key), c.name);
        SaveSetup();
        const std::vector<std::string> lines = SplitLines(ReadBytes("../Setup.ini"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Key=10," + std::to_string(c.key)), lines.end());
        EXPECT_EQ(StartPrompt(), std::string("Press Start (") + c.name + ") To Begin");
    }
    // Both sides held: the lower side code, never the generic one.
    InjectKey(KeyRightShift, true);
    InjectKey(KeyLeftShift, true);
    EXPECT_EQ(CaptureInput(), 160);
    InjectKey(KeyLeftShift, false);
    EXPECT_EQ(CaptureInput(), 161);
    InjectKey(KeyRightShift, false);
    PanelOffset = PanelHiddenOffset;
}

TEST_F(Modifiers, JoystickCodesAreNamedByTheirInputWhateverTheirNumber)
{
    struct Case {
        int code;
        const char* name;
    };
    for (Case c : {Case{300, "Y-"}, Case{501, "Y+"}, Case{530, "0"}, Case{548, "18"}, Case{573, "Left"},
                   Case{620, "Up"}, Case{675, "Right"}, Case{678, "Down"}, Case{1011, "R+"}, Case{449, "19"}}) {
        EXPECT_EQ(InputName(c.code), c.name) << c.code;
    }
    EXPECT_FALSE(InputHeld(530)); // beyond joystick 4: named, but never held
}

// ---------------------------------------------------------------------------
// Joysticks plugged in and pulled out while the program runs

class HotPlug : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        CloseGraphics();
        ASSERT_TRUE(OpenGraphics(160, 120, 0, 60, 0));
        SetVirtualResolution(1280, 960);
        WindowWidth = 160;
        WindowHeight = 120;
        ScreenWidth = 1280;
        ScreenHeight = 960;
        ClearScheduledInput();
        WireUpcalls();
        ResetRunState();
        ResetSettingsDefaults();
        ResetBindingDefaults();
        SetupJoysticks();
        if (JoystickCount() != 0) GTEST_SKIP() << "a joystick is plugged in";
    }
};

TEST_F(HotPlug, PadsComeAndGoKeepingTheirSlotsAndBindings)
{
    EXPECT_EQ(JoysticksFound, 0);
    // Plugged in after start-up: the next held test sees it in slot 1.
    const int port = AttachVirtualJoystick("Pad One", 6, 12, 1);
    ASSERT_EQ(port, 0);
    EXPECT_FALSE(InputHeld(330));
    EXPECT_EQ(JoysticksFound, 1);
    EXPECT_EQ(JoystickLabel[1], "Pad One");
    EXPECT_EQ(JoystickActive[1], 1);

    // Bound on the binding button by holding its button 3.
    PanelOffset = PanelRestOffset;
    CursorX = 110;
    CursorY = 110;
    InjectJoystickButton(port, 3, true);
    BindingButton(ActionButton2, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton2], 333);
    EXPECT_TRUE(ControlHeld(ActionButton2, 1));

    // Pulled out while held: it reads released, keeps slot, name and binding,
    // and capturing goes on without it.
    DetachVirtualJoystick(port);
    EXPECT_FALSE(JoystickConnected(port));
    EXPECT_FALSE(ControlHeld(ActionButton2, 1));
    EXPECT_EQ(CaptureInput(), 0);
    BindingButton(ActionButton2, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton2], 333);
    EXPECT_EQ(JoysticksFound, 1);
    EXPECT_EQ(JoystickLabel[1], "Pad One");

    // Another pad takes the next slot, not the reserved one.
    const int second = AttachVirtualJoystick("Pad Two", 2, 4, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(InputHeld(380));
    EXPECT_EQ(JoysticksFound, 2);

    // Back again: the same slot, and its binding works.
    EXPECT_EQ(AttachVirtualJoystick("Pad One", 6, 12, 1), port);
    EXPECT_TRUE(JoystickConnected(port));
    InjectJoystickButton(port, 3, true);
    EXPECT_TRUE(ControlHeld(ActionButton2, 1));
    InjectJoystickButton(port, 3, false);
    EXPECT_FALSE(ControlHeld(ActionButton2, 1));

    // Slots 3 and 4 fill up; a fifth pad is ignored.
    EXPECT_EQ(AttachVirtualJoystick("Pad Three", 2, 4, 0), 2);
    EXPECT_EQ(AttachVirtualJoystick("Pad Four", 2, 4, 0), 3);
    const int fifth = AttachVirtualJoystick("Pad Five", 2, 4, 0);
    EXPECT_EQ(CaptureInput(), 0);
    EXPECT_EQ(JoysticksFound, MaxJoysticks);
    if (fifth >= 0) {
        InjectJoystickButton(fifth, 0, true);
        EXPECT_EQ(CaptureInput(), 0);
        InjectJoystickButton(fifth, 0, false);
    }
    PanelOffset = PanelHiddenOffset;
    for (int p = 0; p < JoystickCount(); ++p) DetachVirtualJoystick(p);
}

// The pad steering the snake is pulled out mid-game: the snake runs on into
// the wall, the game ends as usual and its record is stored.
TEST_F(HotPlug, APadPulledOutMidGameLeavesTheGameRunning)
{
    std::filesystem::create_directories("Files/271");
    ChangeFolder("Files/271");
    StartScores();
    const int port = AttachVirtualJoystick("Steering Pad", 6, 12, 1);
    ASSERT_EQ(port, 0);
    KeyBinding[ActionUp] = 250 + 50 * (port + 1) + 30; // its button 0 steers up
    GameMode = 0;
    InGame = GameRunning;
    LastFrameMillis = TickMillis();
    const int32_t t = TickMillis();
    ScheduleInput(t + 300, [port] { InjectJoystickButton(port, 0, true); });
    ScheduleInput(t + 500, [port] { DetachVirtualJoystick(port); });
    ScheduleInput(t + 9000, [] { InjectKey(KeyEnter, true); });
    ScheduleInput(t + 9050, [] { InjectKey(KeyEnter, false); });
    PlayerName = "Pad";
    RunGame();
    EXPECT_EQ(InGame, OutsideGame);
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Quit, 0);
    EXPECT_EQ(JoysticksFound, 1);
    EXPECT_FALSE(JoystickConnected(port));
}

} // namespace
