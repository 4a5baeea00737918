// board.cpp - the play-field art: piece frames (271/gfx.png) and the ground
// tile (271/grass.png).
//
// Called by assetgen.cpp. Pieces are painted at 64 px and shown at 32 px, so
// shapes are bold and each kind differs in outline as well as colour: rounded
// scaly square (trail), faceted star (bonus), glowing disc (dot), brick square
// (block), riveted plate (border), black ball with fuse (bomb). The ground is
// built from periodic noise and wrapped blades so it tiles on both axes.
// Cannot fail.
#include "assetgen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each piece is one 64 x 64 frame on a 4 x 4 sheet; kRecipes fills frames 0 to 9.
constexpr int kFrame = 64;

// Rasterises at frame size, so every mask lines up with the frame image it is used on.
Mask ShapeMask(const Path& path) { return Raster(path, kFrame, kFrame); }

// --- trail segment and head ---------------------------------------------------

void SnakeSkin(Image& img, const Mask& body, uint32_t seed)
{
    // The base is a radial green gradient lit from near the upper left. The scale pass is painted
    // in a separate image and clipped to the body before compositing, so no scale spills past the
    // outline.
    Fill(img, body, Radial({24, 22}, 44, Hex(0x8EE65A), Hex(0x145C25)));
    // Overlapping scales, row by row; each is a darker crescent under a lighter face.
    Image scales = NewImage(kFrame, kFrame);
    for (int row = 0; row < 8; ++row)
        for (int col = -1; col < 7; ++col) {
            // Odd rows are shifted by half a scale, and the columns start at -1 so shifted rows
            // still reach the left edge. For example, row 1, column -1 gives cx = -11 + 5.5 + 4 =
            // -1.5 and cy = 10.5.
            const double cx = col * 11.0 + (row % 2 ? 5.5 : 0) + 4, cy = row * 8.5 + 2;
            // The noise varies rim darkness from scale to scale; the seed argument makes the trail
            // and the head differ.
            const double n = TileNoise(cx * 0.3, cy * 0.3, 64, seed);
            const Mask face = Raster(Circle({cx, cy}, 6.2), kFrame, kFrame);
            // The face minus a slightly smaller disc raised by 1.6 units leaves a crescent along
            // each scale's lower edge.
            const Mask rim = Minus(face, Raster(Circle({cx, cy - 1.6}, 5.4), kFrame, kFrame));
            Fill(scales, face, Radial({cx - 1.5, cy - 2.5}, 8, Hex(0xB6F58A, 0.35), Hex(0x2E8A34, 0.05)));
            Fill(scales, rim, Solid(Hex(0x0B3A17, 0.55 + 0.2 * n)));
        }
    Clip(scales, body);
    Over(img, scales, 0, 0);
    Bevel(img, body, 9, 1.6);
    Fill(img, InnerEdge(body, 1.4), Solid(Hex(0x06260E, 0.7)));
}

void PaintTrail(Image& img)
{
    // The trail square is inset 4 units with radius 17. The head uses a larger radius, so the two
    // differ in outline as well as in detail.
    const Mask body = ShapeMask({RoundRect(4, 4, 60, 60, 17)});
    SnakeSkin(img, body, 17);
    Fill(img, Blur(Raster(Ellipse({23, 19}, 12, 6, -0.5), kFrame, kFrame), 5), Solid(Hex(0xFFFFFF)), 0.35);
}

void PaintHead(Image& img)
{
    // The eyes sit at x 21 and 43 with dark pupils and white glints; the two small ovals near the
    // bottom are nostrils.
    const Mask body = ShapeMask({RoundRect(3, 3, 61, 61, 24)});
    SnakeSkin(img, body, 31);
    for (const double ex : {21.0, 43.0}) {
        Fill(img, Path{Circle({ex, 26}, 8)}, Radial({ex - 2, 23}, 9, Hex(0xFFFFF0), Hex(0xC9D6A0)));
        Fill(img, Path{Ellipse({ex + 1, 27}, 3, 5.5)}, Solid(Hex(0x101010)));
        Fill(img, Path{Circle({ex - 1, 24}, 1.6)}, Solid(Hex(0xFFFFFF)));
    }
    Fill(img, Path{Ellipse({26, 45}, 2, 1.3)}, Solid(Hex(0x0B3A17)));
    Fill(img, Path{Ellipse({38, 45}, 2, 1.3)}, Solid(Hex(0x0B3A17)));
}

