// draw.cpp - drawing helpers, sprite budgets and the striped backdrop.
#include "draw.h"

#include "frame.h"
#include "globals.h"
#include "slots.h"

#include <algorithm>
#include <cmath>

int ScreenWidth = 1280;
int ScreenHeight = 960;
std::array<TFont, FontTableSize> FontTable;
std::array<TFont, FontSlotCount> FontSlots;
// Counts in slots 1 to 10 are zeroed by ClearFrame every frame; the other slots are never reset
// there, so budgets in them run across frames.
std::array<int, SpriteCategories> SpriteLimit{};
std::array<int, SpriteCategories> SpriteCount{};
Colour3 BackdropColour{0.2, 0, 1};
Colour3 BackdropTarget{0.2, 0, 1};

// Only the main and glow categories get a budget; every other category, particles included, has
// limit 0, so TakeBudget refuses all its draws.
void ResetSpriteLimits()
{
    SpriteLimit.fill(0);
    SpriteLimit[MainSprites] = 50000;
    SpriteLimit[GlowSprites] = 50000;
}

void ResetDrawState()
{
    SetDrawRotation(0);
    SetDrawScale(1, 1);
    SetColor(255, 255, 255);
    SetAlpha(1);
    SetBlendKind(AlphaKind);
}

// Any other kind leaves the current blend mode unchanged.
void SetBlendKind(int kind)
{
    switch (kind) {
    case SolidKind: SetBlend(SolidBlend); break;
    case AlphaKind: SetBlend(AlphaBlend); break;
    case ShadeKind: SetBlend(ShadeBlend); break;
    case LightKind: SetBlend(LightBlend); break;
    default: break;
    }
}

namespace {
// Clamps, then truncates: 255.9 gives 255, -3 gives 0, 12.7 gives 12.
int Component(double c) { return static_cast<int>(std::clamp(c, 0.0, 255.0)); }
} // namespace

void SetColour(double red, double green, double blue) { SetColor(Component(red), Component(green), Component(blue)); }

void SetColour(double red, double green, double blue, double alpha)
{
    SetColour(red, green, blue);
    SetAlpha(std::clamp(alpha, 0.0, 1.0));
}

void SetScaleXY(double x) { SetDrawScale(x, x); }
void SetScaleXY(double x, double y) { SetDrawScale(x, y); }
void SetSpriteRotation(double degrees) { SetDrawRotation(degrees); }

// alignX and alignY 1 centre the text and 2 right- or bottom-align it; any other value leaves that
// edge at x or y. For example, text 100 wide at x 300 with alignX 1 starts at 250.
void DrawTextAligned(int x, int y, const std::string& text, int alignX, int alignY)
{
    if (alignX == 1) x -= StringWidth(text) / 2;
    if (alignX == 2) x -= StringWidth(text);
    if (alignY == 1) y -= FontLineHeight() / 2;
    if (alignY == 2) y -= FontLineHeight();
    DrawString(text, x, y);
}

// Out-of-range values fall back to family 1 and size 0; family 2 with size 5 uses table slot 15.
void UseFont(int family, int size)
{
    if (family < 1 || family > 3) family = 1;
    if (size < 0 || size > 8) size = 0;
    SetDrawFont(At(FontTable, (family - 1) * 10 + size));
}

void ClearFrame(int clear)
{
    if (clear == 1) Cls();
    // Runs whether or not the screen is cleared, so the budgets restart every frame.
    std::fill(SpriteCount.begin() + 1, SpriteCount.begin() + 11, 0);
}

namespace {
// With frame skipping on, frames that will not be presented draw nothing.
bool SkippedFrame() { return Settings[FrameSkip] == 1 && SkipPhase == 1; }

// Only successful takes are counted: with limit 50000, the 50001st draw in a frame is refused.
bool TakeBudget(int category)
{
    if (category < 0 || category >= SpriteCategories) return false;
    if (At(SpriteCount, category) >= At(SpriteLimit, category)) return false;
    ++At(SpriteCount, category);
    return true;
}

// Centre-handled frames placed by the top-left corner of their scaled size.
void DrawByCorner(const TImage& image, int x, int y, int frame, double sx, double sy)
{
    // A 32-wide frame at scale 1.5 gets its centre at x + 24.
    DrawImageFrame(image, x + ImageWidth(image) * sx / 2, y + ImageHeight(image) * sy / 2, frame);
}
} // namespace

