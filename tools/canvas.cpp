// canvas.cpp - shapes, rasteriser, compositing, effects and PNG output.
//
// Used by every painter of the asset generator (icons, board art, logos).
// The rasteriser samples 8 sub-scanlines per pixel row and integrates each
// span's horizontal coverage exactly, which gives smooth edges even on 16 px
// icons. Pixels are premultiplied floats until WritePng rounds them to 8-bit
// straight RGBA. WritePng throws std::runtime_error when libpng cannot write.
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------------------
// Geometry

Polygon Circle(Vec2 centre, double radius) { return Ellipse(centre, radius, radius); }

Polygon Ellipse(Vec2 centre, double rx, double ry, double rotation)
{
    // Segment count grows with the larger radius, three per unit, clamped to 24..256: rx 10 gives
    // 30 vertices and rx 100 gives 256. Points walk the axis-aligned ellipse by increasing angle
    // and are then rotated about the centre, so with positive radii the polygon has the positive
    // signed area that Union keeps.
    const int steps = std::clamp(static_cast<int>(std::max(rx, ry) * 3.0), 24, 256);
    Polygon out;
    const double c = std::cos(rotation), s = std::sin(rotation);
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * kPi * i / steps;
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        out.push_back({centre.x + x * c - y * s, centre.y + x * s + y * c});
    }
    return out;
}

// Vertex order (x0,y0), (x1,y0), (x1,y1), (x0,y1) gives positive signed area when x1 > x0 and y1 >
// y0, the same orientation as Ellipse.
Polygon Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

Polygon RoundRect(double x0, double y0, double x1, double y1, double radius)
{
    // The radius is capped at half the shorter side so opposite corner arcs can meet but never
    // cross. A zero or negative result, including an inverted rectangle, falls back to a plain
    // Rect.
    radius = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
    if (radius <= 0) return Rect(x0, y0, x1, y1);
    // Segments per quarter arc are twice the radius, clamped to 4..32; radius 6 gives 12.
    const int steps = std::clamp(static_cast<int>(radius * 2.0), 4, 32);
    Polygon out;
    // Corner centres run top-right, bottom-right, bottom-left, top-left in y-down coordinates.
    // Each arc keeps both endpoints, so the straight sides come from joining one arc's last point
    // to the next arc's first. The polygon has 4 * (steps + 1) vertices.
    const Vec2 corners[4] = {
        {x1 - radius, y0 + radius}, {x1 - radius, y1 - radius}, {x0 + radius, y1 - radius}, {x0 + radius, y0 + radius}};
    for (int c = 0; c < 4; ++c) {
        const double start = -kPi / 2 + c * kPi / 2;
        for (int i = 0; i <= steps; ++i) {
            const double a = start + (kPi / 2) * i / steps;
            out.push_back({corners[c].x + radius * std::cos(a), corners[c].y + radius * std::sin(a)});
        }
    }
    return out;
}

