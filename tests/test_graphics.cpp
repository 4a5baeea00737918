// The three graphics back ends checked through what they really draw: each
// test renders, reads the back buffer and looks at pixels. The OpenGL and
// OpenGL ES 2 back ends need a display (the test command runs under Xvfb);
// the software back end also runs headless.
#include "platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Rgb {
    int r, g, b;
};

class BackEnd : public TempFolderTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        bool display = std::getenv("DISPLAY") != nullptr;
        if (GetParam() != SoftwareDriver && !display) GTEST_SKIP() << "needs a display (run under Xvfb)";
        PlatformOptions options = HeadlessOptions();
        options.videoDriver = display ? "" : "dummy";
        options.startFolder = folder.string();
        InitPlatform(options);
        SelectGraphicsDriver(GetParam());
        ASSERT_TRUE(OpenGraphics(640, 480, 0, 60, 0));
        ASSERT_EQ(ActiveGraphicsDriver(), GetParam()) << "the back end fell back to another";
        SetVirtualResolution(1280, 960); // two logical units per pixel
        SetAutoMidHandle(true);
        ResetState();
        Cls();
    }
    void TearDown() override
    {
        CloseGraphics();
        SetAutoMidHandle(false);
        TempFolderTest::TearDown();
    }
    static void ResetState()
    {
        SetBlend(SolidBlend);
        SetColor(255, 255, 255);
        SetAlpha(1);
        SetDrawScale(1, 1);
        SetDrawRotation(0);
    }
    // Window pixel after everything drawn so far.
    static Rgb PixelAt(int x, int y)
    {
        TPixmap p = GrabPixmap(x, y, 1, 1);
        return {p.rgba[0], p.rgba[1], p.rgba[2]};
    }
    // A picture written as a real PNG and loaded through the image loader.
    static TImage ImageFromPixels(int w, int h, const std::vector<uint32_t>& rgba, int flags)
    {
        TPixmap pm;
        pm.width = w;
        pm.height = h;
        for (uint32_t c : rgba)
            for (int shift : {24, 16, 8, 0}) pm.rgba.push_back(static_cast<uint8_t>(c >> shift));
        EXPECT_TRUE(SavePixmapPNG(pm, "picture.png", 6));
        return LoadImage("picture.png", flags);
    }
};

void ExpectColour(Rgb got, Rgb want, const std::string& what, int tolerance = 3)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// A 20 x 10 picture, red on its left half and green on its right, drawn at
// scale 2 and turned 90 degrees: it must stand 20 x 40 logical units (10 x 20
// pixels) about its centre, red on top (clockwise turn), green below.
TEST_P(BackEnd, SpriteLandsAtItsPositionScaleAndRotation)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) pixels.push_back(x < 10 ? 0xFF0000FFu : 0x00FF00FFu);
    TImage im = ImageFromPixels(20, 10, pixels, MaskedImage);
    ASSERT_TRUE(im);
    SetBlend(AlphaBlend);
    SetDrawScale(2, 2);
    SetDrawRotation(90);
    DrawImageFrame(im, 400, 300, 0); // window pixel (200, 150)
    ExpectColour(PixelAt(200, 143), {255, 0, 0}, "upper half");
    ExpectColour(PixelAt(200, 157), {0, 255, 0}, "lower half");
    ExpectColour(PixelAt(196, 141), {255, 0, 0}, "inside top-left");
    ExpectColour(PixelAt(203, 158), {0, 255, 0}, "inside bottom-right");
    for (auto [x, y] : {std::pair{194, 150}, {206, 150}, {200, 138}, {200, 161}})
        ExpectColour(PixelAt(x, y), {0, 0, 0}, "outside " + std::to_string(x) + "," + std::to_string(y));

    // Unrotated, the handle is the centre and the picture spans 40 x 20 logical.
    Cls();
    SetDrawRotation(0);
    DrawImageFrame(im, 400, 300, 0);
    ExpectColour(PixelAt(191, 150), {255, 0, 0}, "left half");
    ExpectColour(PixelAt(208, 150), {0, 255, 0}, "right half");
    ExpectColour(PixelAt(211, 150), {0, 0, 0}, "right of it");
    ExpectColour(PixelAt(200, 156), {0, 0, 0}, "below it");
}

TEST_P(BackEnd, RectanglesTurnAboutTheirTopLeftCorner)
{
    SetColor(0, 0, 255);
    SetDrawRotation(90);
    DrawRect(400, 400, 100, 20); // now 20 wide to the left of x 400, 100 down
    ExpectColour(PixelAt(195, 220), {0, 0, 255}, "turned rectangle");
    ExpectColour(PixelAt(205, 220), {0, 0, 0}, "right of the corner");
    ExpectColour(PixelAt(195, 195), {0, 0, 0}, "above the corner");
}

