// The snake game: generated levels, and games driven frame by frame on the
// headless platform with injected keys.
#include "framework_support.h"
#include "test_support.h"

#include "audio/sfx.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/title.h"
#include "game/effects.h"
#include "game/game.h"
#include "game/program.h"
#include "scores/records.h"
#include "scores/scorefile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace {

std::map<int, int> CountCells()
{
    std::map<int, int> counts;
    for (int kind : Board) ++counts[kind];
    return counts;
}

TEST(Levels, LevelOneHasTwentyDotsOneBombAndBlocksByMode)
{
    for (auto [mode, blocks] : {std::pair{0, 25}, {1, 35}, {2, 45}}) {
        EXPECT_EQ(GenerateLevel(mode, 1), 20);
        auto counts = CountCells();
        EXPECT_EQ(counts[Dot], 20) << mode;
        EXPECT_EQ(counts[Bomb], 1) << mode;
        EXPECT_EQ(counts[Block], blocks) << mode;
        EXPECT_EQ(counts[Trail], 1) << mode;
        EXPECT_EQ(Cell(StartX, StartY), Trail);
    }
}

TEST(Levels, SameModeAndLevelAlwaysGiveTheSameBoard)
{
    GenerateLevel(1, 7);
    auto first = Board;
    SeedRandom(12345); // whatever came before does not matter
    RandomInt(0, 9);
    GenerateLevel(1, 7);
    EXPECT_EQ(Board, first);
    GenerateLevel(2, 7);
    EXPECT_NE(Board, first);
}

TEST(Levels, BlockCountReachesItsCapByMode)
{
    for (auto [mode, capLevel] : {std::pair{0, 11}, {1, 10}, {2, 9}}) {
        GenerateLevel(mode, capLevel - 1);
        EXPECT_LT(CountCells()[Block], MaxBlocks) << mode;
        GenerateLevel(mode, capLevel);
        EXPECT_EQ(CountCells()[Block], MaxBlocks) << mode;
    }
}

TEST(Levels, BlocksNormallyTouchNothingAlongAnEdge)
{
    for (int level : {1, 3, 6}) {
        GenerateLevel(0, level);
        for (int x = 1; x <= 30; ++x)
            for (int y = 1; y <= 24; ++y) {
                if (Cell(x, y) != Block) continue;
                for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}})
                    EXPECT_NE(Cell(nx, ny), Block) << "level " << level << " at " << x << "," << y;
            }
    }
}

// The placement rules alone never finish once items do not fit (from the
// early nineties on); generation must still end, quickly, with what fits.
TEST(Levels, VeryHighLevelsStillGenerateInBoundedTime)
{
    for (auto [mode, level] : {std::pair{0, 95}, {1, 95}, {2, 92}, {0, 146}, {2, 1000}}) {
        auto start = std::chrono::steady_clock::now();
        int dots = GenerateLevel(mode, level);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << mode << "/" << level;
        auto counts = CountCells();
        EXPECT_EQ(counts[Dot], dots);
        EXPECT_GT(dots, 0);
        EXPECT_EQ(Cell(StartX, StartY), Trail);
        EXPECT_LE(counts[Dot] + counts[Bomb] + counts[Block], 30 * 24 - 1);
    }
}

class Game : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        // A small window keeps the software renderer quick.
        CloseGraphics();
        ASSERT_TRUE(OpenGraphics(160, 120, 0, 60, 0));
        SetVirtualResolution(1280, 960);
        WindowWidth = 160;
        WindowHeight = 120;
        WireUpcalls();
        ResetRunState();
        InGame = GameRunning;
        LoadEffects();
        LastFrameMillis = TickMillis();
    }
    // The game's sounds, each a distinct file, so a test can tell them apart.
    static void LoadEffects()
    {
        for (int id : {2, 3, 4, 5, 6}) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/271/%03d.wav", KNOTRUNNER_DATA_DIR, id);
            SfxTable[static_cast<size_t>(id)] = LoadSound(name, 0);
        }
    }
    // Sound effect ids started since `cursorBefore`, in order.
    static std::vector<int> SoundsSince(int cursorBefore)
    {
        std::vector<int> ids;
        for (int slot = cursorBefore + 1; slot <= SfxCursor; ++slot)
            for (int id = 1; id <= SfxCount; ++id)
                if (SfxTable[static_cast<size_t>(id)] &&
                    ChannelSound(ChannelSlots[static_cast<size_t>(slot)]) == SfxTable[static_cast<size_t>(id)])
                    ids.push_back(id);
        return ids;
    }
    // A started game on an empty board, the head at (x, y), already playing.
    GameState PlayingAt(int x, int y)
    {
        GameState g = StartGame();
        GameFrame(g); // generates level 1
        Board.fill(Empty);
        Cell(x, y) = Trail;
        g.hx = x, g.hy = y;
        g.phase = Playing;
        g.dotCount = g.dotsLeft = 1;
        Cell(0, 0) = Dot; // keeps the level from completing
        return g;
    }
    static void Frames(GameState& g, int n)
    {
        for (int i = 0; i < n && g.endReason == EndRunning; ++i) GameFrame(g);
    }
    // Steers with a held key until the next step has been taken.
    static void StepWith(GameState& g, int key)
    {
        InjectKey(key, true);
        int x = g.hx, y = g.hy;
        for (int i = 0; i < 40 && g.hx == x && g.hy == y && g.endReason == EndRunning; ++i) GameFrame(g);
        InjectKey(key, false);
    }
};

