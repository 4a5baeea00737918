// assets.h - the common pictures and sounds every screen may use.
//
// Loaded (and replaced) by the graphics loader on every apply; empty handles
// until then, which draw and play nothing.
#pragma once

#include "platform.h"

extern TImage Icons;     // 64 cells of 16 x 16, masked
extern TImage IconsGlow; // the same cells, masked and filtered
extern TImage LogoImage; // the series logo
extern TImage CommunityLogo;
extern TImage BadgesImage; // 16 cells of 64 x 64
extern TSound BadgeSound;  // the start-up chime
extern TImage GameLogo;    // the game's own title logo

constexpr int PointerIconFrame = 63;