struct BlendCase {
    int blend;
    Rgb colour;
    double alpha;
    Rgb expected; // over a (100, 100, 100) background
};

TEST_P(BackEnd, EachBlendModeGivesItsColour)
{
    for (BlendCase c : {BlendCase{SolidBlend, {200, 50, 0}, 0.5, {200, 50, 0}},
                        BlendCase{AlphaBlend, {200, 50, 0}, 0.5, {150, 75, 50}},
                        BlendCase{AlphaBlend, {200, 50, 0}, 0.0, {100, 100, 100}},
                        BlendCase{LightBlend, {200, 50, 0}, 0.5, {200, 125, 100}},
                        BlendCase{LightBlend, {255, 255, 255}, 1.0, {255, 255, 255}},
                        BlendCase{ShadeBlend, {200, 50, 0}, 0.5, {78, 20, 0}},
                        BlendCase{MaskBlend, {200, 50, 0}, 0.3, {200, 50, 0}}}) {
        ResetState();
        SetColor(100, 100, 100);
        DrawRect(0, 0, 1280, 960);
        SetBlend(c.blend);
        SetColor(c.colour.r, c.colour.g, c.colour.b);
        SetAlpha(c.alpha);
        DrawRect(100, 100, 200, 200);
        ExpectColour(PixelAt(100, 100), c.expected, "blend " + std::to_string(c.blend));
        ExpectColour(PixelAt(10, 10), {100, 100, 100}, "outside, blend " + std::to_string(c.blend));
    }
}

// Mask draws texels of at least half alpha fully opaque and skips the rest;
// Alpha weighs each texel's own alpha; Shade leaves transparent texels alone.
TEST_P(BackEnd, TexelAlphaUnderMaskAlphaAndShade)
{
    TImage im = ImageFromPixels(2, 1, {0xFF000064u, 0x00FF00C8u}, 0); // alpha 100 and 200
    ASSERT_TRUE(im);
    SetAutoMidHandle(true);
    struct Case {
        int blend;
        Rgb left, right;
    };
    for (Case c : {Case{MaskBlend, {100, 100, 100}, {0, 255, 0}}, Case{AlphaBlend, {161, 61, 61}, {22, 222, 22}},
                   Case{ShadeBlend, {100, 61, 61}, {22, 100, 22}}}) {
        ResetState();
        SetColor(100, 100, 100);
        DrawRect(0, 0, 1280, 960);
        SetBlend(c.blend);
        SetColor(255, 255, 255);
        SetDrawScale(100, 100); // texels 100 logical units wide
        DrawImageFrame(im, 640, 480, 0);
        ExpectColour(PixelAt(295, 240), c.left, "left texel, blend " + std::to_string(c.blend), 4);
        ExpectColour(PixelAt(345, 240), c.right, "right texel, blend " + std::to_string(c.blend), 4);
    }
}

