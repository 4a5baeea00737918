// soft_raster.cpp - our own triangle rasteriser: one convex quad of the
// batch drawn into an RGBA frame on the CPU, following every blend mode to
// the letter. Shared by the desktop's software back end (render_soft.cpp,
// which runs it in bands on two threads) and the browser's 2D canvas back end
// (web/render_canvas_web.cpp). It never fails: a quad off the rows is skipped.
#include "internal.h"

#include <cmath>

namespace {

constexpr int FracBits = 16;
constexpr int64_t One = int64_t{1} << FracBits;
// Texture positions beyond this many texels are clamped long before they
// could overflow the fixed-point arithmetic.
constexpr double TexelLimit = 1 << 20;

struct Texel {
    int r, g, b, a;
};

// Texture positions in 16.16 fixed point, in texels of the page.
inline const uint8_t* TexelAt(const ImageData& im, int x, int y)
{
    return &im.rgba[(static_cast<size_t>(y) * im.pageWidth + x) * 4];
}

Texel Nearest(const ImageData& im, int64_t fu, int64_t fv)
{
    auto x = static_cast<int>(std::clamp<int64_t>(fu >> FracBits, 0, im.pageWidth - 1));
    auto y = static_cast<int>(std::clamp<int64_t>(fv >> FracBits, 0, im.pageHeight - 1));
    const uint8_t* p = TexelAt(im, x, y);
    return {p[0], p[1], p[2], p[3]};
}

// The four texels around the position (centres at half texels), weighted in
// 1/256ths; neighbours beyond the page edge repeat the edge texel.
Texel Bilinear(const ImageData& im, int64_t fu, int64_t fv)
{
    int64_t fx = fu - One / 2, fy = fv - One / 2;
    int64_t x0 = fx >> FracBits, y0 = fy >> FracBits;
    auto wx = static_cast<int>((fx >> (FracBits - 8)) & 255), wy = static_cast<int>((fy >> (FracBits - 8)) & 255);
    int maxX = im.pageWidth - 1, maxY = im.pageHeight - 1;
    auto xa = static_cast<int>(std::clamp<int64_t>(x0, 0, maxX)),
         xb = static_cast<int>(std::clamp<int64_t>(x0 + 1, 0, maxX));
    auto ya = static_cast<int>(std::clamp<int64_t>(y0, 0, maxY)),
         yb = static_cast<int>(std::clamp<int64_t>(y0 + 1, 0, maxY));
    const uint8_t *a = TexelAt(im, xa, ya), *b = TexelAt(im, xb, ya), *c = TexelAt(im, xa, yb),
                  *d = TexelAt(im, xb, yb);
    int k[4];
    for (int i = 0; i < 4; ++i) {
        int top = a[i] * (256 - wx) + b[i] * wx, bottom = c[i] * (256 - wx) + d[i] * wx;
        k[i] = (top * (256 - wy) + bottom * wy) >> 16;
    }
    return {k[0], k[1], k[2], k[3]};
}

// A texture coordinate (0..1 across the page) as a fixed-point texel position.
inline int64_t ToFixed(double t, int size)
{
    return static_cast<int64_t>(std::clamp(t * size, -TexelLimit, TexelLimit) * static_cast<double>(One));
}

// x / 255 for 0 <= x <= 255 * 255, without a division.
inline int Div255(int x) { return (x + 1 + (x >> 8)) >> 8; }

// One pixel of the blend modes, all in 0..255 integers.
inline void BlendPixel(uint8_t* d, Texel t, const Vertex& c, int blend)
{
    int sr = Div255(t.r * c.r), sg = Div255(t.g * c.g), sb = Div255(t.b * c.b);
    switch (blend) {
    case MaskBlend:
        if (t.a < 128) return;
        [[fallthrough]];
    case SolidBlend:
        d[0] = static_cast<uint8_t>(sr), d[1] = static_cast<uint8_t>(sg), d[2] = static_cast<uint8_t>(sb);
        return;
    case AlphaBlend: {
        int a = Div255(t.a * c.a);
        d[0] = static_cast<uint8_t>(Div255(sr * a + d[0] * (255 - a)));
        d[1] = static_cast<uint8_t>(Div255(sg * a + d[1] * (255 - a)));
        d[2] = static_cast<uint8_t>(Div255(sb * a + d[2] * (255 - a)));
        return;
    }
    case LightBlend: {
        int a = Div255(t.a * c.a);
        d[0] = static_cast<uint8_t>(std::min(255, d[0] + Div255(sr * a)));
        d[1] = static_cast<uint8_t>(std::min(255, d[1] + Div255(sg * a)));
        d[2] = static_cast<uint8_t>(std::min(255, d[2] + Div255(sb * a)));
        return;
    }
    case ShadeBlend: {
        // Multiply by the texel, faded to white where it is transparent.
        int mr = Div255(sr * t.a + 255 * (255 - t.a)), mg = Div255(sg * t.a + 255 * (255 - t.a)),
            mb = Div255(sb * t.a + 255 * (255 - t.a));
        d[0] = static_cast<uint8_t>(Div255(d[0] * mr));
        d[1] = static_cast<uint8_t>(Div255(d[1] * mg));
        d[2] = static_cast<uint8_t>(Div255(d[2] * mb));
        return;
    }
    default: return;
    }
}

struct Edge {
    double a, b, c; // a*x + b*y + c >= 0 inside
};

Edge MakeEdge(const Vertex& p, const Vertex& q)
{
    return {static_cast<double>(p.y) - q.y, static_cast<double>(q.x) - p.x,
            static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x};
}

// Top-left rule: a pixel centre exactly on a shared edge belongs to one shape.
bool OwnsEdge(const Edge& e) { return e.a > 0 || (e.a == 0 && e.b < 0); }

// Where along a row (pixel centres at x + 0.5) an edge holds: narrows
// [lo, hi] in pixel-centre units; false when the edge holds nowhere.
bool RowSpan(const Edge& e, double py, double& lo, double& hi)
{
    double rest = e.b * py + e.c;
    if (e.a == 0) return rest >= 0;
    double cross = -rest / e.a - 0.5; // the x whose centre lies on the edge
    if (e.a > 0) lo = std::max(lo, cross);
    else hi = std::min(hi, cross);
    return lo <= hi + 1;
}

// Texture coordinates as an affine function of the pixel position, taken
// from three corners of the quad (quads are affine images of rectangles).
struct UvPlane {
    double u0, du_dx, du_dy, v0, dv_dx, dv_dy;
};

bool MakeUvPlane(const Vertex& a, const Vertex& b, const Vertex& c, UvPlane& p)
{
    double dx1 = b.x - a.x, dy1 = b.y - a.y, dx2 = c.x - a.x, dy2 = c.y - a.y;
    double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0) return false;
    double du1 = b.u - a.u, du2 = c.u - a.u, dv1 = b.v - a.v, dv2 = c.v - a.v;
    p.du_dx = (du1 * dy2 - du2 * dy1) / det;
    p.du_dy = (dx1 * du2 - dx2 * du1) / det;
    p.dv_dx = (dv1 * dy2 - dv2 * dy1) / det;
    p.dv_dy = (dx1 * dv2 - dx2 * dv1) / det;
    p.u0 = a.u - p.du_dx * a.x - p.du_dy * a.y;
    p.v0 = a.v - p.dv_dx * a.x - p.dv_dy * a.y;
    return true;
}

} // namespace

