// render_canvas_web.cpp - the browser's software back end: our own
// rasteriser (soft_raster.cpp) into a CPU frame, put on a 2D canvas on
// Present. It serves the third driver choice, and every choice in a browser
// without WebGL.
//
// A page has one thread here, so the queue is drawn when the frame is
// presented or read back, not while the program sleeps. Creation fails
// (ok = false) only when the canvas gives no 2D context.
#include "../internal.h"
#include "web.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(int, PageOpen2D, (), {
    var c = Module.canvas;
    Module.knotContext2D = c ? c.getContext("2d", {alpha: false}) : null;
    return Module.knotContext2D ? 1 : 0;
});
EM_JS(void, PagePut2D, (const uint8_t* rgba, int width, int height), {
    var g = Module.knotContext2D;
    if (!g) return;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    g.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
});
EM_JS(int, PageCanvas2DWidth, (), { return Module.canvas ? Module.canvas.width : 0; });
EM_JS(int, PageCanvas2DHeight, (), { return Module.canvas ? Module.canvas.height : 0; });
// clang-format on

struct Command {
    ImageData* image; // null: clear the frame
    int blend;
    size_t first;
    int quads;
};

struct CanvasBackEnd final : RenderBackEnd {
    int width = 0, height = 0;
    std::vector<uint8_t> frame; // R G B A, rows top first
    std::vector<Command> commands;
    std::vector<Vertex> vertices;

    bool Init();
    void Draw();
    void Clear() override { commands.push_back({nullptr, 0, 0, 0}); }
    void DrawQuads(ImageData* image, int blend, const Vertex* quads, int count) override;
    void Present() override;
    bool ReadPixels(int x, int y, int w, int h, uint8_t* rgba) override;
    void ReleaseImage(ImageData&) override { Draw(); } // its pixels must not go while queued
};

bool CanvasBackEnd::Init()
{
    width = PageCanvas2DWidth();
    height = PageCanvas2DHeight();
    if (width <= 0 || height <= 0 || !PageOpen2D()) return false;
    frame.assign(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
    return true;
}

void CanvasBackEnd::DrawQuads(ImageData* image, int blend, const Vertex* quads, int count)
{
    if (!image || image->rgba.empty() || count <= 0) return;
    image->generation = GraphicsGeneration();
    commands.push_back({image, blend, vertices.size(), count});
    vertices.insert(vertices.end(), quads, quads + static_cast<ptrdiff_t>(count) * 4);
}

void CanvasBackEnd::Draw()
{
    for (const Command& c : commands) {
        if (!c.image) {
            for (size_t i = 0; i < frame.size(); i += 4) frame[i] = frame[i + 1] = frame[i + 2] = 0;
            continue;
        }
        for (int q = 0; q < c.quads; ++q)
            RasteriseQuad(frame, width, 0, height, *c.image, c.blend, &vertices[c.first + static_cast<size_t>(q) * 4]);
    }
    commands.clear();
    vertices.clear();
}

void CanvasBackEnd::Present()
{
    Draw();
    PagePut2D(frame.data(), width, height);
    NotePresent();
    if (!YieldedSinceAsked()) emscripten_sleep(0);
}

bool CanvasBackEnd::ReadPixels(int x, int y, int w, int h, uint8_t* rgba)
{
    Draw();
    CopyFrameRect(frame, width, x, y, w, h, rgba);
    return true;
}

} // namespace

RenderBackEnd* CreateCanvasBackEnd(bool& ok)
{
    auto* backEnd = new CanvasBackEnd;
    ok = backEnd->Init();
    return backEnd;
}
