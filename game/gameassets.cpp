// gameassets.cpp - the engine test and the game's images.
#include "gameassets.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"
#include "core/log.h"

#include <algorithm>

TImage GrassImage;
TImage GameGfx;
// The frame rate the test aims at. EngineTest sets it to 30 when frame skipping is already on, and
// SetBudgetsFromResult lowers it to 30 on a slow machine. Measure compares SmoothFps against it.
int TargetFps = 60;

namespace {

// Measure raises the sprite count by 500 a step, up to 20000, and draws 8 frames at each count
// before it reads SmoothFps.
constexpr int StepSprites = 500;
constexpr int MaxSprites = 20000;
constexpr int FramesPerStep = 8;

// The backdrop and the two logos, sliding in with s from -14/15 to 1.
void DrawTestScene(double s)
{
    ClearFrame(1);
    ResetDrawState();
    DrawBackdrop();
    SetScaleXY(1.5);
    DrawImageFrame(LogoImage, 0.3 * ScreenWidth * s, 0.3 * ScreenHeight, 0);
    DrawImageFrame(CommunityLogo, ScreenWidth - 0.3 * ScreenWidth * s, 0.7 * ScreenHeight, 0);
    SetScaleXY(1);
}

// Invisible (black at alpha 0) but fully drawn, rotated and scaled sprites.
void DrawTestSprites(int count, int testScale)
{
    for (int i = 0; i < count; ++i) {
        SetSpriteRotation(RandomInt(1, 360));
        SetColour(0, 0, 0, 0);
        SetScaleXY(testScale);
        DrawImageFrame(Icons, RandomInt(1, ScreenWidth), RandomInt(1, ScreenHeight), 0);
    }
}

// Returns the last count that held at least TargetFps - 2. The 500 step is never taken as a result
// and never stops the loop. At exactly TargetFps - 2 the count is kept and the loop stops. With a
// target of 60, a reading of 58 at 1000 returns 1000. If 1000 is already below 58, the result is
// 0. If no step falls that low, the result is 20000.
int Measure(int testScale)
{
    int result = 0;
    for (int n = StepSprites; n <= MaxSprites; n += StepSprites) {
        for (int frame = 0; frame < FramesPerStep; ++frame) {
            DrawTestScene(1);
            DrawTestSprites(n + 1, testScale);
            FrameUpdate(0);
        }
        int f = SmoothFps;
        if (n > StepSprites && f >= TargetFps - 2) result = n;
        if (n > StepSprites && f <= TargetFps - 2) break;
    }
    return result;
}

} // namespace

void SetBudgetsFromResult(int result)
{
    // A result of 3000 gives 1200 main, 1200 glow and 600 particle sprites. A result of 2000 gives
    // 800 main, which is raised to 1000 below and switches to 30 fps.
    int main = static_cast<int>(0.4 * result), glow = static_cast<int>(0.4 * result);
    int particles = static_cast<int>(0.2 * result);
    for (const std::string& line :
         {std::string(), std::string("Engine Test Results"), std::string(),
          "\tMaximum Sprites Allowed for " + std::to_string(TargetFps) + " Frames Per Second",
          "\tMain sprites : " + std::to_string(main), "\tGlowy Sprites : " + std::to_string(glow),
          "\tParticles : " + std::to_string(particles), std::string()})
        Log(line);
    if (main < 1000) {
        main = 1000;
        TargetFps = 30;
        Settings[FrameSkip] = 1;
    }
    glow = std::max(glow, 500);
    particles = std::max(particles, 250);
    SpriteLimit[MainSprites] = main;
    SpriteLimit[GlowSprites] = glow;
    SpriteLimit[ParticleSprites] = particles;
    // This is also logged when frame skipping was on before the test, because TargetFps is already
    // 30 then.
    if (TargetFps == 30) Log("Settings Overwritten, Set to Default Lower Limits at 30fps.");
    Log("");
}

void EngineTest(int targetFps, int testScale)
{
    ShowDebugOverlay = 0;
    TargetFps = Settings[FrameSkip] == 1 ? 30 : targetFps;
    // Small budgets hold while the test runs; the measured ones replace them at the end.
    SpriteLimit[MainSprites] = 500;
    SpriteLimit[GlowSprites] = 500;
    SpriteLimit[ParticleSprites] = 250;
    Log("Starting Engine Test");
    Log("Aiming for " + std::to_string(TargetFps) + "," + std::to_string(testScale));
    // A run of 30 warm-up frames. s = n / 7500 - 1, so it is -14/15 at n = 500, 0 at 7500 and 1 at
    // 15000.
    for (int n = StepSprites; n <= 15000; n += StepSprites) {
        double s = std::clamp(n / 500.0 / 15.0 - 1, -1.0, 1.0);
        DrawTestScene(s);
        FrameUpdate(0);
    }
    int result = Measure(testScale);
    Log("Test Complete");
    SetBudgetsFromResult(result);
    ShowDebugOverlay = 0;
}

void LoadGameAssets()
{
    // The test runs before the images are loaded, aiming at 60 fps with sprites drawn at scale 2.
    EngineTest(60, 2);
    GameLogo = LoadImage("logo.png", MaskedImage | FilteredImage);
    GrassImage = LoadImage("grass.png", MaskedImage | FilteredImage);
    GameGfx = LoadAnimImage("gfx.png", 64, 64, 0, 16, MaskedImage | FilteredImage);
}
