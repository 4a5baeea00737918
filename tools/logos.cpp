// logos.cpp - the three wordmarks: the game title (271/logo.png), the series
// logo (Common/lumbrix.png) and the community logo (Common/Brackwell.png).
//
// Called by assetgen.cpp with the font files the game ships, so the logos
// share their letterforms with the menus. Letters come from FreeType as
// outlines, get gradient fills, bevel light, layered outlines and a drop
// shadow on a transparent ground. Throws std::runtime_error if a font cannot
// be read.
#include "assetgen.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales a string so it is exactly `width` pixels wide.
TextShape FitText(const std::string& font, const std::string& text, double width, double tracking)
{
    const TextShape probe = ShapeText(font, text, 100, tracking);
    return ShapeText(font, text, 100 * width / probe.width, tracking * width / probe.width);
}

double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A tube of overlapping lit discs along `spine`, tail first; thicker towards
// the head, with darker bands and a row of spine diamonds for the scaly look.
void SnakeBody(Image& img, const std::vector<Vec2>& spine, double tailRadius, double headRadius, Rgba light, Rgba dark,
               Rgba marking)
{
    double travelled = 0;
    for (size_t i = 0; i < spine.size(); ++i) {
        if (i > 0) travelled += std::hypot(spine[i].x - spine[i - 1].x, spine[i].y - spine[i - 1].y);
        const double t = static_cast<double>(i) / static_cast<double>(spine.size() - 1);
        const double r = tailRadius + (headRadius - tailRadius) * Smooth(t * 1.6);
        const Vec2 p = spine[i];
        const bool band = std::fmod(travelled, 11.0) < 5.5;
        const Rgba top = band ? light : Scaled(light, 0.86);
        Fill(img, Path{Circle(p, r)}, Radial({p.x - r * 0.35, p.y - r * 0.5}, r * 1.7, top, dark));
    }
    travelled = 0;
    for (size_t i = 1; i + 1 < spine.size(); ++i) {
        const double step = std::hypot(spine[i].x - spine[i - 1].x, spine[i].y - spine[i - 1].y);
        if (std::fmod(travelled + step, 16.0) < std::fmod(travelled, 16.0)) {
            const double t = static_cast<double>(i) / static_cast<double>(spine.size() - 1);
            const double r = tailRadius + (headRadius - tailRadius) * Smooth(t * 1.6);
            const double a = std::atan2(spine[i + 1].y - spine[i - 1].y, spine[i + 1].x - spine[i - 1].x);
            const Vec2 p{spine[i].x - r * 0.18 * std::sin(a) * -1, spine[i].y - r * 0.18};
            Fill(img, Path{Ellipse(p, r * 0.55, r * 0.32, a)}, Solid(marking), 0.85);
        }
        travelled += step;
    }
}

void SnakeHead(Image& img, Vec2 neck, double angle, double size)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const auto at = [&](double forward, double side) {
        return Vec2{neck.x + forward * c - side * s, neck.y + forward * s + side * c};
    };
    const Vec2 centre = at(size * 0.55, 0);
    // Forked tongue first so the head covers its root.
    const Vec2 tip = at(size * 1.75, 0);
    Fill(img, Stroke({at(size * 1.1, 0), tip}, size * 0.14), Solid(Hex(0xE0203A)));
    Fill(img, Stroke({tip, at(size * 2.05, -size * 0.22)}, size * 0.12), Solid(Hex(0xE0203A)));
    Fill(img, Stroke({tip, at(size * 2.05, size * 0.22)}, size * 0.12), Solid(Hex(0xE0203A)));
    const Path head = {Ellipse(centre, size * 1.0, size * 0.78, angle)};
    Fill(img, head, Radial({centre.x - size * 0.3, centre.y - size * 0.45}, size * 1.6, Hex(0xB8F77E), Hex(0x145C25)));
    for (const double side : {-0.42, 0.42}) {
        const Vec2 eye = at(size * 0.85, side * size);
        Fill(img, Path{Circle(eye, size * 0.27)}, Solid(Hex(0xFFF9D0)));
        const Vec2 pupil = at(size * 0.92, side * size * 0.9);
        Fill(img, Path{Circle(pupil, size * 0.15)}, Solid(Hex(0x101010)));
        Fill(img, Path{Circle({pupil.x - size * 0.05, pupil.y - size * 0.06}, size * 0.055)}, Solid(Hex(0xFFFFFF)));
    }
}