// One convex quad (a wedge of an oval repeats its last corner) in one pass,
// over the rows from top to bottom - 1.
void RasteriseQuad(std::vector<uint8_t>& frame, int width, int top, int bottom, const ImageData& im, int blend,
                   const Vertex* q)
{
    std::array<Vertex, 4> v = {q[0], q[1], q[2], q[3]};
    double area = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Vertex &a = v[i], &b = v[(i + 1) % 4];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (area == 0) return;
    if (area < 0) std::swap(v[1], v[3]); // mirrored: walk the corners the other way
    std::array<Edge, 4> edges{};
    std::array<bool, 4> owns{};
    size_t count = 0;
    for (size_t i = 0; i < 4; ++i) {
        Edge e = MakeEdge(v[i], v[(i + 1) % 4]);
        if (e.a == 0 && e.b == 0) continue; // a repeated corner
        owns[count] = OwnsEdge(e);
        edges[count++] = e;
    }
    UvPlane uv{};
    if (!MakeUvPlane(v[0], v[1], v[2], uv) && !MakeUvPlane(v[0], v[2], v[3], uv)) return;
    auto [minX, maxX] = std::minmax({v[0].x, v[1].x, v[2].x, v[3].x});
    auto [minY, maxY] = std::minmax({v[0].y, v[1].y, v[2].y, v[3].y});
    int x0 = std::max(0, static_cast<int>(std::floor(minX))),
        x1 = std::min(width - 1, static_cast<int>(std::ceil(maxX)));
    int y0 = std::max(top, static_cast<int>(std::floor(minY))),
        y1 = std::min(bottom - 1, static_cast<int>(std::ceil(maxY)));
    bool filtered = (im.flags & FilteredImage) != 0;
    const Texel white{255, 255, 255, 255};
    const bool solidShape = im.plainWhite && blend == SolidBlend;
    for (int y = y0; y <= y1; ++y) {
        double py = y + 0.5;
        // Narrow the row to where every edge can hold, so long thin shapes
        // cost their area, not their bounding box.
        double lo = x0, hi = x1;
        bool any = true;
        for (size_t i = 0; i < count && any; ++i) any = RowSpan(edges[i], py, lo, hi);
        if (!any) continue;
        int xa = std::max(x0, static_cast<int>(std::floor(lo)) - 1),
            xb = std::min(x1, static_cast<int>(std::ceil(hi)) + 1);
        uint8_t* row = &frame[static_cast<size_t>(y) * width * 4];
        // A row lying exactly on a level edge belongs to one side only.
        bool onLevelEdge = false;
        for (size_t i = 0; i < count; ++i)
            if (edges[i].a == 0) {
                double rest = edges[i].b * py + edges[i].c;
                onLevelEdge = onLevelEdge || rest < 0 || (rest == 0 && !owns[i]);
            }
        if (onLevelEdge) continue;
        // A pixel a whole pixel inside every sloped edge's crossing is inside
        // the shape; only the pixels near the span's ends need the test.
        int inA = static_cast<int>(std::ceil(lo + 1)), inB = static_cast<int>(std::floor(hi - 1));
        auto inside = [&](int x) {
            double px = x + 0.5;
            for (size_t i = 0; i < count; ++i) {
                double w = edges[i].a * px + edges[i].b * py + edges[i].c;
                if (w < 0 || (w == 0 && !owns[i])) return false;
            }
            return true;
        };
        if (solidShape) {
            // One colour written over the inside run: no texel, no blend.
            for (int x = xa; x <= xb; ++x) {
                if ((x < inA || x > inB) && !inside(x)) continue;
                uint8_t* d = &row[static_cast<size_t>(x) * 4];
                d[0] = v[0].r, d[1] = v[0].g, d[2] = v[0].b;
            }
            continue;
        }
        double px = xa + 0.5;
        // Texture positions step by a constant along the row: fixed point.
        int64_t fu = ToFixed(uv.u0 + uv.du_dx * px + uv.du_dy * py, im.pageWidth);
        int64_t fv = ToFixed(uv.v0 + uv.dv_dx * px + uv.dv_dy * py, im.pageHeight);
        int64_t du = ToFixed(uv.du_dx, im.pageWidth), dv = ToFixed(uv.dv_dx, im.pageHeight);
        for (int x = xa; x <= xb; ++x, fu += du, fv += dv) {
            if ((x < inA || x > inB) && !inside(x)) continue;
            Texel t = im.plainWhite ? white : filtered ? Bilinear(im, fu, fv) : Nearest(im, fu, fv);
            BlendPixel(&row[static_cast<size_t>(x) * 4], t, v[0], blend);
        }
    }
}

void CopyFrameRect(const std::vector<uint8_t>& frame, int width, int x, int y, int w, int h, uint8_t* rgba)
{
    for (int row = 0; row < h; ++row)
        std::copy_n(&frame[(static_cast<size_t>(y + row) * width + x) * 4], static_cast<size_t>(w) * 4,
                    &rgba[static_cast<size_t>(row) * w * 4]);
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i) * 4 + 3] = 255;
}