// Star has 2 * points vertices that alternate between the outer and inner radius, pi / points
// apart. The -pi/2 puts the first outer tip straight up (negative y) when rotation is 0; 5 points
// give 10 vertices 36 degrees apart.
Polygon Star(Vec2 centre, double outer, double inner, int points, double rotation)
{
    Polygon out;
    for (int i = 0; i < points * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = rotation - kPi / 2 + kPi * i / points;
        out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return out;
}

// With rotation 0 the first vertex points straight up, as in Star.
Polygon RegularPolygon(Vec2 centre, double radius, int sides, double rotation)
{
    Polygon out;
    for (int i = 0; i < sides; ++i) {
        const double a = rotation - kPi / 2 + 2 * kPi * i / sides;
        out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return out;
}

// Arc returns an open polyline of steps + 1 points from angle from to angle to, both ends
// included, for use with Stroke.
std::vector<Vec2> Arc(Vec2 centre, double radius, double from, double to, int steps)
{
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return out;
}

// Shoelace formula with wrap-around from the last vertex to the first. Vertices placed by
// increasing angle, as Ellipse does, give a positive result.
static double SignedArea(const Polygon& p)
{
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

// No geometry is merged. Every negative-area polygon is reversed so that all polygons add +1
// winding, and under NonZero filling the overlapping pieces then render as one combined shape.
Path Union(Path path)
{
    for (Polygon& p : path)
        if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    return path;
}

// Plain concatenation keeps each polygon's orientation. A reversed polygon inside a positive one
// therefore brings the winding back to 0 and cuts a hole under NonZero filling.
Path Joined(Path a, const Path& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Stroke builds one rectangle per segment, offset half the width to each side. It adds a circle at
// every interior point to fill the wedge gaps at bends, and at the two ends only when roundEnds is
// set. Union then gives all pieces one orientation so their overlaps fill solidly.
Path Stroke(const std::vector<Vec2>& points, double width, bool roundEnds)
{
    Path out;
    const double h = width / 2;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vec2 a = points[i], b = points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        // Segments with coincident endpoints have no direction, so they are skipped rather than
        // divided by zero.
        if (len <= 1e-9) continue;
        // The normal is the segment direction turned 90 degrees and scaled to half the width. From
        // (0,0) to (10,0) with width 4, it is (0,2), giving a quad between y = 2 and y = -2.
        const double nx = -dy / len * h, ny = dx / len * h;
        out.push_back({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const bool end = i == 0 || i + 1 == points.size();
        if (!end || roundEnds) out.push_back(Circle(points[i], h));
    }
    return Union(out);
}

// Vertices are scaled about the origin first and then offset.
Path Transformed(Path path, double scale, Vec2 offset)
{
    for (Polygon& p : path)
        for (Vec2& v : p) v = {v.x * scale + offset.x, v.y * scale + offset.y};
    return path;
}

// Rotation is about centre, by angle in radians.
Path Rotated(Path path, Vec2 centre, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (Polygon& p : path)
        for (Vec2& v : p) {
            const double x = v.x - centre.x, y = v.y - centre.y;
            v = {centre.x + x * c - y * s, centre.y + x * s + y * c};
        }
    return path;
}

// Each x moves in proportion to its distance above pivotY, so points on pivotY stay put. With
// shearX 0.2 and pivotY 100, a point at y 50 moves +10 in x.
Path Sheared(Path path, double shearX, double pivotY)
{
    for (Polygon& p : path)
        for (Vec2& v : p) v.x += (pivotY - v.y) * shearX;
    return path;
}

// ---------------------------------------------------------------------------
// Colours

Rgba Hex(uint32_t rgb, double alpha)
{
    // Unpacks 0xRRGGBB into straight, not premultiplied, channels in 0..1. BlendPixel does the
    // premultiplying when it paints.
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f, static_cast<float>(alpha)};
}

Rgba Mix(Rgba a, Rgba b, double t)
{
    // Clamping t makes gradients hold their end colours beyond their end points.
    const float u = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

Rgba Scaled(Rgba colour, double factor)
{
    const auto f = [&](float v) {
        // A factor above 1 moves each channel toward white: factor 1.5 on 0.4 gives 0.4 + 0.6 *
        // 0.5 = 0.7, and factor 2 gives white. A factor below 1 darkens by multiplication. Alpha
        // is left unchanged.
        const double out = factor >= 1 ? v + (1 - v) * (factor - 1) : v * factor;
        return static_cast<float>(std::clamp(out, 0.0, 1.0));
    };
    return {f(colour.r), f(colour.g), f(colour.b), colour.a};
}

// ---------------------------------------------------------------------------
// Images, masks, rasteriser

Image NewImage(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    // Four premultiplied floats per pixel, row-major, all zero, which is fully transparent.
    image.px.assign(static_cast<size_t>(width) * height * 4, 0.0f);
    return image;
}

Mask NewMask(int width, int height)
{
    Mask mask;
    mask.width = width;
    mask.height = height;
    mask.cover.assign(static_cast<size_t>(width) * height, 0.0f);
    return mask;
}

namespace {

// Each edge is stored with y0 < y1. dir keeps the original direction, +1 for downward and -1 for
// upward, for the winding count.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
};

void AddSpan(std::vector<float>& acc, double xa, double xb, float weight)
{
    const double w = static_cast<double>(acc.size() - 1);
    xa = std::clamp(xa, 0.0, w);
    xb = std::clamp(xb, 0.0, w);
    if (xb <= xa) return;
    const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
    if (ia == ib) {
        acc[ia] += static_cast<float>(xb - xa) * weight;
        return;
    }
    acc[ia] += static_cast<float>(ia + 1 - xa) * weight;
    for (int i = ia + 1; i < ib; ++i) acc[i] += weight;
    acc[ib] += static_cast<float>(xb - ib) * weight;
}

// Rasterises into a mask whose pixel (0,0) sits at (originX, originY).
Mask RasterRegion(const Path& path, int originX, int originY, int width, int height, FillRule rule)
{
    // Vertices are moved into mask coordinates first. Horizontal edges are dropped because they
    // never cross a sample line, and rows outside the path's vertical extent are never visited.
    Mask mask = NewMask(width, height);
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const Polygon& p : path) {
        for (size_t i = 0; i < p.size(); ++i) {
            Vec2 a = p[i], b = p[(i + 1) % p.size()];
            a.x -= originX, a.y -= originY, b.x -= originX, b.y -= originY;
            if (a.y == b.y) continue;
            const int dir = b.y > a.y ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            edges.push_back({a.x, a.y, b.x, b.y, dir});
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, b.y);
        }
    }
    if (edges.empty()) return mask;
    // Eight sample lines per row sit at (s + 0.5) / 8. Each one contributes 1/8 of a pixel's
    // coverage.
    constexpr int kSub = 8;
    const int row0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int row1 = std::min(height - 1, static_cast<int>(std::ceil(maxY)));
    // One extra cell absorbs spans that reach the right edge exactly (see AddSpan).
    std::vector<float> acc(static_cast<size_t>(width) + 1);
    std::vector<std::pair<double, int>> xs;
    for (int row = row0; row <= row1; ++row) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int s = 0; s < kSub; ++s) {
            const double sy = row + (s + 0.5) / kSub;
            xs.clear();
            for (const Edge& e : edges)
                if (sy >= e.y0 && sy < e.y1) xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
            // Pairs sort by x first, so crossings are walked left to right.
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            double start = 0;
            for (const auto& [x, dir] : xs) {
                // A span opens when the winding state goes from outside to inside and is added
                // when it goes back. Several crossings at the same x therefore cancel cleanly.
                // NonZero tests for any nonzero count; EvenOdd tests its lowest bit.
                const bool wasIn = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                winding += dir;
                const bool isIn = rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (!wasIn && isIn) start = x;
                if (wasIn && !isIn) AddSpan(acc, start, x, 1.0f / kSub);
            }
        }
        float* out = &mask.cover[static_cast<size_t>(row) * width];
        // Eight sample lines of at most 1/8 each can sum slightly over 1 through float error, so
        // coverage is capped.
        for (int x = 0; x < width; ++x) out[x] = std::min(1.0f, acc[x]);
    }
    return mask;
}

size_t Index(int width, int x, int y) { return static_cast<size_t>(y) * width + x; }

} // namespace