// The arcade letter treatment: gradient, gloss, bevel, two outlines, shadow.
Image ArcadeLetters(int width, int height, const Path& letters, double top, double bottom, Rgba hi, Rgba mid, Rgba lo,
                    Rgba ink, Rgba rim, double inkWidth, double embolden = 0)
{
    Image img = NewImage(width, height);
    Mask shape = Raster(letters, width, height);
    if (embolden > 0) shape = Dilate(shape, embolden);
    Fill(img, shape, Linear3({0, top}, hi, mid, {0, bottom}, lo));
    Mask gloss = shape;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gloss.cover[static_cast<size_t>(y * width + x)] *=
                static_cast<float>(Smooth((top + (bottom - top) * 0.48 - y) / 4));
    Fill(img, gloss, Solid(Hex(0xFFFFFF)), 0.28);
    Bevel(img, shape, 5, 1.3);
    Fill(img, InnerEdge(shape, 1.3), Solid(Scaled(lo, 0.55)), 0.8);
    Outline(img, inkWidth, ink);
    Outline(img, 1.6, rim);
    return img;
}

std::vector<Vec2> WaveSpine(double x0, double x1, double centreY, double amplitude, double wavelength, double phase)
{
    std::vector<Vec2> spine;
    for (double x = x0; x <= x1; x += 1.5)
        spine.push_back({x, centreY + amplitude * std::sin(2 * kPi * (x - x0) / wavelength + phase)});
    return spine;
}

// Fades `top` in and out along x, so the snake seems to pass over some letters.
Image WeaveMask(const Image& top, const std::vector<std::pair<double, double>>& overRanges)
{
    Mask keep = NewMask(top.width, top.height);
    for (int x = 0; x < top.width; ++x) {
        double v = 0;
        for (const auto& [a, b] : overRanges) v = std::max(v, Smooth((x - a) / 5) * Smooth((b - x) / 5));
        for (int y = 0; y < top.height; ++y) keep.cover[static_cast<size_t>(y * top.width + x)] = static_cast<float>(v);
    }
    Image out = top;
    Clip(out, keep);
    return out;
}

} // namespace

Image PaintTitleLogo(const FontFiles& fonts)
{
    constexpr int kW = 640, kH = 200;
    const TextShape text = FitText(fonts.highway, "KNOTRUNNER", 536, 6);
    const double baseline = 96 + text.capHeight / 2;
    const double left = (kW - text.width) / 2 - 8;
    Path letters = Sheared(TextPath(text, {left, baseline}), 0.16, baseline - text.capHeight / 2);

    // The snake threads through the word, under and over, like a running knot.
    Image snake = NewImage(kW, kH);
    const std::vector<Vec2> spine = WaveSpine(14, 560, 98, 60, 276, kPi * 0.15);
    SnakeBody(snake, spine, 3.5, 15, Hex(0x8FEA5E), Hex(0x135A22), Hex(0xF2D03A));
    const Vec2 end = spine.back(), before = spine[spine.size() - 6];
    SnakeHead(snake, end, std::atan2(end.y - before.y, end.x - before.x), 22);
    Outline(snake, 3, Hex(0x08200E, 0.95));

    Image word = ArcadeLetters(kW, kH, letters, baseline - text.capHeight, baseline, Hex(0xFFF8B8), Hex(0xFFC21C),
                               Hex(0xFF4A00), Hex(0x250A3A), Hex(0xFFE7A0), 5.5);
    Image logo = NewImage(kW, kH);
    Over(logo, snake, 0, 0);
    Over(logo, word, 0, 0);
    // The thin tail and the head come over the word; the thick body stays
    // behind it so every letter still reads.
    Over(logo, WeaveMask(snake, {{0, 62}, {548, kW + 10}}), 0, 0);
    DropShadow(logo, 5, 7, 7, Hex(0x000000, 0.55));
    return logo;
}

