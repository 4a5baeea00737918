// render_sdl.cpp - the back end built on SDL's own OpenGL ES 2 renderer.
//
// Quads go to SDL_RenderGeometryRaw straight from the batch, whose vertex
// layout SDL reads with strides, so nothing is copied per sprite. SDL has no
// alpha test, so Mask draws a second copy of the texture whose alpha is cut to
// 0 or 255; Shade uses SDL's multiply mode, which leaves the destination alone
// where the texture is transparent. Creation fails (ok = false) when SDL has
// no renderer of that name or it cannot start on this window.
#include "internal.h"

#include <SDL.h>

namespace {

constexpr int MaxQuads = 16384;

struct SDLBackEnd final : RenderBackEnd {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // A frame must survive presenting: a screen may draw on over it. Where
    // presenting keeps the back buffer (copying drivers) we draw into it;
    // elsewhere into this texture, copied to the window on Present.
    SDL_Texture* frame = nullptr;
    std::vector<int> indices;

    bool Init(const char* driverName);
    bool PresentKeepsBackBuffer();
    SDL_Texture* MakeTexture(const ImageData& image, int blend);
    SDL_Texture* TextureFor(ImageData& image, int blend);
    void Clear() override;
    void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) override;
    // SDL's flush only issues the queued GL calls; the driver starts on them
    // at glFlush (a GL renderer's context is current on this thread).
    void (*glFlushCall)() = nullptr;
    void Submit() override
    {
        SDL_RenderFlush(renderer);
        if (glFlushCall) glFlushCall();
    }
    bool SetVSync(bool on) override { return SDL_RenderSetVSync(renderer, on ? 1 : 0) == 0; }
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    void ReleaseImage(ImageData& image) override;
    ~SDLBackEnd() override
    {
        // Destroying the renderer frees every texture it made.
        if (renderer) SDL_DestroyRenderer(renderer);
    }
};

int RenderDriverIndex(const char* name)
{
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

bool SDLBackEnd::Init(const char* driverName)
{
    int index = RenderDriverIndex(driverName);
    if (index < 0) return false;
    // The software renderer needs the window's surface; the others a context.
    renderer = SDL_CreateRenderer(window, index, 0);
    if (!renderer) return false;
    SDL_RenderSetVSync(renderer, 0);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && SDL_strncmp(info.name, "opengl", 6) == 0)
        glFlushCall = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
    if (!PresentKeepsBackBuffer()) {
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!frame || SDL_SetRenderTarget(renderer, frame) != 0) return false;
        SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
    }
    indices.resize(static_cast<size_t>(MaxQuads) * 6);
    for (int q = 0; q < MaxQuads; ++q) {
        int* i = &indices[static_cast<size_t>(q) * 6];
        i[0] = q * 4, i[1] = q * 4 + 1, i[2] = q * 4 + 2;
        i[3] = q * 4, i[4] = q * 4 + 2, i[5] = q * 4 + 3;
    }
    return true;
}

// Two presents of two nearly black frames, each read back afterwards: a
// driver that flips buffers shows the other frame (or garbage) instead.
bool SDLBackEnd::PresentKeepsBackBuffer()
{
    constexpr Uint8 Probes[2][3] = {{1, 0, 0}, {0, 0, 1}};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    for (const auto& c : Probes) {
        SDL_SetRenderDrawColor(renderer, c[0], c[1], c[2], 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_Rect rect{w / 2, h / 2, 1, 1};
        Uint8 px[4] = {0, 0, 0, 0};
        if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, px, 4) != 0) return false;
        if (px[0] != c[0] || px[1] != c[1] || px[2] != c[2]) return false;
    }
    return true;
}

// Mask and Shade draw from copies of the pixels prepared for SDL's blending.
std::vector<uint8_t> PixelsFor(const ImageData& image, int blend)
{
    std::vector<uint8_t> pixels = image.rgba;
    if (blend == MaskBlend) {
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = pixels[i] >= 128 ? 255 : 0;
    } else if (blend == ShadeBlend) {
        for (size_t i = 0; i < pixels.size(); i += 4)
            for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>(pixels[i + c] * pixels[i + 3] / 255);
    }
    return pixels;
}