void DrawBudgeted(const TImage& image, int x, int y, int frame, int category)
{
    // A skipped frame takes no budget, so the overlay's counts show presented frames only.
    if (SkippedFrame()) return;
    double sx = 1, sy = 1;
    GetDrawScale(sx, sy);
    if (TakeBudget(category)) DrawByCorner(image, x, y, frame, sx, sy);
}

void DrawGlowing(const TImage& image, int x, int y, int frame, const TImage& glowImage, double glowScale,
                 double glowAlpha)
{
    if (SkippedFrame()) return;
    double sx = 1, sy = 1;
    GetDrawScale(sx, sy);
    double a0 = GetDrawAlpha();
    int m0 = GetDrawBlend();
    // The glow is still drawn when the main copy's budget is spent, because the two budgets are
    // checked separately.
    if (TakeBudget(MainSprites)) DrawByCorner(image, x, y, frame, sx, sy);
    SetDrawScale(sx * glowScale, sy * glowScale);
    SetAlpha(a0 * glowAlpha);
    SetBlendKind(LightKind);
    // The glow shares the main copy's centre: offsets use the main image's
    // size at the saved scale.
    if (TakeBudget(GlowSprites))
        DrawImageFrame(glowImage ? glowImage : image, x + ImageWidth(image) * sx / 2, y + ImageHeight(image) * sy / 2,
                       frame);
    // Restores scale, alpha and blend to the caller's values; the glow's light blend must not leak
    // into later draws.
    SetDrawScale(sx, sy);
    SetAlpha(a0);
    SetBlend(m0);
}

bool PointerInRect(int x, int y, int w, int h)
{
    // The comparison is strict, so edges are outside: with x 10 and w 20, CursorX 11 to 29 counts
    // as inside.
    return CursorX > x && CursorY > y && CursorX < x + w && CursorY < y + h;
}

// Fields are counted from 1, and n of 1 or less skips the loop and reads the first field. The loop
// returns "-+-" once a search falls back to start 1 at or before the last start found.
std::string SplitField(const std::string& text, const std::string& separator, int n)
{
    std::string t = Trim(text);
    int pos = 1, last = 0;
    bool missing = false;
    for (int k = 1; k < n; ++k) {
        // The next field starts after the whole separator (one character or
        // longer); a separator not found counts as found at position 0.
        int found = FindText(t, separator, pos);
        int i = found > 0 ? found + std::max(1, static_cast<int>(separator.size())) : 1;
        if (i <= last) missing = true;
        else last = i;
        pos = last;
    }
    if (missing) return "-+-";
    int length = FindText(t, separator, pos) - pos;
    return Mid(t, pos, length);
}

namespace {
double Ease(double c, double t)
{
    // Moves the value 1/16 of the way to the target on each frame, then snaps to it within 0.005.
    // For example, a value of 1 easing towards 0 becomes 0.9375.
    c -= (c - t) / 16;
    return std::abs(c - t) < 0.005 ? t : c;
}
} // namespace

void DrawBackdrop()
{
    ResetDrawState();
    BackdropColour = {Ease(BackdropColour.r, BackdropTarget.r), Ease(BackdropColour.g, BackdropTarget.g),
                      Ease(BackdropColour.b, BackdropTarget.b)};
    // Stripe k is drawn at brightness 25 + k, so each stripe is one step brighter. At height 960
    // there are 97 stripes, and the blue channel goes from 26 to 122.
    double brightness = 25;
    SetSpriteRotation(-45);
    for (int y = 0; y <= ScreenHeight; y += 10) {
        brightness += 1;
        SetColour(brightness * BackdropColour.r, brightness * BackdropColour.g, brightness * BackdropColour.b);
        // The stripes are rotated by -45 degrees and spaced at y*3. The extra 1800 of width keeps
        // the tilted bands covering the corners.
        DrawRect(-100, y * 3, ScreenWidth + 1800, 30);
    }
    ResetDrawState();
}