Mask Raster(const Path& path, int width, int height, FillRule rule)
{
    return RasterRegion(path, 0, 0, width, height, rule);
}

// The polygon overload wraps it in a one-polygon Path and uses Raster's default fill rule.
Mask Raster(const Polygon& polygon, int width, int height) { return Raster(Path{polygon}, width, height); }

Paint Solid(Rgba colour)
{
    return [colour](double, double) { return colour; };
}

Paint Linear(Vec2 from, Rgba a, Vec2 to, Rgba b)
{
    return [=](double x, double y) {
        const double dx = to.x - from.x, dy = to.y - from.y;
        // t is the point's projection onto the from-to line, 0 at from and 1 at to. For from (0,0)
        // and to (10,0), a pixel centre at x 2.5 gives t 0.25. Mix clamps values beyond the ends.
        const double t = ((x - from.x) * dx + (y - from.y) * dy) / (dx * dx + dy * dy);
        return Mix(a, b, t);
    };
}

Paint Linear3(Vec2 from, Rgba a, Rgba mid, Vec2 to, Rgba b)
{
    return [=](double x, double y) {
        const double dx = to.x - from.x, dy = to.y - from.y;
        const double t = ((x - from.x) * dx + (y - from.y) * dy) / (dx * dx + dy * dy);
        // The first half blends a toward mid and the second half blends mid toward b, so t = 0.5
        // gives exactly mid.
        return t < 0.5 ? Mix(a, mid, t * 2) : Mix(mid, b, t * 2 - 1);
    };
}

Paint Radial(Vec2 centre, double radius, Rgba inner, Rgba outer)
{
    // t is the distance from centre divided by radius, so colours beyond the radius hold at outer.
    return [=](double x, double y) { return Mix(inner, outer, std::hypot(x - centre.x, y - centre.y) / radius); };
}

