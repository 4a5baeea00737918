// "Setup.ini": reading every key and its edge cases, the automatic audio
// driver choice, the file's exact bytes, atomic replacement and failures.
#include "test_support.h"

#include "core/globals.h"
#include "core/log.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

namespace {

// Each test runs in Files inside a fresh temporary folder, with default settings and bindings;
// saves are made from Files/271 and Setup.ini is then found in Files.
class Setup : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetSettingsDefaults();
        ResetBindingDefaults();
        // Two fixed driver names: index 1 is written as FreeAudio alsa, and both names are listed
        // as remarks in the saved file.
        AudioDriverNames = {"FreeAudio pulseaudio", "FreeAudio alsa"};
        std::filesystem::create_directories("Files/271");
        std::filesystem::current_path("Files");
        // Opened inside Files, which is where the log tests read Debug.txt.
        OpenLog("Debug.txt");
    }
    void TearDown() override
    {
        CloseLog();
        TempFolderTest::TearDown();
    }
    static void Apply(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines) ApplySetupLine(line);
    }
};

TEST_F(Setup, ReadsEachKeyWithItsEdgeCases)
{
    struct Case {
        std::vector<const char*> lines;
        int slot;
        int expected;
    };
    // Key names match without regard to case or surrounding spaces; a minus sign is dropped (-640
    // gives 640), $10 is read as hex 16, trailing text is ignored, an empty value gives 0 and the
    // later of two volume lines wins. ESS=0 still sets frame skip to 1. Section headers, remarks,
    // keyless lines and unknown keys leave the width at its default of 800.
    const std::vector<Case> cases = {
        {{"Fullscreen = False"}, Fullscreen, 0},
        {{"FULLSCREEN=on"}, Fullscreen, 1},
        {{"fullscreen = True", "Fullscreen = False"}, Fullscreen, 1}, // only switches on
        {{"GFXENGINE = dx7", "GFX Engine = OpenGL"}, GfxEngine, 2},
        {{"GFX Engine = DX9"}, GfxEngine, 1},
        {{"ESS=0"}, FrameSkip, 1},
        {{"Width=1024 remark"}, ModeWidth, 1024},
        {{"Width=-640"}, ModeWidth, 640},
        {{"Width="}, ModeWidth, 0},
        {{"  height = 768  "}, ModeHeight, 768},
        {{"Master = 80", "Master = 30"}, MasterVolume, 30},
        {{"Sound = -20"}, SoundVolume, 20},
        {{"Music = $10"}, MusicVolume, 16},
        {{"[Graphics]", "; Width=1", "=5", "Bogus = 3"}, ModeWidth, 800},
    };
    for (const Case& c : cases) {
        // Reset for every case, since Fullscreen only switches on and would otherwise carry over
        // from an earlier case.
        ResetSettingsDefaults();
        for (const char* line : c.lines) ApplySetupLine(line);
        EXPECT_EQ(Settings[static_cast<size_t>(c.slot)], c.expected) << c.lines.front();
    }
}

TEST_F(Setup, KeyLinesBindOnlySlotsZeroToNinetyNine)
{
    // Slots 100 and 250 are ignored, so slot 100 stays 0, and Key=-21,-300 drops both minus signs,
    // binding slot 21 to 300.
    Apply({"Key=13,86", "Key = 0 , 87", "Key=100,5", "Key=250,5", "Key=-21,-300"});
    EXPECT_EQ(KeyBinding[13], 86);
    EXPECT_EQ(KeyBinding[0], 87);
    EXPECT_EQ(KeyBinding[100], 0);
    EXPECT_EQ(KeyBinding[21], 300);
}

TEST_F(Setup, AudioDriverLineChoosesByExactName)
{
    // ApplySetupLine returns true for both AudioDriver lines, even the one whose name does not
    // match, and false for the Sound line.
    EXPECT_TRUE(ApplySetupLine("AudioDriver = FreeAudio alsa"));
    EXPECT_EQ(Settings[AudioDriver], 1);
    EXPECT_TRUE(ApplySetupLine("AUDIODRIVER = freeaudio pulseaudio")); // case matters: no match
    EXPECT_EQ(Settings[AudioDriver], 1);
    EXPECT_FALSE(ApplySetupLine("Sound = 3"));
}

TEST_F(Setup, AutomaticDriverChoice)
{
    struct Case {
        std::vector<std::string> names;
        int expected;
    };
    // Expected choices: a name starting with Direct wins, and of two such names the later one; a
    // lower-case freeaudio name is still found; Null, Other or an empty list give back the second
    // argument, 7.
    for (const Case& c : std::vector<Case>{{{"OpenAL Soft", "FreeAudio alsa", "DirectSound"}, 2},
                                           {{"OpenAL Soft", "FreeAudio alsa"}, 0},
                                           {{"FreeAudio alsa", "OpenAL Soft"}, 0},
                                           {{"Null", "freeaudio x"}, 1},
                                           {{"Direct A", "OpenAL", "Direct B"}, 2},
                                           {{"Null", "Other"}, 7},
                                           {{}, 7}})
        EXPECT_EQ(ChooseAudioDriver(c.names, 7), c.expected) << c.names.size();
}