TEST_F(Game, NothingMovesUntilADirectionAndTheFirstStepIsTheNextFrame)
{
    GameState g = StartGame();
    Frames(g, 30);
    EXPECT_EQ(g.phase, Playing);
    EXPECT_EQ(g.hx, StartX);
    EXPECT_EQ(g.dx, 0);
    InjectKey(KeyRight, true);
    GameFrame(g); // read: queued, timer to 0
    EXPECT_EQ(g.hx, StartX);
    EXPECT_EQ(g.qx, 1);
    GameFrame(g); // the step
    EXPECT_EQ(g.hx, StartX + 1);
    EXPECT_EQ(g.stepTimer, g.stepPeriod);
    InjectKey(KeyRight, false);
}

TEST_F(Game, AReversalIsIgnoredAndUpWithRightStartsToTheRight)
{
    GameState g = StartGame();
    Frames(g, 2);
    InjectKey(KeyUp, true);
    InjectKey(KeyRight, true);
    Frames(g, 1); // both read in one frame: the later row, Right, wins
    InjectKey(KeyUp, false);
    InjectKey(KeyRight, false);
    Frames(g, 1);
    EXPECT_EQ(g.dx, 1);
    EXPECT_EQ(g.dy, 0);
    InjectKey(KeyLeft, true); // Left while moving right
    Frames(g, g.stepPeriod + 1);
    InjectKey(KeyLeft, false);
    EXPECT_EQ(g.dx, 1);
    EXPECT_EQ(g.hx, StartX + 2);
}

TEST_F(Game, EveryTwentiethStepLaysABonusThatScoresOnceAndThenCrashes)
{
    GameState g = PlayingAt(5, 5);
    // Right 10, down 1, left 9 = 20 steps: the bonus lies at (6, 6).
    int cursor = SfxCursor;
    for (int i = 0; i < 10; ++i) StepWith(g, 39);
    StepWith(g, 40);
    for (int i = 0; i < 9; ++i) StepWith(g, 37);
    EXPECT_EQ(Cell(6, 6), Bonus);
    EXPECT_EQ(SoundsSince(cursor).back(), 5);

    // Crossing a bonus scores 15 and leaves trail, so a second crossing crashes.
    GameState h = PlayingAt(5, 9);
    Cell(6, 9) = Bonus;
    h.dx = 1, h.stepTimer = 1;
    GameFrame(h);
    EXPECT_EQ(CurrentScore, 15);
    EXPECT_EQ(Cell(6, 9), Trail);
    EXPECT_EQ(h.endReason, EndRunning);
    h.hx = 6, h.hy = 8, h.dx = 0, h.dy = 1, h.stepTimer = 1;
    GameFrame(h);
    EXPECT_EQ(h.endReason, EndCrashed);
}

TEST_F(Game, BombClearsTrailInItsSquareClippedAndKeepsBonusCells)
{
    GameState g = PlayingAt(1, 2);
    for (int x = 0; x < BoardColumns; ++x)
        for (int y = 0; y < 8; ++y) Cell(x, y) = Trail;
    Cell(0, 0) = Dot;
    Cell(2, 2) = Bomb;
    Cell(3, 3) = Bonus;
    Cell(7, 7) = Trail;
    g.dx = 1, g.stepTimer = 1;
    GameFrame(g);
    EXPECT_EQ(g.hx, 2);
    EXPECT_EQ(CurrentScore, 5);
    for (int x = 0; x < BoardColumns; ++x)
        for (int y = 0; y < 8; ++y) {
            bool inSquare = x <= 6 && y <= 6;
            int expected = inSquare ? Empty : Trail;
            if (x == 0 && y == 0) expected = Dot;
            if (x == 3 && y == 3) expected = Bonus;
            if (x == 2 && y == 2) expected = Trail; // the head
            EXPECT_EQ(Cell(x, y), expected) << x << "," << y;
        }
}