TEST_P(BackEnd, EmptyThingsAndBadFramesDrawNothing)
{
    TImage im = ImageFromPixels(1, 1, {0xFFFFFFFFu}, 0);
    DrawImageFrame(im, 640, 480, 1);
    DrawImageFrame(im, 640, 480, -1);
    DrawImageFrame(nullptr, 640, 480, 0);
    DrawImageFrame(LoadImage("missing.png", 3), 640, 480, 0);
    WriteBytes("broken.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_FALSE(LoadImage("broken.png", 3));
    EXPECT_FALSE(LoadAnimImage("broken.png", 16, 16, 0, 4, 3));
    SetDrawFont(nullptr);
    DrawString("nothing", 640, 480);
    EXPECT_EQ(StringWidth("nothing"), 0);
    EXPECT_EQ(FontLineHeight(), 0);
    SetDrawFont(LoadFont("missing.ttf", 20, SmoothFont));
    DrawString("nothing", 640, 480);
    TPixmap all = GrabPixmap(0, 0, 640, 480);
    for (size_t i = 0; i < all.rgba.size(); i += 4) ASSERT_EQ(all.rgba[i] + all.rgba[i + 1] + all.rgba[i + 2], 0) << i;
}

TEST_P(BackEnd, AnimationFramesAreCutLeftToRightThenDown)
{
    // 2 x 2 cells of 4 x 4: red, green / blue, white.
    std::vector<uint32_t> pixels;
    const uint32_t colours[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels.push_back(colours[(y / 4) * 2 + x / 4]);
    TPixmap pm;
    pm.width = pm.height = 8;
    for (uint32_t c : pixels)
        for (int shift : {24, 16, 8, 0}) pm.rgba.push_back(static_cast<uint8_t>(c >> shift));
    ASSERT_TRUE(SavePixmapPNG(pm, "cells.png", 9));
    TImage im = LoadAnimImage("cells.png", 4, 4, 1, 3, 1);
    ASSERT_TRUE(im);
    EXPECT_EQ(ImageFrames(im), 3);
    EXPECT_EQ(ImageWidth(im), 4);
    EXPECT_EQ(ImageHeight(im), 4);
    SetDrawScale(10, 10);
    const Rgb want[3] = {{0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int f = 0; f < 3; ++f) {
        DrawImageFrame(im, 200 + 100 * f, 200, f);
        ExpectColour(PixelAt(100 + 50 * f, 100), want[f], "frame " + std::to_string(f));
    }
}

TEST_P(BackEnd, TextUsesUnscaledMetricsAndDrawsScaled)
{
    TFont font = LoadFont(KNOTRUNNER_DATA_DIR "/Common/SVBasicManual.ttf", 24, SmoothFont);
    ASSERT_TRUE(font);
    SetDrawFont(font);
    int width = StringWidth("WWWW");
    EXPECT_GT(width, 40);
    EXPECT_LT(width, 120);
    EXPECT_EQ(StringWidth("WW") * 2, width);
    EXPECT_GE(FontLineHeight(), 24);
    EXPECT_LE(FontLineHeight(), 36);
    SetBlend(AlphaBlend);
    SetDrawScale(2, 2);
    DrawString("WWWW", 0, 0);
    EXPECT_EQ(StringWidth("WWWW"), width); // metrics ignore the draw scale
    // Drawn at scale 2 the text reaches about `width` window pixels (2 x width
    // logical units at two units per pixel) and no further.
    TPixmap strip = GrabPixmap(0, 0, 640, FontLineHeight());
    int rightmost = -1;
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            if (strip.rgba[(static_cast<size_t>(y) * 640 + x) * 4] > 128) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, width * 8 / 10);
    EXPECT_LE(rightmost, width + 2);
}

TEST_P(BackEnd, GrabbedImageDrawsBackTheSamePicture)
{
    SetColor(250, 120, 10);
    DrawRect(0, 0, 1280, 960);
    SetColor(10, 200, 90);
    DrawOval(640, 480, 640, 480);
    TPixmap before = GrabPixmap(0, 0, 640, 480);
    TImage shot = CreateImage(640, 480, 1, DynamicImage);
    GrabImage(shot, 0, 0, 0);
    Cls();
    ResetState();
    SetVirtualResolution(640, 480);
    DrawImageFrame(shot, 320, 240, 0); // handle at its centre
    TPixmap after = GrabPixmap(0, 0, 640, 480);
    EXPECT_EQ(before.rgba, after.rgba);
    ExpectColour(PixelAt(10, 10), {250, 120, 10}, "rectangle");
    ExpectColour(PixelAt(480, 360), {10, 200, 90}, "oval centre");
    ExpectColour(PixelAt(322, 242), {250, 120, 10}, "outside the oval's curve");
}

// Screens draw on over a frame they have already shown (the game-over text
// over the last board), so presenting must not lose the picture.
TEST_P(BackEnd, PresentingKeepsTheFrameToDrawOn)
{
    SetColor(200, 0, 0);
    DrawRect(0, 0, 200, 200);
    Flip(0);
    SetColor(0, 0, 200);
    DrawRect(400, 0, 200, 200);
    Flip(0);
    ExpectColour(PixelAt(50, 50), {200, 0, 0}, "drawn before presenting");
    ExpectColour(PixelAt(250, 50), {0, 0, 200}, "drawn after presenting");
}

// The frame's drawing goes to the back end when the pacing sleep begins and
// may be drawn while the program waits; later draws still land on top in
// order, and reading back or presenting sees the whole frame.
TEST_P(BackEnd, DrawingHandedOverWhileSleepingStaysInOrder)
{
    SetColor(200, 0, 0);
    DrawRect(0, 0, 400, 400); // window pixels 0..199
    SleepMillis(1);
    SetColor(0, 0, 200);
    DrawRect(200, 200, 400, 400); // 100..299, over the red
    SleepMillis(1);
    SetBlend(AlphaBlend);
    SetAlpha(0.5);
    SetColor(0, 200, 0);
    DrawRect(300, 300, 400, 400); // 150..349, half over both
    SleepMillis(1);
    for (bool presented : {false, true}) {
        if (presented) Flip(0);
        std::string when = presented ? " after presenting" : " before presenting";
        ExpectColour(PixelAt(50, 50), {200, 0, 0}, "first draw" + when);
        ExpectColour(PixelAt(120, 120), {0, 0, 200}, "second over the first" + when);
        ExpectColour(PixelAt(175, 175), {0, 100, 100}, "third blended over the second" + when);
        ExpectColour(PixelAt(320, 320), {0, 100, 0}, "third alone" + when);
    }
}

// Filtered sampling reads the four texels around each position, clamped to
// the picture: at any scale, turn or place, partly or wholly off the window,
// a picture of one colour draws that colour and nothing else.
TEST_P(BackEnd, FilteredPicturesSampleOnlyTheirOwnTexels)
{
    TImage im = ImageFromPixels(4, 4, std::vector<uint32_t>(16, 0x28A0DCFFu), FilteredImage);
    ASSERT_TRUE(im);
    struct Case {
        double scaleX, scaleY, rotation, x, y;
        bool visible;
    };
    for (Case c :
         {Case{1e6, 1e6, 0, 640, 480, true}, Case{1e-6, 1e-6, 30, 640, 480, false}, Case{3, 0.01, 37, 1279, 959, true},
          Case{500, 500, 45, -100, -100, true}, Case{0.5, 40, -10, 0, 0, true}, Case{7.3, 5.1, 123.4, 640, 480, true},
          Case{2, 2, 0, 1300, 480, false}, Case{1e4, 1e-4, 89.9, 640, 480, false},
          Case{1e4, 0.3, 89.9, 640, 480, true}}) {
        Cls();
        ResetState();
        SetBlend(AlphaBlend);
        SetDrawScale(c.scaleX, c.scaleY);
        SetDrawRotation(c.rotation);
        DrawImageFrame(im, c.x, c.y, 0);
        SleepMillis(1);
        TPixmap shot = GrabPixmap(0, 0, 640, 480);
        int drawn = 0, stray = 0;
        for (size_t i = 0; i < shot.rgba.size(); i += 4) {
            int r = shot.rgba[i], g = shot.rgba[i + 1], b = shot.rgba[i + 2];
            if (r == 0 && g == 0 && b == 0) continue;
            if (std::abs(r - 0x28) <= 3 && std::abs(g - 0xA0) <= 3 && std::abs(b - 0xDC) <= 3) ++drawn;
            else ++stray;
        }
        std::string what = "scale " + std::to_string(c.scaleX) + " x " + std::to_string(c.scaleY) + ", turned " +
                           std::to_string(c.rotation) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(stray, 0) << what;
        EXPECT_EQ(drawn > 0, c.visible) << what << ": " << drawn << " pixels";
    }
}

std::string BackEndName(const ::testing::TestParamInfo<int>& param)
{
    static const std::array<std::string, 3> names = {"OpenGL", "OpenGLES2", "Software"};
    return names[static_cast<size_t>(param.param)];
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, BackEnd, ::testing::Values(OpenGLDriver, GLES2Driver, SoftwareDriver),
                         BackEndName);

TEST(Png, RoundTripsAndHonoursCompression)
{
    TPixmap pm;
    pm.width = 96;
    pm.height = 64;
    for (int y = 0; y < pm.height; ++y)
        for (int x = 0; x < pm.width; ++x)
            for (int c : {x * 2, y * 3, (x ^ y) & 0xF0, 255 - x}) pm.rgba.push_back(static_cast<uint8_t>(c));
    std::string stored = ::testing::TempDir() + "/stored.png", packed = ::testing::TempDir() + "/packed.png";
    ASSERT_TRUE(SavePixmapPNG(pm, stored, 0));
    ASSERT_TRUE(SavePixmapPNG(pm, packed, 9));
    EXPECT_LT(ReadBytes(packed).size() * 2, ReadBytes(stored).size());
    for (const std::string& path : {stored, packed}) {
        TPixmap back = LoadPixmapPNG(path);
        EXPECT_EQ(back.width, 96);
        EXPECT_EQ(back.height, 64);
        EXPECT_EQ(back.rgba, pm.rgba) << path;
    }
    // A failure says why, in the system's words where the system refused.
    struct Failure {
        TPixmap picture;
        std::string path, why;
    };
    for (const Failure& f : {Failure{TPixmap{}, packed, "no picture to save"},
                             Failure{pm, ::testing::TempDir() + "/no/such/folder.png", "No such file or directory"},
                             Failure{pm, ::testing::TempDir(), "Is a directory"}}) {
        std::string why;
        EXPECT_FALSE(SavePixmapPNG(f.picture, f.path, 9, &why)) << f.path;
        EXPECT_EQ(why, f.why) << f.path;
    }
    EXPECT_FALSE(SavePixmapPNG(pm, ::testing::TempDir() + "/no/such/folder.png", 9)); // no reason wanted
}

} // namespace