Image PaintSeriesLogo(const FontFiles& fonts)
{
    constexpr int kW = 512, kH = 256;
    const TextShape text = FitText(fonts.brasslock, "LUMBRIX", 420, 4);
    const double baseline = 132 + text.capHeight / 2;
    const Path letters = TextPath(text, {(kW - text.width) / 2, baseline});

    // An orbit swoosh framing the word: thin at its ends, full in the middle,
    // ending in a sparkle that sits in front of the letters.
    Image swoosh = NewImage(kW, kH);
    const Vec2 c{256, 134};
    const double tilt = -0.14;
    std::vector<Vec2> orbit;
    constexpr int kSteps = 1400;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = kPi * 0.62 + 2 * kPi * 0.86 * i / kSteps;
        const double x = 236 * std::cos(a), y = 74 * std::sin(a);
        orbit.push_back({c.x + x * std::cos(tilt) - y * std::sin(tilt), c.y + x * std::sin(tilt) + y * std::cos(tilt)});
    }
    for (size_t i = 0; i < orbit.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(orbit.size() - 1);
        const double r = 1.2 + 7.5 * std::sin(kPi * t);
        Fill(swoosh, Path{Circle(orbit[i], r)}, Solid(Mix(Hex(0xFFD04A), Hex(0xFF6A1A), t)));
    }
    Outline(swoosh, 2, Hex(0x0B1633, 0.9));
    Image sparkle = NewImage(kW, kH);
    const Vec2 spark = orbit.back();
    Fill(sparkle, Blur(Raster(Circle(spark, 10), kW, kH), 12), Solid(Hex(0xFFF0B0)), 0.9);
    Fill(sparkle, Path{Star(spark, 20, 3.5, 4)}, Solid(Hex(0xFFFFFF)));
    Fill(sparkle, Path{Star(spark, 10, 2.5, 4, kPi / 4)}, Solid(Hex(0xFFFFFF)), 0.8);

    const Image word = ArcadeLetters(kW, kH, letters, baseline - text.capHeight, baseline, Hex(0xFFFFFF), Hex(0xA9C8FF),
                                     Hex(0x2A55C8), Hex(0x0B1633), Hex(0xD8E6FF), 5);
    Image logo = NewImage(kW, kH);
    Over(logo, swoosh, 0, 0);
    Over(logo, word, 0, 0);
    Over(logo, sparkle, 0, 0);
    DropShadow(logo, 4, 6, 7, Hex(0x000000, 0.5));
    return logo;
}

Image PaintCommunityLogo(const FontFiles& fonts)
{
    constexpr int kW = 512, kH = 256;
    Image logo = NewImage(kW, kH);
    // Emblem: a stone well under a peaked roof, on a teal disc.
    const Vec2 c{104, 128};
    Fill(logo, Path{Circle(c, 86)}, Radial({c.x - 25, c.y - 30}, 120, Hex(0x3FE0C8), Hex(0x07505A)));
    const Mask disc = Raster(Circle(c, 86), kW, kH);
    Bevel(logo, disc, 10, 1.0);
    Fill(logo, Minus(Raster(Circle(c, 78), kW, kH), Raster(Circle(c, 73), kW, kH)), Solid(Hex(0xEFFFFB)), 0.9);
    Image well = NewImage(kW, kH);
    const Rgba stone = Hex(0xF4FFFC);
    Fill(well,
         Path{Polygon{{c.x - 50, c.y - 26},
                      {c.x, c.y - 62},
                      {c.x + 50, c.y - 26},
                      {c.x + 42, c.y - 20},
                      {c.x, c.y - 49},
                      {c.x - 42, c.y - 20}}},
         Solid(stone));
    Fill(well, Path{Rect(c.x - 35, c.y - 24, c.x - 28, c.y + 14)}, Solid(stone));
    Fill(well, Path{Rect(c.x + 28, c.y - 24, c.x + 35, c.y + 14)}, Solid(stone));
    Fill(well, Path{Rect(c.x - 30, c.y - 14, c.x + 30, c.y - 11)}, Solid(stone));
    Fill(well, Path{Rect(c.x - 1.2, c.y - 12, c.x + 1.2, c.y + 2)}, Solid(stone));
    Fill(well, Path{RoundRect(c.x - 7, c.y + 1, c.x + 7, c.y + 11, 2)}, Solid(stone));
    for (int row = 0; row < 3; ++row)
        for (int col = -1; col < 6; ++col) {
            const double start = c.x - 44 + col * 18 + (row % 2 ? 9 : 0);
            const double x0 = std::max(start, c.x - 44), x1 = std::min(start + 16, c.x + 44);
            if (x1 - x0 < 3) continue;
            Fill(well, Path{RoundRect(x0, c.y + 16 + row * 12, x1, c.y + 26 + row * 12, 2)}, Solid(stone));
        }
    Clip(well, Raster(Circle(c, 70), kW, kH));
    Outline(well, 1.5, Hex(0x04343A, 0.6));
    Over(logo, well, 0, 0);

    const TextShape text = FitText(fonts.november, "Brackwell", 292, 1);
    const double baseline = 128 + text.capHeight / 2;
    const Path letters = TextPath(text, {206, baseline});
    const Image word = ArcadeLetters(kW, kH, letters, baseline - text.capHeight * 1.05, baseline, Hex(0xFFFFFF),
                                     Hex(0xBDF5EC), Hex(0x2BB3A0), Hex(0x062E33), Hex(0xD8FFF8, 0.8), 4, 1.6);
    Over(logo, word, 0, 0);
    DropShadow(logo, 4, 6, 7, Hex(0x000000, 0.5));
    return logo;
}
