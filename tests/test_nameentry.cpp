// The name entry driven by keys on the headless platform, and the whole
// program keeping a typed name - and the game's replay - through a kill, a
// restart and a game left during its name entry.
#include "framework_support.h"
#include "program_support.h"

#include "core/title.h"
#include "core/upcalls.h"
#include "scores/nameentry.h"
#include "scores/records.h"
#include "scores/replayfile.h"
#include "scores/scorefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class NameEntry : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        Up = UpcallTable{};
    }
    void TearDown() override
    {
        ClearScheduledInput();
        InjectMouseButton(1, false);
        StartScores();
        HeadlessTest::TearDown();
    }
    static void Press(int32_t at, int key, int hold = 50)
    {
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + hold, [key] { InjectKey(key, false); });
    }
};

TEST_F(NameEntry, EscapeHeldOnOpeningWaitsAndBackspaceOnOneLetterLeavesNoName)
{
    PlayerName = "A";
    const int32_t t0 = TickMillis();
    InjectKey(KeyEscape, true);
    ScheduleInput(t0 + 200, [] { InjectKey(KeyEscape, false); });
    Press(t0 + 400, KeyBackspace);
    Press(t0 + 600, KeyBackspace); // an empty name stays empty
    Press(t0 + 800, KeyEnter, 300);
    EnterName();
    EXPECT_EQ(PlayerName, "");
    EXPECT_GE(TickMillis(), t0 + 1100) << "returns once Enter is released";

    RecordFinishedGame(FinishedGameRecord(7, 0, 0));
    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Name, "");
    EXPECT_EQ(LocalScores.front().Score, 7);
}

TEST_F(NameEntry, TypedCharactersFromCode32AreAddedAndAClickEnds)
{
    PlayerName = "Bo";
    const int32_t t0 = TickMillis();
    InjectMouseButton(1, true); // still held from the game
    ScheduleInput(t0 + 150, [] { InjectMouseButton(1, false); });
    for (int c : {int{'b'}, 7, int{' '}, 0xE9, int{'|'}}) ScheduleInput(t0 + 300, [c] { InjectChar(c); });
    Press(t0 + 500, KeyEscape, 100);
    EnterName();
    EXPECT_EQ(PlayerName, "Bob \xE9|");
    EXPECT_GE(TickMillis(), t0 + 600);
    RecordFinishedGame(FinishedGameRecord(1, 0, 0));
    EXPECT_EQ(LocalScores.front().Name, "Bob \xE9!");
}

// Characters typed faster than frames come all arrive, in order, before the
// Enter typed after them ends the entry; a character above code 255 arrives
// as "?", and the name stops growing at its longest.
TEST_F(NameEntry, EveryCharacterTypedBeforeEnterArrivesUpToTheLongestName)
{
    PlayerName = "Bo";
    const int32_t t0 = TickMillis();
    std::vector<int> typed = {'x', 0x263A};
    for (int i = 0; i < 40; ++i) typed.push_back('a' + i % 26);
    ScheduleInput(t0 + 300, [typed] {
        for (int c : typed) InjectChar(c);
        InjectKey(KeyEnter, true);
    });
    ScheduleInput(t0 + 350, [] { InjectKey(KeyEnter, false); });
    EnterName();
    std::string expected = "Box?";
    for (int i = 0; expected.size() < static_cast<size_t>(MaxNameLength); ++i)
        expected.push_back(static_cast<char>('a' + i % 26));
    EXPECT_EQ(PlayerName, expected);
}

// ---------------------------------------------------------------------------
// The whole program

struct Killed {};

class ScoresAcrossRuns : public ProgramTest {
protected:
    void TearDown() override
    {
        StartScores();
        ProgramTest::TearDown();
    }
    // The records in the data folder's score file, read as the program would.
    std::vector<std::string> NamesInFile()
    {
        ChangeFolder((folder / "Files/271").string());
        StartScores();
        LoadScores();
        ChangeFolder(folder.string());
        std::vector<std::string> names;
        for (const Scores& r : LocalScores) names.push_back(r.Name);
        return names;
    }
};

TEST_F(ScoresAcrossRuns, ATypedNameIsSavedAfterTheGameAndSurvivesAKillAndARestart)
{
    Press(20000, KeyZ);         // start
    Press(21000, KeyLeft, 100); // into the wall after 17 steps
    for (char c : std::string("Kim")) ScheduleInput(27000, [c] { InjectChar(c); });
    Press(28000, KeyEnter);
    ScheduleInput(32000, [] { throw Killed{}; }); // no closing screen
    EXPECT_THROW(RunProgram(options), Killed);
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{"PlayerKim"});

    ClearScheduledInput();
    QuitOnTitle();
    RunToEnd();
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Name, "PlayerKim");
    EXPECT_EQ(LocalScores.front().GameMode, 0);
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{"PlayerKim"});
}

// A game ended while its name is typed, by leaving at once (a signal, a lost
// display) or by closing the window: its record is saved under the name
// typed so far, and its replay with it.
TEST_F(ScoresAcrossRuns, AGameLeftDuringItsNameEntryKeepsItsReplay)
{
    struct Case {
        const char* what;
        bool closesWindow;
        const char* name; // the name offered is the one stored last
    };
    for (const Case& c : {Case{"leaving at once", false, "PlayerKi"}, Case{"closing the window", true, "PlayerKiKi"}}) {
        SCOPED_TRACE(c.what);
        ClearScheduledInput();
        Press(20000, KeyZ);
        Press(21000, KeyLeft, 100); // into the wall after 17 steps
        for (char ch : std::string("Ki")) ScheduleInput(27000, [ch] { InjectChar(ch); });
        if (c.closesWindow) {
            ScheduleInput(27500, [] { InjectCloseRequest(); });
            Press(30000, KeySpace); // the closing page's press
            RunToEnd();
        } else {
            ScheduleInput(27500, [] {
                LeaveSaving("termination signal", 0);
                throw Killed{}; // where the process would end
            });
            EXPECT_THROW(RunProgram(options), Killed);
            std::filesystem::current_path(folder);
        }
        ChangeFolder((folder / "Files/271").string());
        StartScores();
        LoadScores();
        ForgetReplayIndex();
        ASSERT_FALSE(LocalScores.empty());
        EXPECT_EQ(LocalScores.front().Name, c.name);
        EXPECT_NE(ReplayForRecord(LocalScores.front()), "");
        ChangeFolder(folder.string());
    }
}

} // namespace
