// The high-score panel drawn on the headless platform: the ranking, the
// pruning of a shown table, the history chart and its scrolling, the details
// of the record under the pointer, and the key that watches a replay.
#include "scores_support.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/title.h"
#include "scores/records.h"
#include "scores/scorefile.h"
#include "scores/scorepanel.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

class ScorePanel : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        SetAutoMidHandle(true);
        // LoadAnimImage returns null when the strip cannot be loaded, and the assertion then stops
        // the test before anything draws.
        IconsGlow = LoadAnimImage(std::string(KNOTRUNNER_DATA_DIR) + "/Common/icons.png", 16, 16, 0, 64,
                                  MaskedImage | FilteredImage);
        ASSERT_TRUE(IconsGlow);
        PointAt(0, 0);
        ClearFrame(1);
    }
    void TearDown() override
    {
        // Releases the button a test may have pressed so the press does not carry into the next
        // test. StartScores then resets the score state, as the load tests do before each fresh
        // load.
        InjectMouseButton(1, false);
        IconsGlow = nullptr;
        SetAutoMidHandle(false);
        StartScores();
        HeadlessTest::TearDown();
    }
    // Draws LocalScores as the table of the given mode at the fixture's panel position. Visible 0
    // draws a hidden table: it still ranks, but it prunes nothing and does not scroll the chart.
    // The return value is the table's best score, or 0 for an empty table.
    static int64_t Draw(int visible, int mode = 0)
    {
        return DrawScoreTable(LocalScores, PanelX, PanelW, mode, 0, 0, visible);
    }
    static void PointAt(int x, int y)
    {
        CursorX = x;
        CursorY = y;
    }
    // Pixel of the 800 x 600 window under a point of the 1280 x 960 surface.
    static std::array<int, 3> PixelAt(int x, int y)
    {
        // The factor 5/8 maps 1280 to 800 and 960 to 600. Integer division floors, so (1271, 951)
        // reads the window pixel (794, 594).
        TPixmap p = GrabPixmap(x * 5 / 8, y * 5 / 8, 1, 1);
        return {p.rgba[0], p.rgba[1], p.rgba[2]};
    }
    static std::string Names(const std::list<Scores>& list)
    {
        std::string names;
        for (const Scores& r : list) names += r.Name + ";";
        return names;
    }
    static constexpr int PanelW = 415;
    // 1280 - 420 = 860, which puts the panel's right edge 5 units short of the surface's right
    // edge.
    static constexpr int PanelX = 1280 - (PanelW + 5);
    // The chart's baseline row and the point that row offsets are measured from.
    static constexpr int Bottom = 950;
};

TEST_F(ScorePanel, RanksByScoreWithTheNewerOfEqualScoresFirst)
{
    // The mode-1 record scores 99 but is left out of the mode-0 ranking, so the best returned is
    // 30. "b" and "c" both score 30, and "b" ranks first because its timestamp 2 is newer than 1.
    // Ranking is 1-based and ends with a null entry.
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b"), Record(30, 1, "c"), Record(99, 0, "other table", 1)};
    EXPECT_EQ(Draw(0), 30);
    ASSERT_NE(Ranking[3], nullptr);
    EXPECT_EQ(Ranking[1]->Name + Ranking[2]->Name + Ranking[3]->Name, "bca");
    EXPECT_EQ(Ranking[4], nullptr);

    LocalScores.clear();
    // There are thirty records scoring 1 to 30. Ranking holds 25 of them, so slot 25 is 30 - 24 =
    // 6.
    for (int s = 1; s <= 30; ++s) LocalScores.push_back(Record(s, 100 - s, std::to_string(s)));
    EXPECT_EQ(Draw(0), 30);
    EXPECT_EQ(Ranking[1]->Score, 30);
    EXPECT_EQ(Ranking[25]->Score, 6);

    LocalScores.clear();
    EXPECT_EQ(Draw(1), 0) << "an empty table";
    EXPECT_EQ(Ranking[1], nullptr);
}