// --- bonus ---------------------------------------------------------------------

void PaintBonus(Image& img)
{
    const Vec2 c{32, 34};
    const Polygon star = Star(c, 31, 14.5, 5);
    // The glow behind uses a fatter star (inner radius 18 against 14.5), blurred by 8, so the halo
    // reaches past the star's points.
    Fill(img, Blur(Raster(Star(c, 31, 18, 5), kFrame, kFrame), 8), Solid(Hex(0xFFE04A)), 0.75);
    Image body = NewImage(kFrame, kFrame);
    // The light comes from -3/4 pi, the upper left when y points down.
    const double light = -kPi * 0.75;
    for (size_t i = 0; i < star.size(); ++i) {
        const Vec2 a = star[i], b = star[(i + 1) % star.size()];
        const double mid = std::atan2((a.y + b.y) / 2 - c.y, (a.x + b.x) / 2 - c.x);
        // Each triangle from the centre to one edge is shaded by how closely that edge's middle
        // faces the light. Alternate facets are raised or lowered by 0.12 so neighbours stay
        // distinct even when they face alike.
        const double shade = 0.5 + 0.5 * std::cos(mid - light) + (i % 2 ? -0.12 : 0.12);
        Fill(body, Path{Polygon{c, a, b}}, Solid(Mix(Hex(0xD08A10), Hex(0xFFF6C0), shade)));
    }
    const Mask shape = Raster(star, kFrame, kFrame);
    Fill(body, InnerEdge(shape, 1.6), Solid(Hex(0x7A4300, 0.9)));
    Fill(body, Path{Circle({c.x - 6, c.y - 8}, 2.2)}, Solid(Hex(0xFFFFFF)), 0.9);
    Over(img, body, 0, 0);
    // A hole in the middle says "pass through me" even without colour.
    Fill(img, Path{Circle(c, 5.5)}, Radial({c.x - 1, c.y - 1}, 6, Hex(0x7A4300), Hex(0x4A2800)));
    Fill(img, InnerEdge(Raster(Circle(c, 5.5), kFrame, kFrame), 1.2), Solid(Hex(0xFFE27A)), 0.7);
}

// --- dot -----------------------------------------------------------------------

void PaintDot(Image& img)
{
    const Vec2 c{32, 32};
    Fill(img, Blur(Raster(Circle(c, 21), kFrame, kFrame), 14), Solid(Hex(0xFF4F88)), 0.9);
    // The shader measures distance from a highlight 5 left of and 6 above the centre, divided by
    // 25. Up to t = 0.45 it blends pale pink to bright pink, then bright pink to deep red. A point
    // 11.25 away sits exactly at the bright pink.
    Fill(img, Path{Circle(c, 18)}, [c](double x, double y) {
        const double t = std::hypot(x - (c.x - 5), y - (c.y - 6)) / 25;
        return t < 0.45 ? Mix(Hex(0xFFE3EC), Hex(0xFF3D74), t / 0.45)
                        : Mix(Hex(0xFF3D74), Hex(0x8A0830), (t - 0.45) / 0.55);
    });
    Fill(img, Blur(Raster(Ellipse({c.x - 5, c.y - 7}, 6, 3.6, -0.6), kFrame, kFrame), 2), Solid(Hex(0xFFFFFF)), 0.95);
    Fill(img, InnerEdge(Raster(Circle(c, 18), kFrame, kFrame), 1.2), Solid(Hex(0x5A0420)), 0.6);
}

// --- block ---------------------------------------------------------------------

