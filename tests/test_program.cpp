// The whole program in-process: start-up, its log, the loading screen, the
// title and the way out through the closing screen.
#include "program_support.h"

#include <gtest/gtest.h>

namespace {

using Program = ProgramTest;

std::vector<std::string> LogLines() { return SplitLines(ReadBytes("Files/Debug.txt")); }

TEST_F(Program, StartsQuitsAndLogsItsHeaderAndSetupLines)
{
    QuitAt(20000);
    RunToEnd();
    std::string header = "Orvenna's Pindrove Engine\r\n----------------------------\r\nWeek #271\r\n"
                         "----------------------------\r\n#271 : Lumbrix -  Knotrunner\r\n"
                         "----------------------------\r\n\r\nLoading\r\n";
    std::string log = ReadBytes("Files/Debug.txt");
    ASSERT_EQ(log.substr(0, header.size()), header);
    std::vector<std::string> lines = LogLines();
    const std::vector<std::string> setup = {"\tReading Setup File", "Setting Audio Driver", "Set Audio Driver", "",
                                            "\tRequested Resolution : 160x120", "\tSetup Loaded", "",
                                            "Grabbing Previous Scores", ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 8 + static_cast<long>(setup.size())), setup);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tResolution : 160x120,0"), lines.end());
    EXPECT_EQ(lines.back(), "Play again, soon!!");
    EXPECT_EQ(PathKind("Files/Setup.ini"), 1);
    EXPECT_EQ(PathKind("Files/271/crash.dat"), 0);

    // A second run replaces the log rather than adding to it.
    QuitAt(20000);
    RunToEnd();
    std::vector<std::string> again = LogLines();
    EXPECT_EQ(again.size(), lines.size());
    EXPECT_EQ(ReadBytes("Files/Debug.txt").substr(0, header.size()), header);
}

} // namespace