// Source-over blending of a straight colour onto a premultiplied pixel. The effective alpha is
// colour alpha times coverage, and a zero or negative value leaves the pixel untouched.
static void BlendPixel(float* p, Rgba c, float coverage)
{
    const float a = c.a * coverage;
    if (a <= 0) return;
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

// Mask pixel (x, y) lands on image pixel (x + ox, y + oy), and parts outside the image are
// skipped. The paint is sampled at image pixel centres, so gradients stay in image coordinates
// whatever the mask's offset.
static void FillAt(Image& image, const Mask& mask, int ox, int oy, const Paint& paint, double opacity)
{
    for (int y = 0; y < mask.height; ++y) {
        const int iy = y + oy;
        if (iy < 0 || iy >= image.height) continue;
        for (int x = 0; x < mask.width; ++x) {
            const int ix = x + ox;
            if (ix < 0 || ix >= image.width) continue;
            const float m = mask.cover[Index(mask.width, x, y)] * static_cast<float>(opacity);
            if (m <= 0) continue;
            BlendPixel(&image.px[Index(image.width, ix, iy) * 4], paint(ix + 0.5, iy + 0.5), m);
        }
    }
}

void Fill(Image& image, const Mask& mask, const Paint& paint, double opacity)
{
    FillAt(image, mask, 0, 0, paint, opacity);
}

void Fill(Image& image, const Path& path, const Paint& paint, double opacity)
{
    // Only the vertex bounding box, widened to whole pixels and clipped to the image, is
    // rasterised. This keeps a small shape on a large canvas cheap. Path fills always use NonZero.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Polygon& p : path)
        for (const Vec2& v : p) {
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    // The +1 keeps the column and row that hold the rounded-up maximum edge.
    const int ix1 = std::min(image.width, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(image.height, static_cast<int>(std::ceil(y1)) + 1);
    // If the box misses the image entirely, nothing is drawn.
    if (ix1 <= ix0 || iy1 <= iy0) return;
    const Mask mask = RasterRegion(path, ix0, iy0, ix1 - ix0, iy1 - iy0, FillRule::NonZero);
    FillAt(image, mask, ix0, iy0, paint, opacity);
}

void Over(Image& dst, const Image& src, int ox, int oy)
{
    for (int y = 0; y < src.height; ++y) {
        const int iy = y + oy;
        if (iy < 0 || iy >= dst.height) continue;
        for (int x = 0; x < src.width; ++x) {
            const int ix = x + ox;
            if (ix < 0 || ix >= dst.width) continue;
            const float* s = &src.px[Index(src.width, x, y) * 4];
            float* d = &dst.px[Index(dst.width, ix, iy) * 4];
            // Both images are premultiplied, so source-over is source plus destination times (1 -
            // source alpha).
            for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
        }
    }
}

// Scaling all four premultiplied channels by coverage fades the pixel as a whole. The loop runs
// over the mask's pixel count, so mask and image are expected to share dimensions.
void Clip(Image& image, const Mask& mask)
{
    for (size_t i = 0; i < mask.cover.size(); ++i)
        for (int k = 0; k < 4; ++k) image.px[i * 4 + k] *= mask.cover[i];
}

Mask AlphaOf(const Image& image)
{
    Mask mask = NewMask(image.width, image.height);
    for (size_t i = 0; i < mask.cover.size(); ++i) mask.cover[i] = image.px[i * 4 + 3];
    return mask;
}

// Dilate is a max filter over a disc. A tap has weight 1 up to distance radius - 0.5 and falls
// linearly to 0 at radius + 0.5, which antialiases the grown edge. For radius 2, r is 3, a tap at
// distance 2 weighs 0.5 and one at distance 3 is dropped. Samples beyond the mask count as empty.
Mask Dilate(const Mask& mask, double radius)
{
    Mask out = NewMask(mask.width, mask.height);
    const int r = static_cast<int>(std::ceil(radius + 0.5));
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const double w = std::clamp(radius + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
            if (w > 0) taps.push_back({dx, dy, static_cast<float>(w)});
        }
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float best = 0;
            for (const Tap& t : taps) {
                const int sx = x + t.dx, sy = y + t.dy;
                if (sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height) continue;
                best = std::max(best, mask.cover[Index(mask.width, sx, sy)] * t.weight);
            }
            out.cover[Index(mask.width, x, y)] = best;
        }
    return out;
}

Mask Blur(const Mask& mask, double radius)
{
    // A zero or negative radius returns an unchanged copy.
    if (radius <= 0) return mask;
    // A separable Gaussian with sigma = radius / 2 and a kernel reaching 3 sigma, normalised to
    // sum 1. Radius 4 gives sigma 2 and 13 taps. Taps past the border are dropped rather than
    // renormalised, so values fade near the edges.
    const double sigma = radius / 2;
    const int r = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> kernel(static_cast<size_t>(r) * 2 + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += std::exp(-(i * i) / (2 * sigma * sigma));
    for (int i = -r; i <= r; ++i) kernel[i + r] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)) / sum);
    Mask tmp = NewMask(mask.width, mask.height), out = NewMask(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float acc = 0;
            for (int i = -r; i <= r; ++i) {
                const int sx = x + i;
                if (sx >= 0 && sx < mask.width) acc += mask.cover[Index(mask.width, sx, y)] * kernel[i + r];
            }
            tmp.cover[Index(mask.width, x, y)] = acc;
        }
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float acc = 0;
            for (int i = -r; i <= r; ++i) {
                const int sy = y + i;
                if (sy >= 0 && sy < mask.height) acc += tmp.cover[Index(mask.width, x, sy)] * kernel[i + r];
            }
            out.cover[Index(mask.width, x, y)] = acc;
        }
    return out;
}