TEST_F(ScorePanel, AShownTableKeepsItsFiftyNewestAndItsTopTwentyFive)
{
    struct Case {
        bool newerHigher;
        int visible;
        size_t kept;
    };
    // With newer records scoring higher, the 50 newest already hold the top 25, so 10 records go.
    // With older records scoring higher, the top 25 are the oldest, i = 36 to 60. Together with
    // the 50 newest (i = 1 to 50) that covers all 60. A hidden table keeps everything.
    for (Case c : {Case{true, 1, 50}, Case{false, 1, 60}, Case{true, 0, 60}, Case{false, 0, 60}}) {
        LocalScores.clear();
        for (int i = 1; i <= 60; ++i) { // i-th newest
            LocalScores.push_back(Record(c.newerHigher ? 1000 - i : i, 1000 - i, std::to_string(i)));
            if (i % 10 == 0) LocalScores.push_back(Record(5, 1000 - i, "other", 2));
        }
        Draw(c.visible);
        std::list<Scores> other, table;
        for (const Scores& r : LocalScores) (r.GameMode == 2 ? other : table).push_back(r);
        EXPECT_EQ(table.size(), c.kept) << c.newerHigher << c.visible;
        EXPECT_EQ(other.size(), 6u) << "other tables are never pruned";
        // The list runs newest first, so its last entry is the kept-th newest.
        EXPECT_EQ(table.back().Name, std::to_string(c.kept));
    }
}

TEST_F(ScorePanel, ChartPointsRiseWithTheScoreFromTheBaselineToTheTop)
{
    // The rise is score * height / top, floored, so 99 * 150 / 100 = 148.5 gives 148. Extreme
    // quotients are held to plus or minus 1000000, and max over max is exactly the full height,
    // with no overflow.
    EXPECT_EQ(ChartRise(100, 100, 150), 150);
    EXPECT_EQ(ChartRise(0, 100, 150), 0);
    EXPECT_EQ(ChartRise(99, 100, 150), 148);
    EXPECT_EQ(ChartRise(-10, 1, 150), -1500);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::max(), 1, 150), 1000000);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::min(), 1, 255), -1000000);
    EXPECT_EQ(ChartRise(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 150), 150);

    // Newest on the right: a score of 0 on the baseline, yellow; the best
    // score 18 units to its left at the chart's top, green.
    LocalScores = {Record(0, 2, "zero"), Record(100, 1, "top")};
    Draw(1);
    // The x of the newest point's centre.
    int cx = ScreenWidth - 24;
    // Sampled just beside each point's centre, clear of the line joining them.
    std::array<int, 3> zero = PixelAt(cx + 2, Bottom - 1),
                       top = PixelAt(cx - ChartSpacing + 1, Bottom - ChartHeight - 1);
    EXPECT_GT(zero[0], 200);
    EXPECT_GT(zero[1], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(top[1], 200);
}

TEST_F(ScorePanel, HoveringTheChartEndsScrollsWithinItsLimits)
{
    LocalScores = {Record(1, 1, "a")};
    struct Case {
        int x, start, after;
    };
    const int left = ScreenWidth - (PanelW + 32) + 10, right = ScreenWidth - 20;
    // Each draw with the pointer at the left end raises ChartScroll by 8, up to 1000. The right
    // end lowers it by 8, down to 0. A pointer elsewhere leaves it as it is.
    for (Case c : {Case{left, 0, 8}, Case{left, 992, 1000}, Case{left, 1000, 1000}, Case{right, 1000, 992},
                   Case{right, 8, 0}, Case{right, 0, 0}, Case{PanelX + 200, 500, 500}}) {
        ChartScroll = c.start;
        PointAt(c.x, Bottom - 75);
        Draw(1);
        EXPECT_EQ(ChartScroll, c.after) << c.x << " from " << c.start;
    }
    ChartScroll = 40;
    PointAt(left, Bottom - 75);
    Draw(0);
    EXPECT_EQ(ChartScroll, 40) << "a hidden chart does not scroll";
}

