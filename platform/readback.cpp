// readback.cpp - reading the back buffer: GrabPixmap for screenshots and
// GrabImage for the pause menu's picture of the frame.
//
// The batch is handed to the back end first, so what was drawn is what is
// read. Called by the game's screenshot and the core's pause menu. Failures
// are quiet: without a context, or where the rectangle leaves the window or
// the back end cannot read, the pixels stay black (GrabPixmap) or the frame
// keeps its old picture (GrabImage).
#include "internal.h"
#include "slots.h"

#include <algorithm>

namespace {
// Clips a window-pixel rectangle to the window; false when nothing is left.
bool ClipToWindow(int& x, int& y, int& w, int& h)
{
    int x1 = std::min(x + w, Context.pixelW), y1 = std::min(y + h, Context.pixelH);
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = x1 - x;
    h = y1 - y;
    return w > 0 && h > 0;
}
} // namespace

TPixmap GrabPixmap(int x, int y, int width, int height)
{
    TPixmap pm;
    if (!Context.renderer || width <= 0 || height <= 0) return pm;
    FlushBatch();
    pm.width = width;
    pm.height = height;
    pm.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    int cx = x, cy = y, cw = width, ch = height;
    if (!ClipToWindow(cx, cy, cw, ch)) return pm;
    std::vector<uint8_t> buf(static_cast<size_t>(cw) * ch * 4);
    if (!Context.renderer->ReadPixels(cx, cy, cw, ch, buf.data())) return pm;
    for (int row = 0; row < ch; ++row)
        std::copy_n(&buf[static_cast<size_t>(row) * cw * 4], static_cast<size_t>(cw) * 4,
                    &pm.rgba[(static_cast<size_t>(row + cy - y) * width + (cx - x)) * 4]);
    return pm;
}

void GrabImage(const TImage& image, int x, int y, int frame)
{
    if (!image || frame < 0 || frame >= image->frames) return;
    TPixmap pm = GrabPixmap(x, y, image->width, image->height);
    if (pm.rgba.empty()) return;
    ImageData& im = *image;
    int cellX = (frame % im.columns) * im.width, cellY = (frame / im.columns) * im.height;
    for (int row = 0; row < im.height; ++row)
        std::copy_n(&pm.rgba[static_cast<size_t>(row) * im.width * 4], static_cast<size_t>(im.width) * 4,
                    &im.rgba[(static_cast<size_t>(cellY + row) * im.pageWidth + cellX) * 4]);
    // The back buffer is opaque; the whole frame is visible.
    At(im.trims, frame) = {0, 0, im.width, im.height};
    im.opaque = true;
    for (size_t i = 3; i < im.rgba.size() && im.opaque; i += 4) im.opaque = im.rgba[i] == 255;
    im.dirty = true;
}
