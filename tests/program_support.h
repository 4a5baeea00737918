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
        // A machine where a sprite costs 5 us: the start-up engine test ends
        // near 3000 sprites, as on a modest desktop, instead of drawing its
        // whole 20,000-sprite ladder on every start. A test that needs another
        // speed sets its own.
        options.virtualMicrosPerQuad = 5;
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

    // Leaves through the closing page as soon as the title takes input: the
    // log is looked at every 100 ms of the virtual clock until it is this
    // run's (not the one an earlier run left) and says "Title Ready".
    // `onTitle`, if given, runs first and gets a second.
    void QuitOnTitle(std::function<void(int32_t)> onTitle = nullptr)
    {
        namespace fs = std::filesystem;
        const fs::path base = options.userFolder.empty() ? options.startFolder : options.userFolder;
        const std::string log = (base / "Files/Debug.txt").string();
        const std::string earlier = ReadBytes(log);
        titleWatch = [this, log, earlier, onTitle](int32_t at) {
            ScheduleInput(at, [this, log, earlier, onTitle, at] {
                const std::string now = ReadBytes(log);
                const bool ready = now != earlier && now.find("\r\nTitle Ready\r\n") != std::string::npos;
                if (!ready && at < 60000) return titleWatch(at + 100);
                if (!ready) ADD_FAILURE() << "the title never took input; quitting anyway";
                if (onTitle) onTitle(at);
                QuitAt(onTitle ? at + 1000 : at);
            });
        };
        titleWatch(1000);
    }

    PlatformOptions options;
    std::function<void(int32_t)> titleWatch;
};