void PaintBlock(Image& img)
{
    const Mask square = ShapeMask({RoundRect(1, 1, 63, 63, 5)});
    Fill(img, square, Solid(Hex(0x3B332C)));
    struct Brick {
        double x0, y0, x1, y1;
    };
    // Two bricks on top and three below, with the lower joints offset from the upper one as in
    // laid brickwork; 2-unit gaps show the dark mortar filled first.
    constexpr std::array<Brick, 5> kBricks = {Brick{3, 3, 31, 31}, Brick{33, 3, 61, 31}, Brick{3, 33, 15, 61},
                                              Brick{17, 33, 47, 61}, Brick{49, 33, 61, 61}};
    for (size_t i = 0; i < kBricks.size(); ++i) {
        const Brick& b = kBricks[i];
        const Mask m = ShapeMask({RoundRect(b.x0, b.y0, b.x1, b.y1, 3)});
        // Each brick gets its own overall tone from 0.9 to 1.1, driven by its index, so the bricks
        // differ even before grain is added.
        const double tone = 0.9 + 0.2 * TileNoise(static_cast<double>(i) * 3.7, 1.3, 64, 5);
        Fill(img, m, [tone](double x, double y) {
            // The grain is centred on zero, so it darkens and lightens around the brick's tone.
            const double grain = TileFbm(x / 6, y / 6, 32, 3, 77) - 0.5;
            return Scaled(Hex(0x9C8D7A), tone + grain * 0.5);
        });
        Bevel(img, m, 5, 1.8);
    }
    Bevel(img, square, 3, 0.8);
}

// --- border --------------------------------------------------------------------

void PaintBorder(Image& img)
{
    const Mask plate = ShapeMask({RoundRect(0, 0, 64, 64, 3)});
    Fill(img, plate, [](double x, double y) {
        // Dividing x by 16 but y only by 1.5 stretches the noise sideways into horizontal brushed
        // streaks.
        const double streak = TileFbm(x / 16, y / 1.5, 4, 3, 9) - 0.5;
        return Scaled(Mix(Hex(0x66717F), Hex(0x343B46), y / 64), 1 + streak * 0.35);
    });
    Bevel(img, plate, 6, 2.2);
    // The inner panel gets a negative bevel, so it reads as recessed into the plate.
    const Mask panel = ShapeMask({RoundRect(13, 13, 51, 51, 4)});
    Fill(img, panel, Linear({0, 13}, Hex(0x2A3039), {0, 51}, Hex(0x454E5B)));
    Bevel(img, panel, 4, -1.6);
    for (const Vec2 r : {Vec2{7, 7}, Vec2{57, 7}, Vec2{7, 57}, Vec2{57, 57}}) {
        // Each rivet first gets a blurred shadow offset down and right, then the lit dome on top.
        Fill(img, Blur(Raster(Circle({r.x + 1, r.y + 1.5}, 3.6), kFrame, kFrame), 2), Solid(Hex(0x000000)), 0.6);
        Fill(img, Path{Circle(r, 3.4)}, Radial({r.x - 1.2, r.y - 1.2}, 4.5, Hex(0xE4EAF2), Hex(0x4D5663)));
    }
    Fill(img, InnerEdge(plate, 1), Solid(Hex(0x11151B)), 0.9);
}

// --- bomb ----------------------------------------------------------------------

void PaintBomb(Image& img)
{
    // The ball sits left of and below the centre, leaving the upper-right corner for the collar,
    // fuse and spark.
    const Vec2 c{29, 37};
    const double r = 23;
    Fill(img, Path{Circle(c, r)}, Radial({c.x - 8, c.y - 9}, 32, Hex(0x6B7280), Hex(0x0C0D10)));
    Fill(img, Blur(Raster(Ellipse({c.x - 8, c.y - 9}, 6, 3.5, -0.7), kFrame, kFrame), 2.5), Solid(Hex(0xFFFFFF)), 0.8);
    Fill(img, InnerEdge(Raster(Circle(c, r), kFrame, kFrame), 1.2), Solid(Hex(0x000000)), 0.8);
    // The collar is rotated a quarter pi about its own centre so it points along the fuse.
    const Path collar = Rotated({RoundRect(37, 11, 48, 20, 2)}, {42.5, 15.5}, kPi / 4);
    Fill(img, collar, Linear({37, 11}, Hex(0x9AA3AF), {48, 20}, Hex(0x2C3038)));
    const std::vector<Vec2> fuse = {{45, 12}, {47.5, 8.5}, {51, 7}, {54, 7.6}};
    Fill(img, Stroke(fuse, 3.2), Solid(Hex(0xD6B27A)));
    const Vec2 spark{55, 8};
    Fill(img, Blur(Raster(Circle(spark, 7), kFrame, kFrame), 6), Solid(Hex(0xFFB020)), 0.9);
    Fill(img, Path{Star(spark, 8.5, 2.6, 8, 0.2)}, Radial(spark, 8.5, Hex(0xFFFFE0), Hex(0xFF7A00)));
    Fill(img, Path{Circle(spark, 2.2)}, Solid(Hex(0xFFFFFF)));
}

