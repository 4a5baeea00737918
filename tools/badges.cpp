// badges.cpp - the 16 achievement badges (271/badges.png, 64 x 64 cells).
//
// Called by assetgen.cpp. Rows are metal tiers (bronze, silver, gold,
// amethyst), columns are outlines (medal, shield, hexagon, rosette), and each
// badge carries its own emblem or number, so no two look alike even in grey.
// Numbers are lettered with the game's heading font; throws
// std::runtime_error if it cannot be read.
#include "assetgen.h"

#include <array>
#include <cmath>

namespace {

// Each badge is one 64 x 64 cell; the sheet is 4 x 4 cells, 256 x 256 pixels.
constexpr int kCell = 64;

// The two ends of a badge's metal gradient, running from the light upper left to the dark lower
// right.
struct Metal {
    Rgba light, dark;
};

// One enamel colour per column (outline). A medal's ribbon uses the next column's colour, wrapping
// after the last.
constexpr std::array<uint32_t, 4> kEnamel = {0x2A63D8, 0xD2353A, 0x23A455, 0x7A3BD0};

// One metal per row, chosen by i / 4 in PaintBadges.
const std::array<Metal, 4> kMetals = {Metal{Hex(0xF6C08A), Hex(0x7A3E14)}, Metal{Hex(0xFFFFFF), Hex(0x6E7886)},
                                      Metal{Hex(0xFFF4A8), Hex(0xA36A00)}, Metal{Hex(0xF3E4FF), Hex(0x4E2A8C)}};

// The outline starts at the top-left corner and follows a top edge that dips up to 2.5 units at
// its middle. It then runs down the right side, which curves inward to a point at c.x on the
// bottom, and back up the mirrored left side; the polygon closes to the first point. The sides
// stay straight down to the shoulder, 42% of the height below the top; for top 7 and bottom 60
// that is 7 + 53 * 0.42 = 29.26.
Polygon Shield(Vec2 c, double halfWidth, double top, double bottom)
{
    Polygon p;
    const double shoulder = top + (bottom - top) * 0.42;
    p.push_back({c.x - halfWidth, top});
    for (int i = 0; i <= 8; ++i) // slight dip along the top edge
        p.push_back({c.x - halfWidth + 2 * halfWidth * i / 8, top + 2.5 * std::sin(kPi * i / 8)});
    for (int i = 0; i <= 16; ++i) {
        const double t = static_cast<double>(i) / 16;
        p.push_back({c.x + halfWidth * (1 - t * t), shoulder + (bottom - shoulder) * std::sin(t * kPi / 2)});
    }
    for (int i = 16; i >= 0; --i) {
        const double t = static_cast<double>(i) / 16;
        p.push_back({c.x - halfWidth * (1 - t * t), shoulder + (bottom - shoulder) * std::sin(t * kPi / 2)});
    }
    return p;
}

// Columns 0 to 2 map to medal, shield and hexagon; every other value gives the rosette star.
Polygon Outer(int shape)
{
    switch (shape) {
    case 0: return Circle({32, 36}, 22);
    case 1: return Shield({32, 0}, 23, 7, 60);
    case 2: return RegularPolygon({32, 33}, 28, 6);
    default: return Star({32, 33}, 28.5, 25, 16);
    }
}

// The enamel field inside each outline is the same shape, smaller, except the rosette, which takes
// a plain circle.
Polygon Inner(int shape)
{
    switch (shape) {
    case 0: return Circle({32, 36}, 16.5);
    case 1: return Shield({32, 0}, 17.5, 12.5, 52);
    case 2: return RegularPolygon({32, 33}, 22, 6);
    default: return Circle({32, 33}, 19.5);
    }
}

// --- emblems (drawn white around the enamel centre) ---------------------------

const Rgba kInk = Hex(0xFFFFFF);

// Every emblem is painted in its own image around c, so PaintBadges can shadow the emblem alone
// before laying it on the badge.
void EmblemDot(Image& img, Vec2 c)
{
    Fill(img, Path{Circle(c, 7)}, Radial({c.x - 2, c.y - 2}, 9, kInk, Hex(0xFFC0D0)));
}

void EmblemStar(Image& img, Vec2 c) { Fill(img, Path{Star(c, 10, 4.2, 5)}, Solid(kInk)); }

// One full sine period over 18 units, from 9 below c to 9 above it, with an oval head just above
// the top end.
void EmblemSnake(Image& img, Vec2 c)
{
    std::vector<Vec2> s;
    for (int i = 0; i <= 30; ++i) {
        const double t = static_cast<double>(i) / 30;
        s.push_back({c.x + 6 * std::sin(t * 2 * kPi), c.y + 9 - 18 * t});
    }
    Fill(img, Stroke(s, 3.6), Solid(kInk));
    Fill(img, Path{Ellipse({c.x + 0.5, c.y - 10}, 3.6, 3, 0)}, Solid(kInk));
}

void EmblemBolt(Image& img, Vec2 c)
{
    Fill(img,
         Path{Polygon{{c.x + 3, c.y - 11},
                      {c.x - 7, c.y + 2},
                      {c.x - 1, c.y + 2},
                      {c.x - 3, c.y + 11},
                      {c.x + 7, c.y - 2},
                      {c.x + 1, c.y - 2}}},
         Solid(kInk));
}

// The dial is a ring made by subtracting the inner disc's mask from the outer one. The two strokes
// from c are the hands.
void EmblemClock(Image& img, Vec2 c)
{
    Fill(img, Minus(Raster(Circle(c, 10), kCell, kCell), Raster(Circle(c, 7.6), kCell, kCell)), Solid(kInk));
    Fill(img, Stroke({c, {c.x, c.y - 6}}, 2), Solid(kInk));
    Fill(img, Stroke({c, {c.x + 4.5, c.y + 2}}, 2), Solid(kInk));
}

void EmblemBomb(Image& img, Vec2 c)
{
    Fill(img, Path{Circle({c.x - 1, c.y + 2}, 8)}, Solid(kInk));
    Fill(img, Stroke({{c.x + 4, c.y - 4}, {c.x + 7, c.y - 8}, {c.x + 9, c.y - 9}}, 2), Solid(kInk));
    Fill(img, Path{Star({c.x + 9.5, c.y - 10}, 4, 1.4, 6)}, Solid(Hex(0xFFE070)));
}

void EmblemCrown(Image& img, Vec2 c)
{
    Fill(img,
         Path{Polygon{{c.x - 11, c.y - 6},
                      {c.x - 5, c.y},
                      {c.x, c.y - 9},
                      {c.x + 5, c.y},
                      {c.x + 11, c.y - 6},
                      {c.x + 9, c.y + 6},
                      {c.x - 9, c.y + 6}}},
         Solid(kInk));
    Fill(img, Path{Rect(c.x - 9, c.y + 7.5, c.x + 9, c.y + 10)}, Solid(kInk));
}

void EmblemHeart(Image& img, Vec2 c)
{
    Fill(img,
         Union({Circle({c.x - 4.4, c.y - 3}, 5.6), Circle({c.x + 4.4, c.y - 3}, 5.6),
                Polygon{{c.x - 9.7, c.y - 1}, {c.x + 9.7, c.y - 1}, {c.x, c.y + 10}}}),
         Solid(kInk));
}

void EmblemGem(Image& img, Vec2 c)
{
    Fill(img,
         Path{Polygon{
             {c.x - 10, c.y - 3}, {c.x - 5, c.y - 9}, {c.x + 5, c.y - 9}, {c.x + 10, c.y - 3}, {c.x, c.y + 10}}},
         Solid(kInk));
    Fill(img, Path{Polygon{{c.x - 10, c.y - 3}, {c.x + 10, c.y - 3}, {c.x, c.y + 10}}}, Solid(Hex(0xD8E4FF)));
}

// With x = sin t and y = sin t cos t, the curve passes c twice in a figure eight. The 65 points
// run t from 0 to 2 pi, so the last point meets the first.
void EmblemKnot(Image& img, Vec2 c)
{
    std::vector<Vec2> loop;
    for (int i = 0; i <= 64; ++i) {
        const double t = 2 * kPi * i / 64;
        loop.push_back({c.x + 10 * std::sin(t), c.y + 6 * std::sin(t) * std::cos(t)});
    }
    Fill(img, Stroke(loop, 2.8), Solid(kInk));
}

void EmblemTrophy(Image& img, Vec2 c)
{
    Fill(img,
         Path{Polygon{{c.x - 7, c.y - 10},
                      {c.x + 7, c.y - 10},
                      {c.x + 6, c.y - 2},
                      {c.x + 2, c.y + 2},
                      {c.x - 2, c.y + 2},
                      {c.x - 6, c.y - 2}}},
         Solid(kInk));
    Fill(img, Stroke(Arc({c.x - 7, c.y - 6}, 3, kPi / 2, 3 * kPi / 2, 8), 1.8), Solid(kInk));
    Fill(img, Stroke(Arc({c.x + 7, c.y - 6}, 3, -kPi / 2, kPi / 2, 8), 1.8), Solid(kInk));
    Fill(img, Path{Rect(c.x - 1.5, c.y + 1, c.x + 1.5, c.y + 6)}, Solid(kInk));
    Fill(img, Path{RoundRect(c.x - 6, c.y + 6, c.x + 6, c.y + 10, 1)}, Solid(kInk));
}

void EmblemStars(Image& img, Vec2 c)
{
    Fill(img, Path{Star({c.x, c.y - 4}, 8, 3.4, 5)}, Solid(kInk));
    Fill(img, Path{Star({c.x - 9, c.y + 6}, 5.5, 2.3, 5)}, Solid(kInk));
    Fill(img, Path{Star({c.x + 9, c.y + 6}, 5.5, 2.3, 5)}, Solid(kInk));
}

// One or two digits are set at 26 and three at 19, so "100" and "500" still fit the field. The
// text is centred across by half its width; the y is pushed down by half the cap height, which
// centres capitals on c when that y is the baseline.
void EmblemNumber(Image& img, Vec2 c, const std::string& digits, const std::string& font)
{
    const double size = digits.size() <= 2 ? 26 : 19;
    const TextShape t = ShapeText(font, digits, size, 0);
    Fill(img, TextPath(t, {c.x - t.width / 2, c.y + t.capHeight / 2}), Solid(kInk));
}

} // namespace