Mask Shift(const Mask& mask, int dx, int dy)
{
    // Content moves by (dx, dy). Uncovered pixels are zero, and content pushed past the edge is
    // lost.
    Mask out = NewMask(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height)
                out.cover[Index(mask.width, x, y)] = mask.cover[Index(mask.width, sx, sy)];
        }
    return out;
}

Mask Minus(Mask a, const Mask& b)
{
    // Multiplying by (1 - b) removes b's coverage in proportion, so a half-covered b pixel halves
    // a.
    for (size_t i = 0; i < a.cover.size(); ++i) a.cover[i] *= 1 - b.cover[i];
    return a;
}

Mask Times(Mask a, const Mask& b)
{
    for (size_t i = 0; i < a.cover.size(); ++i) a.cover[i] *= b.cover[i];
    return a;
}

Mask InnerEdge(const Mask& mask, double width)
{
    Mask inverse = mask;
    for (float& v : inverse.cover) v = 1 - v;
    // Dilating the outside into the shape and keeping only the part inside the shape leaves a band
    // about width wide just inside the boundary. Pixels beyond the mask do not count as outside,
    // so edges touching the border get no band.
    return Times(Dilate(inverse, width), mask);
}

void Bevel(Image& image, const Mask& shape, double radius, double strength)
{
    // The blurred shape serves as a height field that rises smoothly over about radius pixels from
    // the boundary.
    const Mask height = Blur(shape, radius);
    // The light vector (lx, ly, lz) points toward negative x and negative y, the upper left in
    // image coordinates. Surfaces that slope toward it brighten and the opposite slopes darken.
    const double lx = -1, ly = -1, lz = 1.4;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double flat = lz / ll;
    const double slope = radius * 1.5;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            const float c = shape.cover[Index(shape.width, x, y)];
            if (c <= 0) continue;
            const auto h = [&](int sx, int sy) {
                sx = std::clamp(sx, 0, shape.width - 1);
                sy = std::clamp(sy, 0, shape.height - 1);
                return static_cast<double>(height.cover[Index(shape.width, sx, sy)]);
            };
            // Central differences give the slope, scaled up with the radius. The h lambda clamps
            // coordinates so border pixels reuse their edge values.
            const double gx = (h(x + 1, y) - h(x - 1, y)) / 2 * slope;
            const double gy = (h(x, y + 1) - h(x, y - 1)) / 2 * slope;
            const double nl = std::sqrt(gx * gx + gy * gy + 1);
            // Subtracting the flat-surface term makes a level interior shade exactly 0. gx = gy =
            // 0 leaves the pixel unchanged.
            const double shade = (-gx * lx - gy * ly + lz) / (nl * ll) - flat;
            const double lit = shade * strength; // negative strength sinks the shape instead
            const double amount = std::min(1.0, std::abs(lit));
            const Rgba tone = lit > 0 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
            // Positive light blends white and negative light blends black, each weighted by its
            // size (capped at 1) and by the shape's coverage.
            BlendPixel(&image.px[Index(image.width, x, y) * 4], tone, static_cast<float>(amount) * c);
        }
}