// --- effect frames --------------------------------------------------------------

void PaintSparkle(Image& img)
{
    const Vec2 c{32, 32};
    Fill(img, Blur(Raster(Circle(c, 12), kFrame, kFrame), 12), Solid(Hex(0xFFFFFF)), 0.7);
    Fill(img, Path{Star(c, 28, 4.5, 4)}, Radial(c, 28, Hex(0xFFFFFF), Hex(0xFFF3B0, 0.6)));
    Fill(img, Path{Star(c, 14, 3, 4, kPi / 4)}, Solid(Hex(0xFFFFFF)), 0.8);
}

void PaintBurst(Image& img)
{
    const Vec2 c{32, 32};
    // A fixed seed gives the same jagged outline on every run.
    Rng rng{4242};
    Polygon burst;
    for (int i = 0; i < 22; ++i) {
        const double a = 2 * kPi * i / 22;
        // The 22 points alternate between long spikes (24 to 30) and short valleys (11 to 16).
        const double rr = i % 2 ? Uniform(rng, 11, 16) : Uniform(rng, 24, 30);
        burst.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    Fill(img, Path{burst}, Radial(c, 30, Hex(0xFFF6C0), Hex(0xFF3A00)));
    Fill(img, Blur(Raster(Circle(c, 10), kFrame, kFrame), 8), Solid(Hex(0xFFFFFF)), 0.9);
}

void PaintHalo(Image& img)
{
    const Vec2 c{32, 32};
    // A ring between radius 21 and 27 is drawn twice: once blurred as a glow, then sharp on top.
    const Mask ring = Minus(Raster(Circle(c, 27), kFrame, kFrame), Raster(Circle(c, 21), kFrame, kFrame));
    Fill(img, Blur(ring, 5), Solid(Hex(0xFFFFFF)), 0.8);
    Fill(img, ring, Solid(Hex(0xFFFFFF)), 0.7);
}

// Which sheet frame a painter fills, and whether that frame gets a drop shadow.
struct Recipe {
    int frame;
    void (*paint)(Image&);
    bool shadow;
};

// The glowing and effect frames go without a shadow; frames 10 to 15 stay transparent.
constexpr std::array kRecipes = {
    Recipe{0, PaintTrail, true}, Recipe{1, PaintBonus, true},    Recipe{2, PaintDot, false},
    Recipe{3, PaintBlock, true}, Recipe{4, PaintBorder, false},  Recipe{5, PaintBomb, true},
    Recipe{6, PaintHead, true},  Recipe{7, PaintSparkle, false}, Recipe{8, PaintBurst, false},
    Recipe{9, PaintHalo, false},
};

// --- ground -----------------------------------------------------------------------

constexpr int kTile = 512;

// The path is drawn shifted by -512, 0 and +512 on each axis. A copy is filled only when one of
// its vertices lies within 2 pixels of the tile, so a blade crossing one edge reappears at the
// opposite edge and the tile joins without a seam.
void DrawWrapped(Image& img, const Path& path, Rgba colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Path moved = Transformed(path, 1, {dx * static_cast<double>(kTile), dy * static_cast<double>(kTile)});
            bool touches = false;
            for (const Polygon& p : moved)
                for (const Vec2& v : p)
                    touches = touches || (v.x > -2 && v.y > -2 && v.x < kTile + 2 && v.y < kTile + 2);
            if (touches) Fill(img, moved, Solid(colour));
        }
}