Image PaintBadges(const FontFiles& fonts)
{
    Image sheet = NewImage(kCell * 4, kCell * 4);
    for (int i = 0; i < 16; ++i) {
        // Row i / 4 is the metal tier and column i % 4 the outline; for example i = 6 is silver
        // (row 1) with the hexagon (column 2).
        const int tier = i / 4, shape = i % 4;
        const Metal& metal = kMetals[tier];
        Image badge = NewImage(kCell, kCell);
        // The ribbon is drawn first, so the medal body covers the ribbon's lower ends.
        if (shape == 0) { // ribbon tails behind the medal
            const Rgba ribbon = Hex(kEnamel[(tier + 1) % 4]);
            Fill(badge, Path{Polygon{{14, 0}, {26, 0}, {34, 20}, {24, 24}}}, Solid(Scaled(ribbon, 0.8)));
            Fill(badge, Path{Polygon{{50, 0}, {38, 0}, {30, 20}, {40, 24}}}, Solid(ribbon));
            Fill(badge, Path{Rect(24.5, 0, 25.8, 20)}, Solid(Hex(0xFFFFFF)), 0.5);
        }
        const Polygon outer = Outer(shape), inner = Inner(shape);
        const Mask outerMask = Raster(outer, kCell, kCell), innerMask = Raster(inner, kCell, kCell);
        Fill(badge, outerMask, Linear({10, 6}, metal.light, {54, 60}, metal.dark));
        Bevel(badge, outerMask, 4, 1.6);
        const Rgba enamel = Hex(kEnamel[shape]);
        // Each centre matches that column's inner field: medal 36 and hexagon or rosette 33. The
        // shield uses 30, within its inner field from 12.5 to 52.
        const Vec2 centre = shape == 0 ? Vec2{32, 36} : shape == 1 ? Vec2{32, 30} : Vec2{32, 33};
        Fill(badge, innerMask, Radial({centre.x - 5, centre.y - 7}, 26, Scaled(enamel, 1.35), Scaled(enamel, 0.55)));
        // A negative bevel strength makes the enamel look sunk below the metal rim.
        Bevel(badge, innerMask, 3, -1.4);
        Fill(badge, InnerEdge(outerMask, 1), Solid(Scaled(metal.dark, 0.6)), 0.9);

        Image emblem = NewImage(kCell, kCell);
        // The emblem is chosen by the badge's overall index; indices 1, 5, 9 and 13 get the
        // numbers 10, 50, 100 and 500.
        switch (i) {
        case 0: EmblemDot(emblem, centre); break;
        case 1: EmblemNumber(emblem, centre, "10", fonts.highway); break;
        case 2: EmblemStar(emblem, centre); break;
        case 3: EmblemSnake(emblem, centre); break;
        case 4: EmblemBolt(emblem, centre); break;
        case 5: EmblemNumber(emblem, centre, "50", fonts.highway); break;
        case 6: EmblemClock(emblem, centre); break;
        case 7: EmblemBomb(emblem, centre); break;
        case 8: EmblemCrown(emblem, centre); break;
        case 9: EmblemNumber(emblem, centre, "100", fonts.highway); break;
        case 10: EmblemHeart(emblem, centre); break;
        case 11: EmblemGem(emblem, centre); break;
        case 12: EmblemKnot(emblem, centre); break;
        case 13: EmblemNumber(emblem, centre, "500", fonts.highway); break;
        case 14: EmblemTrophy(emblem, centre); break;
        default: EmblemStars(emblem, centre); break;
        }
        DropShadow(emblem, 1, 1, 1.5, Hex(0x000000, 0.7));
        Over(badge, emblem, 0, 0);
        // A blurred, tilted oval at the upper left adds a gloss highlight over the metal and the
        // emblem.
        Fill(badge, Blur(Raster(Ellipse({22, 18}, 9, 4, -0.6), kCell, kCell), 4), Solid(Hex(0xFFFFFF)), 0.35);
        DropShadow(badge, 1, 2, 3, Hex(0x000000, 0.55));
        // Placed by the same row and column as tier and shape, so the sheet's rows are metals and
        // its columns are outlines.
        Over(sheet, badge, (i % 4) * kCell, (i / 4) * kCell);
    }
    return sheet;
}
