// The drawing helpers every screen uses, checked on what they draw.
#include "framework_support.h"
#include "test_support.h"

#include "internal.h"

#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"

#include <gtest/gtest.h>

namespace {

// Each test draws into a 640 x 480 window over a 1280 x 960 logical space, so a logical coordinate
// halves to its window pixel.
class Helpers : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        CloseGraphics();
        ASSERT_TRUE(OpenGraphics(640, 480, 0, 60, 0)); // two logical units per pixel
        SetVirtualResolution(1280, 960);
        ResetFrameworkState();
        // Auto mid handle stays on for every test here and is switched off again in TearDown, so
        // fixtures that follow do not inherit it.
        SetAutoMidHandle(true);
        ResetDrawState();
        ClearFrame(1);
    }
    void TearDown() override
    {
        SetAutoMidHandle(false);
        HeadlessTest::TearDown();
    }
    static std::array<int, 3> PixelAt(int x, int y)
    {
        TPixmap p = GrabPixmap(x, y, 1, 1);
        return {p.rgba[0], p.rgba[1], p.rgba[2]};
    }
    // Round-trips an opaque white RGBA pixmap through a PNG file, so the image comes from the
    // ordinary loader; on the cleared frame a covered pixel reads 255 in red and an uncovered one
    // 0.
    static TImage WhiteSquare(int size)
    {
        TPixmap pm;
        pm.width = pm.height = size;
        pm.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
        SavePixmapPNG(pm, "square.png", 1);
        return LoadAnimImage("square.png", size, size, 0, 1, MaskedImage);
    }
};

// Components are clamped to 0..255 and truncated (300 to 255, -5 to 0, 12.7 to 12); leaving alpha
// out keeps 0.25, while a given alpha is clamped to 0..1.
TEST_F(Helpers, SetColourClampsAndKeepsAlphaUnlessGiven)
{
    SetAlpha(0.25);
    SetColour(300, -5, 12.7);
    EXPECT_EQ(GetDrawAlpha(), 0.25);
    // Solid blending keeps the 0.25 alpha from dimming the rectangle, so the pixel reads the
    // colour itself.
    SetBlendKind(SolidKind);
    DrawRect(0, 0, 100, 100);
    EXPECT_EQ(PixelAt(10, 10), (std::array<int, 3>{255, 0, 12}));
    SetColour(0, 0, 0, 2);
    EXPECT_EQ(GetDrawAlpha(), 1);
    SetColour(0, 0, 0, -1);
    EXPECT_EQ(GetDrawAlpha(), 0);
}

TEST_F(Helpers, BlendKindsMapOntoPlatformModes)
{
    for (auto [kind, mode] : {std::pair{SolidKind, SolidBlend},
                              {AlphaKind, AlphaBlend},
                              {ShadeKind, ShadeBlend},
                              {LightKind, LightBlend}}) {
        SetBlendKind(kind);
        EXPECT_EQ(GetDrawBlend(), mode);
    }
    // Kind 7, past the four named kinds, must give LightBlend; ResetDrawState then restores alpha
    // blending and a 1 x 1 scale.
    SetBlendKind(7);
    EXPECT_EQ(GetDrawBlend(), LightBlend);
    ResetDrawState();
    EXPECT_EQ(GetDrawBlend(), AlphaBlend);
    double sx = 0, sy = 0;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 1);
}

TEST_F(Helpers, UseFontClampsFamilyAndSize)
{
    // A different family in each slot, so a wrong slot shows in the metrics
    // even where two sizes would measure alike.
    const std::string common = std::string(KNOTRUNNER_DATA_DIR) + "/Common/";
    FontTable.fill(nullptr);
    FontTable[0] = LoadFont(common + "SVBasicManual.ttf", 10, SmoothFont);
    FontTable[14] = LoadFont(common + "November.ttf", 20, SmoothFont);
    FontTable[28] = LoadFont(common + "Brasslock.ttf", 40, SmoothFont);
    const std::string sample = "Wide 0123 ilm";
    auto metrics = [&sample](size_t slot) {
        SetDrawFont(FontTable[slot]);
        return std::pair{FontLineHeight(), StringWidth(sample)};
    };
    // Asserted, not expected: if two slots measured alike, the loop below could not tell which
    // slot UseFont picked.
    ASSERT_NE(metrics(0), metrics(14));
    ASSERT_NE(metrics(14), metrics(28));
    ASSERT_NE(metrics(0), metrics(28));
    struct Case {
        int family, size;
        size_t slot;
    };
    // Families and sizes past their ends (family 4, sizes -1, 0, 8 and 9) must each land on the
    // loaded slot named in the case.
    for (Case c : {Case{0, 9, 0}, Case{3, 8, 28}, Case{2, 4, 14}, Case{4, -1, 0}, Case{1, 0, 0}}) {
        // Measured before UseFont, because metrics() itself switches fonts with SetDrawFont.
        const auto want = metrics(c.slot);
        UseFont(c.family, c.size);
        EXPECT_EQ(FontLineHeight(), want.first) << c.family << "," << c.size;
        EXPECT_EQ(StringWidth(sample), want.second) << c.family << "," << c.size;
    }
}

