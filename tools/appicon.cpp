// appicon.cpp - the program's icon: a snake's trail knotted over a board
// tile, with its head and a dot to eat, drawn afresh at each size (menus ask
// for 48 to 256 pixels; the window takes 64).
//
// Called by assetgen.cpp for "--icon SIZE FILE". Everything is laid out on a
// 256-unit square and scaled, so every size shows the same picture.
#include "assetgen.h"

namespace {

// The trail's path on the 256-unit square: in from the lower left, one loop
// crossing itself (the knot), out towards the upper right.
std::vector<Vec2> TrailSpine()
{
    return {{52, 214},  {52, 150},  {96, 112}, {150, 112}, {178, 140}, {164, 182},
            {120, 188}, {100, 150}, {112, 96}, {150, 70},  {196, 70}};
}

// A smooth curve through the points (Catmull-Rom), so the trail bends
// instead of turning corners.
std::vector<Vec2> Smoothed(const std::vector<Vec2>& points)
{
    constexpr int kSteps = 12;
    std::vector<Vec2> out;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 p0 = points[i > 0 ? i - 1 : i], p1 = points[i], p2 = points[i + 1];
        const Vec2 p3 = points[i + 2 < points.size() ? i + 2 : i + 1];
        for (int step = 0; step < kSteps; ++step) {
            const double t = static_cast<double>(step) / kSteps, t2 = t * t, t3 = t2 * t;
            const auto blend = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(points.back());
    return out;
}

} // namespace

Image PaintAppIcon(int size)
{
    const double s = size / 256.0;
    Image img = NewImage(size, size);
    const Path tile = Transformed(Path{RoundRect(12, 12, 244, 244, 44)}, s, {0, 0});
    Fill(img, tile, Linear({0, 12 * s}, Hex(0x2F7A3A), {0, 244 * s}, Hex(0x123D1E)));
    // A faint grid of board cells.
    for (int i = 1; i < 8; ++i) {
        const double at = (12 + i * 29) * s;
        Fill(img, Path{Rect(at - 0.5, 12 * s, at + 0.5, 244 * s), Rect(12 * s, at - 0.5, 244 * s, at + 0.5)},
             Solid(Hex(0xFFFFFF)), 0.06);
    }
    Clip(img, Raster(tile, size, size));
    Bevel(img, Raster(tile, size, size), 6 * s, 1.0);

    std::vector<Vec2> spine;
    for (const Vec2& p : Smoothed(TrailSpine())) spine.push_back({p.x * s, p.y * s});
    const Path body = Stroke(spine, 30 * s);
    Image snake = NewImage(size, size);
    Fill(snake, body, Linear({0, 60 * s}, Hex(0xB6F58A), {0, 220 * s}, Hex(0x3E9E3A)));
    Bevel(snake, Raster(body, size, size), 8 * s, 1.4);
    Fill(snake, InnerEdge(Raster(body, size, size), 1.2 + s), Solid(Hex(0x0B3A17)), 0.8);
    DropShadow(snake, static_cast<int>(3 * s + 1), static_cast<int>(4 * s + 1), 4 * s, Hex(0x000000, 0.55));
    Over(img, snake, 0, 0);

    // The head at the trail's end, looking right, and the dot ahead of it.
    const Vec2 head{206 * s, 70 * s};
    Fill(img, Path{Circle(head, 24 * s)},
         Radial({head.x - 8 * s, head.y - 10 * s}, 36 * s, Hex(0xC8FF96), Hex(0x1F6E2A)));
    for (const double dy : {-10.0, 10.0}) {
        Fill(img, Path{Circle({head.x + 8 * s, head.y + dy * s}, 7 * s)}, Solid(Hex(0xFFF9D0)));
        Fill(img, Path{Circle({head.x + 10 * s, head.y + dy * s}, 3.6 * s)}, Solid(Hex(0x101010)));
    }
    Fill(img, Path{Circle({214 * s, 196 * s}, 15 * s)},
         Radial({208 * s, 190 * s}, 20 * s, Hex(0xFFF3A0), Hex(0xE08A10)));
    return img;
}
