// gameassets.h - the engine test that sets the sprite budgets, and the game's
// own images.
//
// LoadGameAssets runs after every graphics apply (the game's folder current):
// it measures how many sprites this machine draws at its target frame rate,
// sets the three budgets from that (switching on frame skipping for a slow
// machine), logs the results, then loads the logo, the grass tile and the
// board cells. A missing image loads empty and is simply not drawn.
#pragma once

#include "platform.h"

extern TImage GrassImage; // 512 x 512 background tile
extern TImage GameGfx;    // 16 frames of 64 x 64: trail, bonus, dot, block, border, bomb
extern int TargetFps;

void EngineTest(int targetFps, int testScale);
void LoadGameAssets();
// Budgets from a measured result, with their lower limits and log lines; a
// machine below 1000 main sprites drops to 30 frames per second with frame
// skipping on.
void SetBudgetsFromResult(int result);