TEST_F(Helpers, BudgetsDropSpritesUntilTheNextFrame)
{
    TImage square = WhiteSquare(8);
    SpriteLimit[MainSprites] = 3;
    // Placed by the corner at logical x 0, 40, 80 and 120, that is window pixels 0, 20, 40 and 60,
    // each 4 pixels wide; a limit of 3 lets only the first three through.
    for (int i = 0; i < 4; ++i) DrawBudgeted(square, 40 * i, 0, 0, MainSprites);
    EXPECT_EQ(SpriteCount[MainSprites], 3);
    EXPECT_EQ(PixelAt(2 + 20 * 2, 2)[0], 255);
    EXPECT_EQ(PixelAt(2 + 20 * 3, 2)[0], 0); // the fourth was dropped
    // ClearFrame(0) starts a new budget: the count returns to 0 and the square at pixel 60 now
    // draws.
    ClearFrame(0);
    EXPECT_EQ(SpriteCount[MainSprites], 0);
    DrawBudgeted(square, 120, 0, 0, MainSprites);
    EXPECT_EQ(PixelAt(62, 2)[0], 255);

    // With frame skipping, frames that will not be shown neither draw nor count.
    ClearFrame(1);
    Settings[FrameSkip] = 1;
    SkipPhase = 1;
    DrawBudgeted(square, 0, 0, 0, MainSprites);
    DrawGlowing(square, 0, 0, 0, nullptr, 1.1, 1);
    EXPECT_EQ(SpriteCount[MainSprites], 0);
    EXPECT_EQ(SpriteCount[GlowSprites], 0);
    EXPECT_EQ(PixelAt(2, 2)[0], 0);
    // Only the phase changes here, and the same call that drew nothing now draws.
    SkipPhase = 0;
    DrawBudgeted(square, 0, 0, 0, MainSprites);
    EXPECT_EQ(PixelAt(2, 2)[0], 255);
}

// A 64 x 64 frame at scale 0.5 placed at (100, 100) covers 100..132, centred
// on (116, 116): window pixels 50..66.
TEST_F(Helpers, BudgetedDrawPlacesTheScaledFrameByItsCorner)
{
    TImage square = WhiteSquare(64);
    SetScaleXY(0.5);
    DrawBudgeted(square, 100, 100, 0, MainSprites);
    // Pixels 50 and 65 are the first and last lit on each axis and 49 and 66 the first unlit, a
    // span of 16 pixels or 32 logical units.
    for (auto [x, y, lit] :
         {std::tuple{50, 50, 255}, {65, 65, 255}, {58, 58, 255}, {49, 58, 0}, {58, 49, 0}, {66, 58, 0}, {58, 66, 0}})
        EXPECT_EQ(PixelAt(x, y)[0], lit) << x << "," << y;
}

TEST_F(Helpers, GlowingDrawAddsALightCopyAndRestoresTheState)
{
    TImage square = WhiteSquare(8);
    SetColour(100, 0, 0, 0.5);
    SetBlendKind(SolidKind);
    // The 8-unit square at (100, 100) covers pixels 50..54; the glow, twice as large about pixel
    // 52, covers 48..56, so pixel 48 is lit by the glow alone.
    DrawGlowing(square, 100, 100, 0, nullptr, 2, 0.5);
    EXPECT_EQ(SpriteCount[MainSprites], 1);
    EXPECT_EQ(SpriteCount[GlowSprites], 1);
    // Centre: solid red 100, plus the glow's light of 100 x 0.25.
    EXPECT_NEAR(PixelAt(52, 52)[0], 125, 2);
    // Outside the main copy but inside the glow, twice as large about the same centre.
    EXPECT_NEAR(PixelAt(48, 52)[0], 25, 2);
    EXPECT_EQ(GetDrawBlend(), SolidBlend);
    EXPECT_EQ(GetDrawAlpha(), 0.5);
}