SDL_Texture* SDLBackEnd::MakeTexture(const ImageData& image, int blend)
{
    SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.pageWidth,
                                         image.pageHeight);
    if (!tex) return nullptr;
    if (blend == MaskBlend || blend == ShadeBlend) {
        std::vector<uint8_t> pixels = PixelsFor(image, blend);
        SDL_UpdateTexture(tex, nullptr, pixels.data(), image.pageWidth * 4);
    } else {
        SDL_UpdateTexture(tex, nullptr, image.rgba.data(), image.pageWidth * 4);
    }
    bool smooth = (image.flags & FilteredImage) && blend != MaskBlend;
    SDL_SetTextureScaleMode(tex, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return tex;
}

SDL_Texture* SDLBackEnd::TextureFor(ImageData& image, int blend)
{
    if (image.generation != GraphicsGeneration() || image.dirty) {
        if (image.generation == GraphicsGeneration()) ReleaseImage(image);
        image.sdlTexture = image.sdlMaskTexture = image.sdlShadeTexture = nullptr;
        image.generation = GraphicsGeneration();
        image.dirty = false;
    }
    void*& slot = blend == MaskBlend    ? image.sdlMaskTexture
                  : blend == ShadeBlend ? image.sdlShadeTexture
                                        : image.sdlTexture;
    if (!slot) slot = MakeTexture(image, blend);
    return static_cast<SDL_Texture*>(slot);
}

SDL_BlendMode SdlBlend(int blend)
{
    switch (blend) {
    case MaskBlend:
    case AlphaBlend: return SDL_BLENDMODE_BLEND;
    case LightBlend: return SDL_BLENDMODE_ADD;
    case ShadeBlend: return SDL_BLENDMODE_MUL;
    default: return SDL_BLENDMODE_NONE;
    }
}

void SDLBackEnd::Present()
{
    if (!frame) {
        SDL_RenderPresent(renderer);
        return;
    }
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, frame, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_SetRenderTarget(renderer, frame);
}

void SDLBackEnd::Clear()
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

void SDLBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads)
{
    if (!image || quads <= 0) return;
    quads = std::min(quads, MaxQuads);
    const int stride = static_cast<int>(sizeof(Vertex));
    const auto* colours = reinterpret_cast<const SDL_Color*>(&vertices[0].r);
    if (image->plainWhite) {
        // Shapes: the vertex colour alone is the white texel times it, and
        // SDL draws untextured geometry without a texture fetch.
        SDL_SetRenderDrawBlendMode(renderer, SdlBlend(blend));
        SDL_RenderGeometryRaw(renderer, nullptr, &vertices[0].x, stride, colours, stride, nullptr, 0, quads * 4,
                              indices.data(), quads * 6, sizeof(int));
        return;
    }
    SDL_Texture* tex = TextureFor(*image, blend);
    if (!tex) return;
    SDL_SetTextureBlendMode(tex, SdlBlend(blend));
    SDL_RenderGeometryRaw(renderer, tex, &vertices[0].x, stride, colours, stride, &vertices[0].u, stride, quads * 4,
                          indices.data(), quads * 6, sizeof(int));
}

bool SDLBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    SDL_Rect rect{x, y, w, h};
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, rgba, w * 4) != 0) return false;
    for (int i = 0; i < w * h; ++i) rgba[static_cast<size_t>(i) * 4 + 3] = 255;
    return true;
}

void SDLBackEnd::ReleaseImage(ImageData& image)
{
    if (image.sdlTexture) SDL_DestroyTexture(static_cast<SDL_Texture*>(image.sdlTexture));
    if (image.sdlMaskTexture) SDL_DestroyTexture(static_cast<SDL_Texture*>(image.sdlMaskTexture));
    if (image.sdlShadeTexture) SDL_DestroyTexture(static_cast<SDL_Texture*>(image.sdlShadeTexture));
    image.sdlTexture = image.sdlMaskTexture = image.sdlShadeTexture = nullptr;
}

} // namespace

RenderBackEnd* CreateSDLBackEnd(void* sdlWindow, const char* driverName, bool& ok)
{
    auto* backEnd = new SDLBackEnd;
    backEnd->window = static_cast<SDL_Window*>(sdlWindow);
    ok = backEnd->Init(driverName);
    return backEnd;
}
