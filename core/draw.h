// draw.h - the drawing helpers every screen uses.
//
// Owns the logical surface size, the font tables, the per-frame sprite
// budgets and the backdrop colours. Screens call ClearFrame first, then
// DrawBackdrop or ResetDrawState, then draw through these helpers. Drawing
// with a missing image or font draws nothing; nothing here fails.
#pragma once

#include "platform.h"

#include <array>
#include <string>

// Logical drawing surface; ApplyGraphics (settings/graphics.h) sets it from the window's shape.
extern int ScreenWidth;
extern int ScreenHeight;

constexpr int FontTableSize = 30; // (family - 1) * 10 + size index 0..8
constexpr int FontSlotCount = 20; // slots 1..13 filled
extern std::array<TFont, FontTableSize> FontTable;
extern std::array<TFont, FontSlotCount> FontSlots;
// The slots of `FontSlots` and what draws with them; the graphics mode loads
// each (settings/graphics.cpp gives family and size).
constexpr int FontReadout = 1;    // the frame rate; the score details' name and score
constexpr int FontPanelText = 2;  // the debug overlay and the settings panel
constexpr int FontSmallText = 3;  // messages, score popups, ranking rows, dates
constexpr int FontMark = 4;       // the score details' completion mark
constexpr int FontDisplay = 5;    // large display: "Game Over", the typed name, notices
constexpr int FontSubDisplay = 6; // the next smaller display size: headings, second lines
constexpr int FontMenu = 7;       // the pause menu and the title's prompt
// Loaded with the others, but no screen of this game draws with them.
constexpr int FontText32 = 8, FontText14 = 9;
constexpr int FontSerif112 = 10, FontSerif96 = 11, FontSerif32 = 12, FontSerif20 = 13;

// Sprite categories and their per-frame budgets.
constexpr int MainSprites = 1;
constexpr int GlowSprites = 2;
constexpr int ParticleSprites = 3;
constexpr int SpriteCategories = 20;
extern std::array<int, SpriteCategories> SpriteLimit;
extern std::array<int, SpriteCategories> SpriteCount;
void ResetSpriteLimits(); // 50000 main and glow, 0 for the rest

struct Colour3 {
    double r, g, b;
};
extern Colour3 BackdropColour; // eased towards the target every frame
extern Colour3 BackdropTarget;

// The program's blend kinds, mapped onto the platform's modes. The two
// numberings differ on purpose: the kinds (0..3) are the screens' own, the
// platform's modes (MaskBlend 1 .. ShadeBlend 5) what the renderers take;
// SetBlendKind is the one place that maps one to the other.
constexpr int SolidKind = 0;
constexpr int AlphaKind = 1;
constexpr int ShadeKind = 2;
constexpr int LightKind = 3;

// The screens' drawing calls. SetColour and SetScaleXY wrap the platform's
// SetColor and SetDrawScale: they take reals and clamp, and leave out what is
// not given; the platform's take exact values only.
void ResetDrawState();
void SetBlendKind(int kind);
void SetColour(double red, double green, double blue);
void SetColour(double red, double green, double blue, double alpha);
void SetScaleXY(double x);
void SetScaleXY(double x, double y);
void SetSpriteRotation(double degrees);
void DrawTextAligned(int x, int y, const std::string& text, int alignX, int alignY);
void UseFont(int family, int size);
void ClearFrame(int clear);
void DrawBudgeted(const TImage& image, int x, int y, int frame, int category);
void DrawGlowing(const TImage& image, int x, int y, int frame, const TImage& glowImage, double glowScale,
                 double glowAlpha);
bool PointerInRect(int x, int y, int w, int h);
std::string SplitField(const std::string& text, const std::string& separator, int n);
void DrawBackdrop();
