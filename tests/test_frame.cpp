// The end of every frame: pacing on the virtual clock, frame skipping, the
// keys it watches, and the pause menu with its latch, wrap and exits.
#include "framework_support.h"
#include "test_support.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/upcalls.h"
#include "game/program.h"

#include <gtest/gtest.h>

namespace {

class Frame : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        WireUpcalls();
        Up.SaveSetup = [this] { ++saves; };
        Up.TakeScreenshot = [this] { ++screenshots; };
        Up.SaveScores = nullptr;
    }
    static void Press(int32_t at, int key, int hold = 30)
    {
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + hold, [key] { InjectKey(key, false); });
    }
    int saves = 0;
    int screenshots = 0;
};

TEST_F(Frame, PacesToSixtyUpdatesAndAlwaysSleepsOnce)
{
    FrameUpdate(0);
    std::vector<int> gaps;
    for (int i = 0; i < 5; ++i) {
        int32_t before = TickMillis();
        FrameUpdate(0);
        gaps.push_back(TickMillis() - before);
    }
    // 1000/60 - 2 = 14.67 ms at the earliest, in whole 1 ms sleeps.
    EXPECT_EQ(gaps, (std::vector<int>{15, 15, 15, 15, 15}));
    for (int i = 0; i < 30; ++i) FrameUpdate(0);
    EXPECT_GE(SmoothFps, 58); // a machine that keeps up measures close to 60

    // A frame whose drawing took longer still sleeps once, and only once.
    SleepMillis(20);
    int32_t before = TickMillis();
    FrameUpdate(0);
    EXPECT_EQ(TickMillis() - before, 1);
}

TEST_F(Frame, FrameSkippingPresentsEverySecondFrameAndOnlyThenWatchesKeys)
{
    Settings[FrameSkip] = 1;
    int presented = PresentCount();
    for (int i = 0; i < 10; ++i) FrameUpdate(0);
    EXPECT_EQ(PresentCount() - presented, 5);

    // F11 pressed on a frame that is not presented waits for the next one.
    ASSERT_EQ(SkipPhase, 0);
    FrameUpdate(0);
    InjectKey(KeyF11, true);
    InjectKey(KeyF11, false);
    FrameUpdate(0); // SkipPhase 1: not looked at
    EXPECT_EQ(screenshots, 0);
    FrameUpdate(0);
    EXPECT_EQ(screenshots, 1);

    // Escape during play opens the pause menu only on presented frames.
    InGame = GameRunning;
    ASSERT_EQ(SkipPhase, 1);
    InjectKey(KeyEscape, true);
    EXPECT_EQ(FrameUpdate(0), 0);
    Press(TickMillis() + 100, KeyEscape, 0); // release Escape
    Press(TickMillis() + 300, KeySpace, 50); // then Space on Continue
    EXPECT_EQ(FrameUpdate(0), PauseContinue);
    EXPECT_EQ(InGame, GameRunning);
}

TEST_F(Frame, TabTogglesThePanelAndSavesEachTime)
{
    InjectKey(KeyTab, true);
    InjectKey(KeyTab, false);
    FrameUpdate(0);
    EXPECT_EQ(SettingsOpen, PanelOpen);
    InjectKey(KeyTab, true);
    InjectKey(KeyTab, false);
    FrameUpdate(0);
    EXPECT_EQ(SettingsOpen, PanelClosed);
    EXPECT_EQ(saves, 2);
}

TEST_F(Frame, EscapeOnTheTitleDoesNothing)
{
    // Should the pause menu open by mistake, the scheduled release and Space
    // choose Continue in it, so the test fails instead of waiting for ever.
    const int32_t before = TickMillis();
    InjectKey(KeyEscape, true);
    Press(before + 100, KeyEscape, 0);
    Press(before + 300, KeySpace, 50);
    EXPECT_EQ(FrameUpdate(1), 0);
    EXPECT_LT(TickMillis() - before, 100) << "the frame waited for input";
    InjectKey(KeyEscape, false);
}

TEST_F(Frame, SamplesThePointerAndClicksOncePerFrame)
{
    InjectPointer(400, 300);
    InjectMouseButton(1, true);
    InjectMouseButton(1, false);
    FrameUpdate(1);
    EXPECT_EQ(CursorX, 640);
    EXPECT_EQ(CursorY, 480);
    EXPECT_EQ(LeftClicked, 1);
    FrameUpdate(1);
    EXPECT_EQ(LeftClicked, 0);
    EXPECT_EQ(PrevCursorX, 640);
}

struct PauseCase {
    const char* name;
    std::vector<std::pair<int, int>> presses; // (ms after opening, key)
    int expected;
};

std::string PauseCaseName(const ::testing::TestParamInfo<PauseCase>& param) { return param.param.name; }

class PauseMenuChoice : public Frame, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseMenuChoice, TakesOneStepPerPressAndWraps)
{
    InGame = GamePaused;
    int32_t t = TickMillis();
    for (auto [at, key] : GetParam().presses) Press(t + at, key, 40);
    EXPECT_EQ(PauseMenu(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, PauseMenuChoice,
    ::testing::Values(PauseCase{"UpFromContinueSelectsQuit", {{100, KeyUp}, {300, KeySpace}}, PauseQuit},
                      PauseCase{
                          "DownTwiceWrapsToContinue", {{100, KeyDown}, {200, KeyDown}, {300, KeySpace}}, PauseContinue},
                      PauseCase{"EscapeWithQuitSelectedQuits", {{100, KeyDown}, {300, KeyEscape}}, PauseQuit},
                      PauseCase{"EscapeOnContinueContinues", {{100, KeyEscape}}, PauseContinue},
                      PauseCase{"ButtonOfPlayerOneChooses", {{100, KeyUp}, {300, KeyZ}}, PauseQuit}),
    PauseCaseName);

TEST_F(Frame, FireHeldWhenThePauseMenuOpensChoosesNothingUntilReleased)
{
    InGame = GamePaused;
    int32_t t = TickMillis();
    InjectKey(KeySpace, true);                              // Space held from the game
    ScheduleInput(t + 200, [] { InjectKey(KeyUp, true); }); // Up while still held: latched
    ScheduleInput(t + 250, [] { InjectKey(KeyUp, false); });
    ScheduleInput(t + 400, [] { InjectKey(KeySpace, false); });
    Press(t + 600, KeySpace);
    EXPECT_EQ(PauseMenu(), PauseContinue); // neither Up nor the held Space counted
    EXPECT_GE(TickMillis(), t + 600);
}

TEST_F(Frame, AltF4InsideThePauseMenuEndsThroughTheClosingScreen)
{
    InGame = GamePaused;
    int32_t t = TickMillis();
    ScheduleInput(t + 100, [] {
        InjectKey(KeyLeftAlt, true);
        InjectKey(KeyF4, true);
    });
    ScheduleInput(t + 200, [] {
        InjectKey(KeyF4, false);
        InjectKey(KeyLeftAlt, false);
    });
    Press(t + 3000, KeySpace);
    EXPECT_THROW(PauseMenu(), ProgramEnded);
    EXPECT_EQ(saves, 1); // the closing screen saved the settings
}

} // namespace
