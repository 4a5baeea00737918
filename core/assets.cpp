// assets.cpp - the common assets' handles (filled by the graphics loader).
#include "assets.h"

TImage Icons, IconsGlow, LogoImage, CommunityLogo, BadgesImage, GameLogo;
TSound BadgeSound;
