// render_soft.cpp - the software back end: our own triangle rasteriser into a
// CPU frame buffer, shown through the window's SDL surface.
//
// It exists for machines without working OpenGL and for headless runs (SDL's
// dummy video driver has a window surface but no GL). It follows every blend
// mode to the letter, which SDL's own software geometry path does not, and it
// reads back exactly what it drew. Creation fails (ok = false) only when the
// window has no surface to show the picture on.
#include "internal.h"

#include <SDL.h>

#include <cmath>

namespace {

struct Texel {
    int r, g, b, a;
};

struct SoftBackEnd final : RenderBackEnd {
    SDL_Window* window = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> frame; // R G B A, rows top first

    bool Init();
    void Clear() override { std::fill(frame.begin(), frame.end(), uint8_t{0}); }
    void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) override;
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    void ReleaseImage(ImageData&) override {} // textures are the images' own pixels
};

bool SoftBackEnd::Init()
{
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0 || !SDL_GetWindowSurface(window)) return false;
    frame.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
}

Texel Nearest(const ImageData& im, float u, float v)
{
    int x = std::clamp(static_cast<int>(u * static_cast<float>(im.pageWidth)), 0, im.pageWidth - 1);
    int y = std::clamp(static_cast<int>(v * static_cast<float>(im.pageHeight)), 0, im.pageHeight - 1);
    const uint8_t* p = &im.rgba[(static_cast<size_t>(y) * im.pageWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Texel Bilinear(const ImageData& im, float u, float v)
{
    float fx = u * static_cast<float>(im.pageWidth) - 0.5f, fy = v * static_cast<float>(im.pageHeight) - 0.5f;
    auto x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    auto wx = static_cast<int>((fx - static_cast<float>(x0)) * 256), wy = static_cast<int>((fy - static_cast<float>(y0)) * 256);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, im.pageWidth - 1);
        y = std::clamp(y, 0, im.pageHeight - 1);
        return &im.rgba[(static_cast<size_t>(y) * im.pageWidth + x) * 4];
    };
    const uint8_t *a = at(x0, y0), *b = at(x0 + 1, y0), *c = at(x0, y0 + 1), *d = at(x0 + 1, y0 + 1);
    int k[4];
    for (int i = 0; i < 4; ++i) {
        int top = a[i] * (256 - wx) + b[i] * wx, bottom = c[i] * (256 - wx) + d[i] * wx;
        k[i] = (top * (256 - wy) + bottom * wy) >> 16;
    }
    return {k[0], k[1], k[2], k[3]};
}

// One pixel of the blend modes, all in 0..255 integers.
inline void BlendPixel(uint8_t* d, Texel t, const Vertex& c, int blend)
{
    int sr = t.r * c.r / 255, sg = t.g * c.g / 255, sb = t.b * c.b / 255;
    switch (blend) {
    case MaskBlend:
        if (t.a < 128) return;
        [[fallthrough]];
    case SolidBlend: d[0] = static_cast<uint8_t>(sr), d[1] = static_cast<uint8_t>(sg), d[2] = static_cast<uint8_t>(sb); return;
    case AlphaBlend: {
        int a = t.a * c.a / 255;
        d[0] = static_cast<uint8_t>((sr * a + d[0] * (255 - a)) / 255);
        d[1] = static_cast<uint8_t>((sg * a + d[1] * (255 - a)) / 255);
        d[2] = static_cast<uint8_t>((sb * a + d[2] * (255 - a)) / 255);
        return;
    }
    case LightBlend: {
        int a = t.a * c.a / 255;
        d[0] = static_cast<uint8_t>(std::min(255, d[0] + sr * a / 255));
        d[1] = static_cast<uint8_t>(std::min(255, d[1] + sg * a / 255));
        d[2] = static_cast<uint8_t>(std::min(255, d[2] + sb * a / 255));
        return;
    }
    case ShadeBlend: {
        // Multiply by the texel, faded to white where it is transparent.
        int mr = (sr * t.a + 255 * (255 - t.a)) / 255, mg = (sg * t.a + 255 * (255 - t.a)) / 255,
            mb = (sb * t.a + 255 * (255 - t.a)) / 255;
        d[0] = static_cast<uint8_t>(d[0] * mr / 255);
        d[1] = static_cast<uint8_t>(d[1] * mg / 255);
        d[2] = static_cast<uint8_t>(d[2] * mb / 255);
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

// Top-left rule: a pixel centre exactly on a shared edge belongs to one triangle.
bool OwnsEdge(const Edge& e) { return e.a > 0 || (e.a == 0 && e.b < 0); }

void RasteriseTriangle(std::vector<uint8_t>& frame, int width, int height, const ImageData& im, int blend,
                       Vertex v0, Vertex v1, Vertex v2)
{
    double area = (static_cast<double>(v1.x) - v0.x) * (v2.y - v0.y) - (static_cast<double>(v1.y) - v0.y) * (v2.x - v0.x);
    if (area == 0) return;
    if (area < 0) std::swap(v1, v2), area = -area;
    Edge e0 = MakeEdge(v1, v2), e1 = MakeEdge(v2, v0), e2 = MakeEdge(v0, v1);
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({v0.x, v1.x, v2.x}))));
    int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({v0.x, v1.x, v2.x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({v0.y, v1.y, v2.y}))));
    int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({v0.y, v1.y, v2.y}))));
    bool filtered = (im.flags & FilteredImage) != 0;
    bool own0 = OwnsEdge(e0), own1 = OwnsEdge(e1), own2 = OwnsEdge(e2);
    for (int y = y0; y <= y1; ++y) {
        double py = y + 0.5;
        uint8_t* row = &frame[static_cast<size_t>(y) * width * 4];
        for (int x = x0; x <= x1; ++x) {
            double px = x + 0.5;
            double w0 = e0.a * px + e0.b * py + e0.c, w1 = e1.a * px + e1.b * py + e1.c, w2 = e2.a * px + e2.b * py + e2.c;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !own0) || (w1 == 0 && !own1) || (w2 == 0 && !own2)) continue;
            auto u = static_cast<float>((w0 * v0.u + w1 * v1.u + w2 * v2.u) / area);
            auto v = static_cast<float>((w0 * v0.v + w1 * v1.v + w2 * v2.v) / area);
            Texel t = filtered ? Bilinear(im, u, v) : Nearest(im, u, v);
            BlendPixel(&row[static_cast<size_t>(x) * 4], t, v0, blend);
        }
    }
}

void SoftBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads)
{
    if (!image || image->rgba.empty()) return;
    for (int q = 0; q < quads; ++q) {
        const Vertex* v = &vertices[static_cast<size_t>(q) * 4];
        RasteriseTriangle(frame, width, height, *image, blend, v[0], v[1], v[2]);
        RasteriseTriangle(frame, width, height, *image, blend, v[0], v[2], v[3]);
    }
}

void SoftBackEnd::Present()
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_RGBA32);
    if (!source) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

bool SoftBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    for (int row = 0; row < h; ++row)
        std::copy_n(&frame[(static_cast<size_t>(y + row) * width + x) * 4], static_cast<size_t>(w) * 4,
                    &rgba[static_cast<size_t>(row) * w * 4]);
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i) * 4 + 3] = 255;
    return true;
}

} // namespace

RenderBackEnd* CreateSoftBackEnd(void* sdlWindow, bool& ok)
{
    auto* backEnd = new SoftBackEnd;
    backEnd->window = static_cast<SDL_Window*>(sdlWindow);
    ok = backEnd->Init();
    return backEnd;
}
