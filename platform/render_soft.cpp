// render_soft.cpp - the software back end: our own triangle rasteriser
// (soft_raster.cpp) into a CPU frame buffer, shown through the window's SDL
// surface.
//
// It exists for machines without working OpenGL and for headless runs (SDL's
// dummy video driver has a window surface but no GL). It follows every blend
// mode to the letter, which SDL's own software geometry path does not, and it
// reads back exactly what it drew. Creation fails (ok = false) only when the
// window has no surface to show the picture on.
//
// Draws are queued, not drawn at once. Submit (the frame's pacing sleep has
// begun) hands the queue to a worker that rasterises it while the program
// waits; Present, ReadPixels and ReleaseImage wait for it and draw whatever
// came after. Each run of the queue is split into a top and a bottom band,
// rasterised on two threads: each band sees every draw in order, so the
// picture is the same as drawing it on one thread. Where the window's surface
// is 32-bit, each band also writes its rows there in the surface's byte
// order, so presenting needs no full-window conversion on the main thread.
#include "internal.h"
#include "slots.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr int Bands = 2; // the machines we aim at have two cores

struct Command {
    ImageData* image; // null: clear the frame
    int blend;
    size_t first; // first vertex in the run's vertex list
    int quads;
};

// The window surface's pixels, when the bands can write them directly.
struct Target {
    SDL_Surface* surface = nullptr;
    uint8_t* pixels = nullptr;
    int pitch = 0;
    bool bgr = false; // B G R x byte order rather than R G B x
};

struct Queue {
    std::vector<Command> commands;
    std::vector<Vertex> vertices;
    void Reset() { commands.clear(), vertices.clear(); }
};

struct SoftBackEnd final : RenderBackEnd {
    SDL_Window* window = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> frame; // R G B A, rows top first
    Queue queued, running;
    std::thread worker;             // rasterising `running` while the program waits
    std::atomic<bool> idle{true};   // the worker has finished `running`
    bool stale = true;              // the window surface lags behind `frame`
    SDL_Surface* shownOn = nullptr; // the surface the bands wrote last

    bool Init();
    void Clear() override { queued.commands.push_back({nullptr, 0, 0, 0}), stale = true; }
    Target WindowTarget();
    void DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads) override;
    void Submit() override;
    void SubmitIfIdle() override
    {
        if (idle) Submit();
    }
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    // Textures are the images' own pixels; one about to go must not be in use.
    void ReleaseImage(ImageData&) override { Finish(); }
    void Wait();
    void Finish();
    ~SoftBackEnd() override { Wait(); }
};

bool SoftBackEnd::Init()
{
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0 || !SDL_GetWindowSurface(window)) return false;
    frame.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
}

// Rows top to bottom - 1 of the frame into the window surface.
void ShowRows(const std::vector<uint8_t>& frame, int width, int top, int bottom, const Target& target)
{
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = &frame[static_cast<size_t>(y) * width * 4];
        uint8_t* to = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
        const int r = target.bgr ? 2 : 0, b = 2 - r;
        for (int x = 0; x < width; ++x, from += 4, to += 4)
            to[r] = from[0], to[1] = from[1], to[b] = from[2], to[3] = 255;
    }
}

// Every command of the queue over the rows from top to bottom - 1, then
// those rows into the window surface when there is one to write.
void RunBand(const Queue& queue, std::vector<uint8_t>& frame, int width, int top, int bottom, Target target)
{
    for (const Command& c : queue.commands) {
        if (!c.image) {
            std::fill(frame.begin() + static_cast<ptrdiff_t>(top) * width * 4,
                      frame.begin() + static_cast<ptrdiff_t>(bottom) * width * 4, uint8_t{0});
            continue;
        }
        for (int q = 0; q < c.quads; ++q)
            RasteriseQuad(frame, width, top, bottom, *c.image, c.blend,
                          &queue.vertices[c.first + static_cast<size_t>(q) * 4]);
    }
    if (target.pixels) ShowRows(frame, width, top, bottom, target);
}

// The queue in bands, the last on the calling thread.
void RunBands(const Queue& queue, std::vector<uint8_t>& frame, int width, int height, Target target)
{
    std::array<std::thread, Bands - 1> helpers;
    for (int b = 0; b < Bands - 1; ++b)
        At(helpers, b) = std::thread(RunBand, std::cref(queue), std::ref(frame), width, height * b / Bands,
                                     height * (b + 1) / Bands, target);
    RunBand(queue, frame, width, height * (Bands - 1) / Bands, height, target);
    for (std::thread& t : helpers) t.join();
}

void SoftBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* vertices, int quads)
{
    if (!image || image->rgba.empty() || quads <= 0) return;
    // Marks the image as used by this context, so it is released (and the
    // queue finished) before its pixels go.
    image->generation = GraphicsGeneration();
    stale = true;
    queued.commands.push_back({image, blend, queued.vertices.size(), quads});
    queued.vertices.insert(queued.vertices.end(), vertices, vertices + static_cast<ptrdiff_t>(quads) * 4);
}

void SoftBackEnd::Wait()
{
    if (worker.joinable()) worker.join();
    running.Reset();
}

// Asked on the program's thread only, with no band running: SDL may replace
// the surface when the window changes.
Target SoftBackEnd::WindowTarget()
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->w != width || s->h != height || SDL_MUSTLOCK(s)) return {};
    switch (s->format->format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888: return {s, static_cast<uint8_t*>(s->pixels), s->pitch, true};
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_ABGR8888: return {s, static_cast<uint8_t*>(s->pixels), s->pitch, false};
    default: return {};
    }
}

void SoftBackEnd::Submit()
{
    Wait();
    if (queued.commands.empty()) return;
    Target target = WindowTarget();
    stale = !target.pixels;
    shownOn = target.surface;
    std::swap(queued, running);
    idle = false;
    worker = std::thread([this, target] {
        RunBands(running, frame, width, height, target);
        idle = true;
    });
}

void SoftBackEnd::Finish()
{
    Wait();
    if (queued.commands.empty()) return;
    Target target = WindowTarget();
    RunBands(queued, frame, width, height, target);
    stale = !target.pixels;
    shownOn = target.surface;
    queued.Reset();
}

void SoftBackEnd::Present()
{
    Finish();
    Target target = WindowTarget();
    if (!stale && target.surface == shownOn) {
        SDL_UpdateWindowSurface(window);
        return;
    }
    if (target.pixels) {
        ShowRows(frame, width, 0, height, target);
        stale = false;
        shownOn = target.surface;
        SDL_UpdateWindowSurface(window);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!source) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, surface, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

bool SoftBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    Finish();
    CopyFrameRect(frame, width, x, y, w, h, rgba);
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
