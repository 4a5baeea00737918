// The engine test: budgets from the measured result with their lower limits,
// and whole runs on simulated machines (drawing charged to the virtual clock).
#include "program_support.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "game/gameassets.h"
#include "settings/graphics.h"

#include <gtest/gtest.h>

namespace {

class EngineTestRun : public ProgramTest {
protected:
    // Applies the graphics settings on a machine that needs `micros` of
    // drawing time per sprite; returns the log written meanwhile.
    std::string ApplyOnMachine(double micros, int frameSkip)
    {
        // Each drawn sprite adds this many microseconds to the virtual clock, so the engine test
        // measures a machine of that speed.
        options.virtualMicrosPerQuad = micros;
        InitPlatform(options);
        WireUpcalls();
        ResetRunState();
        ResetSettingsDefaults();
        // A small 160 x 120 mode.
        Settings[ModeWidth] = 160;
        Settings[ModeHeight] = 120;
        Settings[FrameSkip] = frameSkip;
        // The log path is relative to Files/271, so the log is read back before the working folder
        // returns to the test folder.
        ChangeFolder("Files/271");
        OpenLog("../Debug.txt");
        ApplyGraphics();
        CloseLog();
        CloseGraphics();
        std::string log = ReadBytes("../Debug.txt");
        std::filesystem::current_path(folder);
        return log;
    }
    static std::array<int, 3> Budgets()
    {
        return {SpriteLimit[MainSprites], SpriteLimit[GlowSprites], SpriteLimit[ParticleSprites]};
    }
};

TEST_F(EngineTestRun, BudgetsFollowTheResultWithLowerLimits)
{
    struct Case {
        int result;
        std::array<int, 3> logged, budgets;
        int fps, frameSkip;
    };
    // The logged counts are 0.4, 0.4 and 0.2 of the result (2500 gives 1000, 1000, 500), up to
    // 8000, 8000, 4000. Below the lower limits 1000, 500, 250 (result 1000 or 0), the limits are
    // used instead, the target drops to 30 fps and frame skipping is switched on.
    for (Case c : {Case{20000, {8000, 8000, 4000}, {8000, 8000, 4000}, 60, 0},
                   Case{2500, {1000, 1000, 500}, {1000, 1000, 500}, 60, 0},
                   Case{1000, {400, 400, 200}, {1000, 500, 250}, 30, 1}, Case{0, {0, 0, 0}, {1000, 500, 250}, 30, 1}}) {
        ResetSettingsDefaults();
        // The header always reads 60 Frames Per Second, because the target is set to 60 before
        // each case.
        TargetFps = 60;
        OpenLog("Debug.txt");
        SetBudgetsFromResult(c.result);
        CloseLog();
        EXPECT_EQ(Budgets(), c.budgets) << c.result;
        EXPECT_EQ(TargetFps, c.fps) << c.result;
        EXPECT_EQ(Settings[FrameSkip], c.frameSkip) << c.result;
        std::string expected = "\r\nEngine Test Results\r\n\r\n\tMaximum Sprites Allowed for 60 Frames Per Second\r\n"
                               "\tMain sprites : " +
                               std::to_string(c.logged[0]) + "\r\n\tGlowy Sprites : " + std::to_string(c.logged[1]) +
                               "\r\n\tParticles : " + std::to_string(c.logged[2]) + "\r\n\r\n";
        // The lower-limit line is written only when the target fell to 30.
        if (c.fps == 30) expected += "Settings Overwritten, Set to Default Lower Limits at 30fps.\r\n";
        expected += "\r\n";
        EXPECT_EQ(ReadBytes("Debug.txt"), expected) << c.result;
    }
}

TEST_F(EngineTestRun, FastMachineReachesTheCeiling)
{
    std::string log = ApplyOnMachine(0, 0);
    // With drawing costing nothing, the test aims at 60 and the budgets reach their ceilings.
    EXPECT_NE(log.find("Starting Engine Test\r\nAiming for 60,2\r\n"), std::string::npos);
    EXPECT_NE(log.find("\tMain sprites : 8000\r\n"), std::string::npos);
    EXPECT_EQ(Budgets(), (std::array<int, 3>{8000, 8000, 4000}));
    EXPECT_EQ(Settings[FrameSkip], 0);
    EXPECT_EQ(ShowDebugOverlay, 0);
    EXPECT_TRUE(GameGfx);
    // The game's sprite sheet was loaded during the same apply, with 16 frames.
    EXPECT_EQ(ImageFrames(GameGfx), 16);
}

TEST_F(EngineTestRun, SlowMachineFallsToThirtyWithFrameSkipping)
{
    // 20 us a sprite: about 22 ms a frame at 1000 sprites, well under 58 fps.
    std::string log = ApplyOnMachine(20, 0);
    // The measured main count is 0, so all three budgets fall to their lower limits.
    EXPECT_NE(log.find("\tMain sprites : 0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Settings Overwritten, Set to Default Lower Limits at 30fps.\r\n"), std::string::npos);
    EXPECT_EQ(Budgets(), (std::array<int, 3>{1000, 500, 250}));
    EXPECT_EQ(Settings[FrameSkip], 1);
    EXPECT_EQ(TargetFps, 30);
}

TEST_F(EngineTestRun, MachineMarkedSlowTestsAgainstThirty)
{
    // 2 us a sprite keeps 30 fps (target - 2 = 28) up to about 15000 sprites.
    std::string log = ApplyOnMachine(2, 1);
    EXPECT_NE(log.find("Aiming for 30,2\r\n"), std::string::npos);
    EXPECT_NE(log.find("Maximum Sprites Allowed for 30 Frames Per Second"), std::string::npos);
    // The main budget comes from the measurement, between the lower limit and the ceiling.
    EXPECT_GT(SpriteLimit[MainSprites], 1000);
    EXPECT_LT(SpriteLimit[MainSprites], 8000);
    // The 30 fps line is still logged, even though the main budget is above its lower limit.
    EXPECT_NE(log.find("Settings Overwritten, Set to Default Lower Limits at 30fps.\r\n"), std::string::npos);
}

} // namespace