// Five points: the base corners, a waist at 55% of the length and 35% of the width, and the tip
// shifted sideways by lean * length. With base (100, 100), length 10 and lean 0.3, the tip is
// (103, 90).
Polygon Blade(Vec2 base, double length, double width, double lean)
{
    const Vec2 tip{base.x + lean * length, base.y - length};
    const Vec2 mid{base.x + lean * length * 0.35, base.y - length * 0.55};
    return {{base.x - width / 2, base.y},
            {mid.x - width * 0.35, mid.y},
            tip,
            {mid.x + width * 0.35, mid.y},
            {base.x + width / 2, base.y}};
}

} // namespace

Image PaintBoardPieces()
{
    Image sheet = NewImage(kFrame * 4, kFrame * 4);
    for (const Recipe& r : kRecipes) {
        Image frame = NewImage(kFrame, kFrame);
        r.paint(frame);
        // The shadow is added to each frame on its own, before placing, so it stays inside that
        // frame's cell.
        if (r.shadow) DropShadow(frame, 1, 3, 5, Hex(0x000000, 0.5));
        Over(sheet, frame, (r.frame % 4) * kFrame, (r.frame / 4) * kFrame);
    }
    return sheet;
}

Image PaintGrass()
{
    Image img = NewImage(kTile, kTile);
    const Rgba earth = Hex(0x2B241A), moss = Hex(0x1C3219), deep = Hex(0x141E12);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            // In each layer the third argument equals 512 divided by that layer's scale (128 gives
            // 4, 8 gives 64, 16 gives 32), so each noise layer wraps in step with the tile's
            // edges.
            const double patch = TileFbm(x / 128.0, y / 128.0, 4, 4, 11);
            const double fine = TileFbm(x / 8.0, y / 8.0, kTile / 8, 2, 12);
            const double speck = TileNoise(x, y, kTile, 14); // one lattice cell per pixel: plain grain
            const double grain = TileFbm(x / 16.0, y / 16.0, 32, 3, 13);
            // patch values at or below 0.38 give bare earth and those at or above 0.62 give moss.
            // Between them, t is eased with 3t^2 - 2t^3, so the patches have soft edges.
            const double t = std::clamp((patch - 0.38) / 0.24, 0.0, 1.0);
            Rgba c = Mix(earth, moss, t * t * (3 - 2 * t));
            c = Mix(c, deep, grain * 0.6);
            c = Scaled(c, 0.9 + 0.14 * fine + 0.08 * speck);
            // The image holds four floats per pixel in rows. This loop writes every pixel fully
            // opaque.
            float* p = &img.px[static_cast<size_t>(y * kTile + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 1;
        }
    // A fixed seed gives the same pebbles and blades on every run.
    Rng rng{0x6772617373ull};
    // Pebbles first so blades grow over them.
    for (int i = 0; i < 140; ++i) {
        const Vec2 at{Uniform(rng, 0, kTile), Uniform(rng, 0, kTile)};
        const double size = Uniform(rng, 1.2, 3.2);
        const double shade = Uniform(rng, 0.6, 1.0);
        DrawWrapped(img, {Ellipse(at, size * 1.3, size, Uniform(rng, 0, kPi))}, Scaled(Hex(0x3A3428), shade));
    }
    for (int i = 0; i < 14000; ++i) {
        const Vec2 base{Uniform(rng, 0, kTile), Uniform(rng, 0, kTile)};
        const double patch = TileFbm(base.x / 128.0, base.y / 128.0, 4, 4, 11);
        // A blade survives when the draw is at most patch * 1.4 - 0.15. At patch 0.5 that is 55%
        // of tries; below about 0.107 no blade grows, which leaves the bare-earth patches open.
        if (Uniform(rng, 0, 1) > patch * 1.4 - 0.15) continue; // sparse on bare earth
        const double length = Uniform(rng, 5, 13);
        const double width = Uniform(rng, 1.1, 2.1);
        const double lean = Uniform(rng, -0.45, 0.45);
        const Rgba colour = Mix(Hex(0x1A2E16), Hex(0x2F4A22), Uniform(rng, 0, 1));
        // At 0.85 alpha, overlapping blades show a little of what lies beneath them.
        DrawWrapped(img, {Blade(base, length, width, lean)}, Rgba{colour.r, colour.g, colour.b, 0.85f});
    }
    return img;
}
