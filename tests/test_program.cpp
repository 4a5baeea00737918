// The whole program in-process: start-up, its log, the loading screen, the
// title and the way out through the closing screen.
#include "program_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Program = ProgramTest;

std::vector<std::string> LogLines() { return SplitLines(ReadBytes("Files/Debug.txt")); }

TEST_F(Program, StartsQuitsAndLogsItsHeaderAndSetupLines)
{
    QuitOnTitle();
    RunToEnd();
    std::string header = "Orvenna's Pindrove Engine\r\n----------------------------\r\nWeek #271\r\n"
                         "----------------------------\r\n#271 : Lumbrix -  Knotrunner\r\n"
                         "----------------------------\r\n\r\nLoading\r\n";
    std::string log = ReadBytes("Files/Debug.txt");
    ASSERT_EQ(log.substr(0, header.size()), header);
    std::vector<std::string> lines = LogLines();
    const std::vector<std::string> setup = {"\tReading Setup File",
                                            "Setting Audio Driver",
                                            "\tAudio Output : FreeAudio silent",
                                            "Set Audio Driver",
                                            "",
                                            "\tRequested Resolution : 160x120",
                                            "\tSetup Loaded",
                                            "",
                                            "Grabbing Previous Scores",
                                            ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 8 + static_cast<long>(setup.size())), setup);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tResolution : 160x120,0"), lines.end());
    EXPECT_EQ(lines.back(), "Play again, soon!!");
    EXPECT_EQ(PathKind("Files/Setup.ini"), 1);
    EXPECT_EQ(PathKind("Files/271/crash.dat"), 0);

    // A second run replaces the log rather than adding to it.
    QuitOnTitle();
    RunToEnd();
    std::vector<std::string> again = LogLines();
    EXPECT_EQ(again.size(), lines.size());
    EXPECT_EQ(ReadBytes("Files/Debug.txt").substr(0, header.size()), header);
}

// Quitting while start-up still holds the crash marker (the engine test
// runs) is a clean end like any other: the marker goes, and the next start
// keeps the OpenGL back end instead of taking it for a crash.
TEST_F(Program, AQuitDuringTheEngineTestIsNotTakenForACrash)
{
    const std::string marker = (folder / "Files/271/crash.dat").string();
    struct Case {
        const char* what;
        std::function<void()> quit;
    };
    const std::vector<Case> cases = {
        {"the close button", [] { InjectCloseRequest(); }},
        {"Alt+F4",
         [] {
             InjectKey(KeyLeftAlt, true);
             InjectKey(KeyF4, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool quit = false;
        // Watches the clock for the marker, quits once, and ends the closing
        // page with a fresh key press every second after that.
        std::function<void(int32_t)> watch = [&](int32_t at) {
            ScheduleInput(at, [&, at] {
                if (PathKind(marker) != 1) return watch(at + 5);
                quit = true;
                c.quit();
                ScheduleInput(at + 100, [] {
                    InjectKey(KeyF4, false);
                    InjectKey(KeyLeftAlt, false);
                });
                for (int32_t t = at + 3000; t < at + 30000; t += 1000) Press(t, KeySpace, 200);
            });
        };
        watch(1000);
        RunToEnd();
        ClearScheduledInput();
        ASSERT_TRUE(quit);
        std::vector<std::string> lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Starting Engine Test"), lines.end());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Test Complete"), lines.end()) << "quit before the test ended";
        EXPECT_EQ(lines.back(), "Play again, soon!!");
        EXPECT_EQ(PathKind(marker), 0);

        QuitOnTitle();
        RunToEnd();
        lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\tUsing OpenGL Driver"), lines.end());
        EXPECT_NE(ReadBytes("Files/Setup.ini").find("GFX Engine = OpenGL\r\n"), std::string::npos);
    }
}

} // namespace