TEST_F(Setup, WritesTheExactFileAndReadsItBack)
{
    Settings[Fullscreen] = 1;
    Settings[GfxEngine] = 2;
    Settings[ModeWidth] = 1280;
    Settings[ModeHeight] = 800;
    Settings[FrameSkip] = 1;
    Settings[MasterVolume] = 70;
    Settings[SoundVolume] = 0;
    Settings[MusicVolume] = 100;
    Settings[AudioDriver] = 1;
    KeyBinding[3] = 0;    // cleared: not written
    KeyBinding[20] = 384; // player 2 Up on joystick 2 button 4
    // The save leaves the current folder as it was, and Setup.ini is read back one folder up, in
    // Files.
    std::filesystem::current_path("271");
    SaveSetup();
    EXPECT_EQ(std::filesystem::current_path().filename(), "271");
    std::filesystem::current_path("..");
    // The lines end in CR LF and a blank line separates the sections. GfxEngine 2 is written as
    // DX7, the driver is written by name and followed by every name as a remark, and Key lines
    // appear only for nonzero bindings, in slot order.
    const std::string expected =
        "[Graphics]\r\nFullscreen = True\r\nGFX Engine = DX7\r\nWidth=1280\r\nHeight=800\r\n"
        "ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..\r\n\r\n"
        "[Audio]\r\nMaster = 70\r\nSound = 0\r\nMusic = 100\r\nAudioDriver = FreeAudio alsa\r\n"
        "; AudioDriver = FreeAudio pulseaudio\r\n; AudioDriver = FreeAudio alsa\r\n\r\n"
        "[Controls]\r\nKey=0,38\r\nKey=5,39\r\nKey=8,40\r\nKey=10,90\r\nKey=11,88\r\nKey=12,67\r\nKey=13,86\r\n"
        "Key=20,384\r\n";
    EXPECT_EQ(ReadBytes("Setup.ini"), expected);
    // PathKind 0: nothing remains at the temporary name.
    EXPECT_EQ(PathKind("Setup.ini.new"), 0);

    // Reading it back over fresh defaults restores every kept value; the
    // cleared binding comes back as its default, as it was not written.
    auto saved = Settings;
    auto bindings = KeyBinding;
    ResetSettingsDefaults();
    ResetBindingDefaults();
    LoadSetup();
    for (int slot : {Fullscreen, GfxEngine, ModeWidth, ModeHeight, FrameSkip, MasterVolume, SoundVolume, MusicVolume})
        EXPECT_EQ(Settings[static_cast<size_t>(slot)], saved[static_cast<size_t>(slot)]) << slot;
    EXPECT_EQ(KeyBinding[20], 384);
    EXPECT_EQ(KeyBinding[3], 37);
    // The copy is given the default 37 for slot 3, so that the whole table can be compared at
    // once.
    bindings[3] = 37;
    EXPECT_EQ(KeyBinding, bindings);
}

TEST_F(Setup, LoadLogsItsLinesAndPicksTheDriver)
{
    // With no Height line, the logged resolution takes the default height, 600; the x after 1024
    // is ignored.
    WriteBytes("Setup.ini", "[Graphics]\r\nFullscreen = on\r\nGFX Engine = DX9\r\nESS=0\r\nWidth=1024 x\r\n");
    LoadSetup();
    CloseLog();
    std::string log = ReadBytes("Debug.txt");
    EXPECT_EQ(log, "\tReading Setup File\r\n\tSetting to Fullscreen\r\n\tDirectX 9 Mode\r\n"
                   "\tAssuming Emergency Slow System values.\r\nSetting Audio Driver\r\n"
                   "\tAudio Output : FreeAudio silent\r\nSet Audio Driver\r\n\r\n"
                   "\tRequested Resolution : 1024x600\r\n\tSetup Loaded\r\n\r\n");
    EXPECT_EQ(Settings[AudioDriver], 0); // the first "Free" output of the platform's list
}

TEST_F(Setup, UnreadableOrUnwritableFilesAreLoggedAndSurvived)
{
    // A folder at Setup.ini makes both load and save fail: the defaults stay, the folder stays, no
    // temporary file is left, and each failure is logged.
    std::filesystem::create_directory("Setup.ini"); // a folder where the file should be
    LoadSetup();
    EXPECT_EQ(Settings[ModeWidth], 800);
    std::filesystem::current_path("271");
    SaveSetup();
    EXPECT_EQ(std::filesystem::current_path().filename(), "271");
    std::filesystem::current_path("..");
    EXPECT_EQ(PathKind("Setup.ini"), 2);
    EXPECT_EQ(PathKind("Setup.ini.new"), 0);
    CloseLog();
    std::string log = ReadBytes("Debug.txt");
    EXPECT_NE(log.find("Could not read Setup.ini, keeping the default settings.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Could not write Setup.ini, the settings were not saved.\r\n"), std::string::npos);
}

// Something unremovable at the temporary name (a folder) does not cost the
// save: it lands through a temporary file of a unique name.
TEST_F(Setup, AFolderAtTheTemporaryNameStillLetsTheSaveLand)
{
    WriteBytes("Setup.ini", "Width=1024\r\n");
    std::filesystem::create_directory("Setup.ini.new"); // the usual new file cannot be created
    std::filesystem::current_path("271");
    SaveSetup();
    std::filesystem::current_path("..");
    std::string lines;
    for (const std::string& line : SetupFileLines()) lines += line + "\r\n";
    // The saved bytes are the lines of SetupFileLines joined with CR LF, and the folder at the
    // temporary name is left in place.
    EXPECT_EQ(ReadBytes("Setup.ini"), lines);
    EXPECT_EQ(PathKind("Setup.ini.new"), 2);
}

} // namespace
