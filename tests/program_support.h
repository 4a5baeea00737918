// Running the whole program in-process on the headless platform: a fresh data
// folder in a temporary folder (the built pictures, sounds and fonts), a
// small virtual display so the software renderer stays quick, scripted input
// on the virtual clock, and EndProgram coming back as ProgramEnded.
#pragma once

#include "test_support.h"

#include "game/program.h"

#include <filesystem>
#include <functional>

class ProgramTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ClearScheduledInput();
        namespace fs = std::filesystem;
        fs::path data = KNOTRUNNER_DATA_DIR;
        // Copies, not links: the program steps up with "../" from "Common/".
        fs::create_directories("Files/271");
        fs::copy(data / "Common", "Files/Common");
        for (const auto& entry : fs::directory_iterator(data / "271"))
            if (entry.path().extension() == ".png" || entry.path().extension() == ".wav")
                fs::copy_file(entry.path(), fs::path("Files/271") / entry.path().filename());
        options = HeadlessOptions();
        options.startFolder = folder.string();
        options.displayModes = {
            {160, 120, 32, 60}, {320, 240, 32, 60}, {320, 240, 16, 60}, {640, 480, 32, 60}, {800, 600, 32, 60}};
        WriteBytes("Files/Setup.ini", "Width=160\r\nHeight=120\r\n");
    }

    // Runs the program from start-up until it ends through EndProgram.
    void RunToEnd()
    {
        EXPECT_THROW(RunProgram(options), ProgramEnded);
        std::filesystem::current_path(folder);
    }

    // Presses and releases a key at a moment of the virtual clock.
    static void Press(int32_t at, int key, int holdMillis = 50)
    {
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + holdMillis, [key] { InjectKey(key, false); });
    }

    // Leaves the title with Escape at `at` and ends the closing page 3 s later.
    static void QuitAt(int32_t at)
    {
        Press(at, KeyEscape);
        Press(at + 3000, KeySpace);
    }

    PlatformOptions options;
};