TEST_F(ScorePanel, HoverShowsDetailsAndAClickKeepsThemSelected)
{
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b"), Record(20, 1, "c")};
    // Bottom - 579 is the first row's top, so adding one RowPitch and 5 puts the pointer inside
    // the second row.
    const int row2 = Bottom - 579 + RowPitch;
    PointAt(PanelX + 100, row2 + 5);
    Draw(1);
    // Ranking[2] is "c": b 30, c 20, a 10.
    EXPECT_EQ(HoverEntry, Ranking[2]);
    EXPECT_EQ(SelectedIndex, 0);
    InjectMouseButton(1, true);
    Draw(1);
    EXPECT_EQ(SelectedIndex, SelectedRowBase + 2);
    InjectMouseButton(1, false);
    PointAt(10, 10);
    // After the release the pointer is off the panel, yet the clicked row still supplies the
    // details.
    Draw(1);
    ASSERT_NE(HoverEntry, nullptr);
    EXPECT_EQ(HoverEntry->Name, "c");

    // The newest chart column; the pointer wins over the selection.
    PointAt(ScreenWidth - 24, Bottom - 20);
    InjectMouseButton(1, true);
    Draw(1);
    EXPECT_EQ(SelectedIndex, 1);
    // The front of LocalScores is the newest record, "a", with timestamp 3, shown in the rightmost
    // chart column.
    EXPECT_EQ(HoverEntry, &LocalScores.front());

    ResetScorePanel();
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(ChartScroll, 0);
}

TEST_F(ScorePanel, AHiddenTableDrawsNothing)
{
    LocalScores = {Record(10, 3, "a"), Record(30, 2, "b")};
    TPixmap before = GrabPixmap(0, 0, 800, 600);
    PointAt(PanelX + 100, Bottom - 579 + 5);
    InjectMouseButton(1, true);
    const Scores* hovered = HoverEntry;
    BackdropTarget = {0, 0.2, 1};
    // The pressed button sits over the first row. A hidden tab must not select it, update the
    // hover or move the backdrop.
    DrawHiscoreTab(PanelX, PanelW, 0);
    EXPECT_EQ(GrabPixmap(0, 0, 800, 600).rgba, before.rgba);
    EXPECT_EQ(HoverEntry, hovered);
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(BackdropTarget.g, 0.2);
    DrawHiscoreTab(PanelX, PanelW, 1);
    // Only the shown tab sets the backdrop's red and green components. Blue is not checked.
    EXPECT_EQ(BackdropTarget.g, 0);
    EXPECT_EQ(BackdropTarget.r, 0.2);
    EXPECT_NE(GrabPixmap(0, 0, 800, 600).rgba, before.rgba);
}

TEST_F(ScorePanel, TheTabShowsTheTableOfTheChosenDifficulty)
{
    LocalScores = {Record(10, 3, "easy"), Record(30, 2, "medium", 1)};
    GameMode = 1;
    DrawHiscoreTab(PanelX, PanelW, 1);
    // The global is restored at once so it does not affect later drawing.
    GameMode = 0;
    ASSERT_NE(Ranking[1], nullptr);
    EXPECT_EQ(Ranking[1]->Name, "medium");
    EXPECT_EQ(Ranking[2], nullptr);
}

// The key that watches a replay is one no player's binding holds, so steering
// with a rebound key never starts a replay; with all of them bound, none.
TEST_F(ScorePanel, TheWatchKeyIsOneNoBindingHolds)
{
    ResetBindingDefaults(); // player 1 holds Z X C V
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bound; // slot, key
        int key;
    };
    // Slots hold ActionsPerPlayer actions per player, so these are player 2's Up and player 3's
    // Down.
    const int up2 = ActionsPerPlayer + ActionUp, down3 = 2 * ActionsPerPlayer + ActionDown;
    const Case cases[] = {
        {"defaults", {}, int{'R'}},
        {"W as player 2's Up", {{up2, KeyW}}, 'R'},
        {"R as player 2's Up", {{up2, 'R'}}, 'P'},
        {"R and P taken", {{up2, 'R'}, {down3, 'P'}}, 'B'},
    };
    for (const Case& c : cases) {
        ResetBindingDefaults();
        for (auto [slot, key] : c.bound) KeyBinding[static_cast<size_t>(slot)] = key;
        EXPECT_EQ(WatchKey(), c.key) << c.what;
    }
    int slot = 40;
    // Binding these seven keys from slot 40 on takes every key the watch key can be. WatchKey then
    // returns 0.
    for (int key : {int{'R'}, int{'P'}, int{'B'}, KeyF1 + 4, KeyF1 + 5, KeyF1 + 6, KeyF1 + 7})
        KeyBinding[static_cast<size_t>(slot++)] = key;
    EXPECT_EQ(WatchKey(), 0) << "all taken: the mouse only";
    // Restores the bindings for the tests that follow.
    ResetBindingDefaults();
}

} // namespace