TEST_F(Helpers, TextAlignsByItsUnscaledSize)
{
    FontSlots[FontReadout] = LoadFont(std::string(KNOTRUNNER_DATA_DIR) + "/Common/SVBasicManual.ttf", 25, SmoothFont);
    SetDrawFont(FontSlots[FontReadout]);
    const std::string text = "Aligned text";
    int w = StringWidth(text), h = FontLineHeight();
    // Alignment 0, 1 and 2 shift the text left or up by none, half or all of its unscaled width or
    // height; vertical 7 shifts by none, like 0. The reference is the text drawn unaligned at the
    // shifted point.
    for (auto [ax, ay, dx, dy] : {std::tuple{0, 0, 0, 0}, {1, 1, w / 2, h / 2}, {2, 2, w, h}, {1, 7, w / 2, 0}}) {
        // Each drawing starts from a cleared frame, so the previous case's text cannot reach this
        // whole-window comparison.
        ClearFrame(1);
        DrawString(text, 640 - dx, 480 - dy);
        TPixmap expected = GrabPixmap(0, 0, 640, 480);
        ClearFrame(1);
        DrawTextAligned(640, 480, text, ax, ay);
        EXPECT_EQ(GrabPixmap(0, 0, 640, 480).rgba, expected.rgba) << ax << "," << ay;
    }
}

TEST_F(Helpers, SplitFieldCountsSeparatorsFromOne)
{
    struct Case {
        const char* text;
        const char* separator;
        int n;
        const char* field;
    };
    // Fields count from 1 and keep their spaces; an empty field comes back empty and one past the
    // end as "-+-". A text without the separator gives itself trimmed as field 2 and "-+-" from
    // field 3; "&=" is matched whole.
    for (Case c : {Case{"a|b|c", "|", 2, "b"}, Case{"a|b|c", "|", 3, "c"}, Case{"a|b|c", "|", 1, "a"},
                   Case{"a|b", "|", 4, "-+-"}, Case{"  abc  ", "=", 2, "abc"}, Case{"  abc  ", "=", 3, "-+-"},
                   Case{"Key = Value", "=", 1, "Key "}, Case{"Key = Value", "=", 2, " Value"}, Case{"a||b", "|", 2, ""},
                   Case{"x=1=2", "=", 2, "1"}, Case{"1|a&=b|c&=d", "&=", 2, "b|c"}, Case{"a&=b&=c", "&=", 3, "c"},
                   Case{"abc", "&=", 2, "abc"}, Case{"abc", "&=", 3, "-+-"}, Case{"a&=", "&=", 2, ""}})
        EXPECT_EQ(SplitField(c.text, c.separator, c.n), c.field) << c.text << " " << c.n;
}

TEST_F(Helpers, PointerInRectExcludesTheBorder)
{
    struct Case {
        int x, y;
        bool inside;
    };
    // The rectangle at (10, 20) sized 30 by 40 spans x 10..40 and y 20..60; a point on any edge is
    // outside, leaving 11..39 and 21..59 inside.
    for (Case c : {Case{11, 21, true}, Case{10, 25, false}, Case{15, 20, false}, Case{40, 25, false},
                   Case{15, 60, false}, Case{39, 59, true}}) {
        CursorX = c.x;
        CursorY = c.y;
        EXPECT_EQ(PointerInRect(10, 20, 30, 40), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(Helpers, BackdropEasesItsColourAndBrightensBandByBand)
{
    BackdropColour = {0.2, 0, 1};
    BackdropTarget = {0.2, 0, 1};
    DrawBackdrop();
    // Pixel p lies in band k = (x + y + 100) div 30 (logical units), whose
    // brightness is 26 + k; points are taken mid-band.
    for (auto [x, y] : {std::pair{0, 5}, {640, 475}, {1200, 905}}) {
        // For example (640, 475) gives k = 1215 / 30 = 40, so blue 66 and red 66 x 0.2 = 13.2,
        // truncated to 13.
        int k = (x + y + 100) / 30;
        // Halved because the fixture maps two logical units to each window pixel.
        auto rgb = PixelAt(x / 2, y / 2);
        EXPECT_NEAR(rgb[0], static_cast<int>((26 + k) * 0.2), 1) << x << "," << y;
        EXPECT_EQ(rgb[1], 0);
        EXPECT_NEAR(rgb[2], 26 + k, 1) << x << "," << y;
    }
    BackdropTarget = {0, 0.2, 1};
    DrawBackdrop();
    // Each draw moves the colour a sixteenth of the way to the target: red 0.2 to 0.1875, green 0
    // to 0.0125.
    EXPECT_DOUBLE_EQ(BackdropColour.r, 0.2 - 0.2 / 16);
    EXPECT_DOUBLE_EQ(BackdropColour.g, 0.2 / 16);
    for (int i = 0; i < 200; ++i) DrawBackdrop();
    EXPECT_EQ(BackdropColour.r, 0.0); // snapped once within 0.005
    EXPECT_EQ(BackdropColour.g, 0.2);
    EXPECT_EQ(GetDrawBlend(), AlphaBlend);
}

} // namespace