void Outline(Image& image, double radius, Rgba colour, double softness)
{
    // The halo is the image's alpha grown by radius and optionally softened. It is painted into a
    // fresh layer that the original is composited over, so the colour shows only around or through
    // translucent parts.
    Mask halo = Dilate(AlphaOf(image), radius);
    if (softness > 0) halo = Blur(halo, softness);
    Image under = NewImage(image.width, image.height);
    Fill(under, halo, Solid(colour));
    Over(under, image, 0, 0);
    image = std::move(under);
}

void DropShadow(Image& image, int dx, int dy, double blur, Rgba colour)
{
    // The shadow is the image's alpha shifted by whole pixels and then blurred. It goes on a fresh
    // layer beneath the original.
    const Mask shadow = Blur(Shift(AlphaOf(image), dx, dy), blur);
    Image under = NewImage(image.width, image.height);
    Fill(under, shadow, Solid(colour));
    Over(under, image, 0, 0);
    image = std::move(under);
}

void WritePng(const Image& image, const std::string& file)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        const float* p = &image.px[i * 4];
        const float a = std::clamp(p[3], 0.0f, 1.0f);
        const auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        bytes[i * 4 + 3] = byte(a);
        // Channels are un-premultiplied by dividing by alpha: premultiplied r 0.25 with alpha 0.5
        // becomes 0.5, and lround gives 128. Fully transparent pixels get RGB 0.
        for (int k = 0; k < 3; ++k) bytes[i * 4 + k] = a > 0 ? byte(p[k] / a) : 0;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The simplified libpng API writes tightly packed 8-bit RGBA. The zero row stride tells it to
    // derive the stride from the width. On failure, png.message holds libpng's reason.
    if (!png_image_write_to_file(&png, file.c_str(), 0, bytes.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + file + ": " + png.message);
}

// ---------------------------------------------------------------------------
// Randomness and noise

uint64_t NextU64(Rng& rng)
{
    // splitmix64: tiny, fast and plenty for textures and noise.
    uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    // The state advances by a fixed increment on each call, so a given starting state always
    // yields the same sequence. These steps scramble that counter into the output bits.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Uniform(Rng& rng, double lo, double hi)
{
    // Keeps the top 53 bits of a 64-bit draw, which a double holds exactly, and scales them into
    // the span between lo and hi.
    return lo + (hi - lo) * static_cast<double>(NextU64(rng) >> 11) / 9007199254740992.0;
}

static double Lattice(int x, int y, uint32_t seed)
{
    // Lattice is a stateless hash of the integer coordinates and the seed, so the same inputs
    // always give the same value.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // The hash is masked to its low 24 bits and divided by that mask's maximum, giving a value in
    // [0, 1].
    return (h & 0xFFFFFF) / 16777215.0;
}

double TileNoise(double x, double y, int period, uint32_t seed)
{
    // Value noise: the four cell-corner values are blended with a smooth fade. Corner indices wrap
    // modulo period, so the pattern repeats every period units in x and y. With period 4, x 3.7
    // blends column 3 with column 0, the same column used at x 0.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto wrap = [period](double v) {
        // Adding period after the first modulo maps negative cells into range; with period 4, -1
        // becomes 3.
        return static_cast<int>(((static_cast<long>(v) % period) + period) % period);
    };
    const int x0 = wrap(fx), y0 = wrap(fy), x1 = (x0 + 1) % period, y1 = (y0 + 1) % period;
    // The quintic fade 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so
    // cell borders show no creases.
    const auto smooth = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = Lattice(x0, y0, seed), b = Lattice(x1, y0, seed);
    const double c = Lattice(x0, y1, seed), d = Lattice(x1, y1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double TileFbm(double x, double y, int period, int octaves, uint32_t seed)
{
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        const int f = 1 << o;
        // Each octave doubles both the frequency and the period, so every octave still repeats
        // over the caller's period. Amplitudes halve and each octave gets its own seed. Three
        // octaves weigh 0.5, 0.25 and 0.125, and dividing by their sum 0.875 keeps the result in
        // [0, 1].
        sum += amp * TileNoise(x * f, y * f, period * f, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}