TEST_F(Game, LeavingTheBoardEndsWithoutTheCrashSoundWhileTrailAndBlocksCrashWithIt)
{
    struct Case {
        int x, y, dx, dy, ahead;
        bool crashSound;
    };
    for (Case c : {Case{0, 5, -1, 0, -1, false}, Case{31, 5, 1, 0, -1, false}, Case{5, 0, 0, -1, -1, false},
                   Case{5, 25, 0, 1, -1, false}, Case{5, 5, 1, 0, Trail, true}, Case{5, 5, 1, 0, Block, true}}) {
        GameState g = PlayingAt(c.x, c.y);
        if (c.ahead >= 0) Cell(c.x + c.dx, c.y + c.dy) = c.ahead;
        g.dx = c.dx, g.dy = c.dy, g.stepTimer = 1;
        int cursor = SfxCursor;
        GameFrame(g);
        EXPECT_EQ(g.endReason, EndCrashed) << c.x << "," << c.y;
        std::vector<int> sounds = SoundsSince(cursor);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 4), c.crashSound ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(Game, ACrashOnTheTwentiethStepStillLaysTheBonus)
{
    GameState g = PlayingAt(5, 5);
    Cell(6, 5) = Block;
    g.dx = 1, g.stepTimer = 1, g.bonusCountdown = 1;
    GameFrame(g);
    EXPECT_EQ(g.endReason, EndCrashed);
    EXPECT_EQ(Cell(6, 5), Bonus);
}

TEST_F(Game, LevelOneDotsScoreTwoHundredAndTenThenTheBannerAndAWaitForRelease)
{
    GameState g = PlayingAt(0, 1);
    Board.fill(Empty);
    Cell(0, 1) = Trail;
    for (int x = 1; x <= 20; ++x) Cell(x, 1) = Dot;
    g.dotCount = g.dotsLeft = 20;
    InjectKey(KeyRight, true);
    for (int i = 0; i < 40 * g.stepPeriod && g.dotsLeft > 0; ++i) GameFrame(g);
    EXPECT_EQ(CurrentScore, 210);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.phase, LevelCompleteFrames - 1);
    int headX = g.hx;
    Frames(g, 69); // the rest of the 70 banner frames
    EXPECT_EQ(g.phase, Generate);
    EXPECT_EQ(g.hx, headX); // frozen meanwhile
    Frames(g, 10);          // level 2, direction still held
    EXPECT_EQ(g.phase, WaitRelease);
    EXPECT_EQ(g.dotsLeft, 24);
    EXPECT_EQ(g.hx, StartX);
    InjectKey(KeyRight, false);
    Frames(g, 1);
    EXPECT_EQ(g.phase, Playing);
    EXPECT_EQ(g.dx, 0);
}

} // namespace

namespace {

using WholeGame = Game;

// Quit from the pause menu: "Game Over", the name entry, and a record with
// Quit = 1 stored and saved.
TEST_F(WholeGame, QuitFromThePauseMenuRunsTheNameEntryAndStoresTheRecord)
{
    std::filesystem::create_directories("Files/271");
    ChangeFolder("Files/271");
    StartScores();
    int32_t t = TickMillis();
    auto press = [](int32_t at, int key) {
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + 50, [key] { InjectKey(key, false); });
    };
    press(t + 500, 27);  // pause
    press(t + 800, 38);  // Continue -> Quit
    press(t + 1000, 32); // choose
    for (char c : std::string("Ann")) ScheduleInput(t + 4000, [c] { InjectChar(c); });
    press(t + 4500, 8);  // Backspace: "An"
    press(t + 5000, 13); // Enter
    PlayerName = "";
    RunGame();
    EXPECT_EQ(InGame, OutsideGame);
    ASSERT_EQ(LocalScores.size(), 1u);
    EXPECT_EQ(LocalScores.front().Quit, 1);
    EXPECT_EQ(LocalScores.front().Name, "An");
    EXPECT_EQ(LocalScores.front().Score, 0);
    EXPECT_EQ(PathKind("nuscores.dat"), 1); // saved at once, not only when closing
    EXPECT_GE(TickMillis() - t, 5000);
}

} // namespace
