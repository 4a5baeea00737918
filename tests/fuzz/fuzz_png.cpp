// Fuzz target: PNG pictures as a damaged disk or a hand-edited data folder
// may leave them, through every way the game loads one (single image, image
// cut into cells, plain pixmap) and then drawn, so the frames and their
// trimmed bounds are used as the game uses them.
//
// Input: four parameter bytes, then the file.
//   0: bit 0 masked, bit 1 filtered, bit 2 handle in the middle,
//      bits 4-6 blend (1..5), bit 7 drawn scaled and turned
//   1, 2: cell width and height, 1..64
//   3: low 4 bits the first cell; the cell count is 1 + 4 x the high 4 bits
//
// Whatever loads must agree with itself: the same sides every way, cells
// that fit, trims inside their frames, and a small pixmap that survives
// being saved and read back.
#include "platform.h"
#include "fuzz_support.h"
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path Folder;

void StartOnce()
{
    static bool started = false;
    if (started) return;
    started = true;
    Folder = StartFuzzPlatform("png");
    OpenFuzzWindow(96, 72);
}

struct Params {
    int flags = 0;
    bool midHandle = false;
    int blend = AlphaBlend;
    bool transformed = false;
    int cellWidth = 1, cellHeight = 1, firstCell = 0, cellCount = 1;
};

Params ReadParams(const uint8_t* data)
{
    Params p;
    p.flags = data[0] & (MaskedImage | FilteredImage);
    p.midHandle = (data[0] & 4) != 0;
    p.blend = 1 + ((data[0] >> 4) & 7) % 5;
    p.transformed = (data[0] & 0x80) != 0;
    p.cellWidth = 1 + data[1] % 64;
    p.cellHeight = 1 + data[2] % 64;
    p.firstCell = data[3] & 15;
    p.cellCount = 1 + (data[3] >> 4) * 4;
    return p;
}

bool PixmapSane(const TPixmap& pm)
{
    if (pm.width == 0 && pm.height == 0) return pm.rgba.empty();
    return pm.width > 0 && pm.height > 0 && pm.rgba.size() == static_cast<size_t>(pm.width) * pm.height * 4;
}

bool TrimsInside(const ImageData& im)
{
    if (im.trims.size() != static_cast<size_t>(im.frames)) return false;
    for (const ImageData::Trim& t : im.trims) {
        bool empty = t.x0 == 0 && t.y0 == 0 && t.x1 == 0 && t.y1 == 0;
        bool inside = t.x0 >= 0 && t.y0 >= 0 && t.x0 < t.x1 && t.y0 < t.y1 && t.x1 <= im.width && t.y1 <= im.height;
        if (!empty && !inside) return false;
    }
    return im.rgba.size() == static_cast<size_t>(im.pageWidth) * im.pageHeight * 4;
}

void CheckSingle(const TImage& image, const TPixmap& pm)
{
    if (!image) {
        if (pm.width != 0) std::abort();
        return;
    }
    if (ImageWidth(image) != pm.width || ImageHeight(image) != pm.height || ImageFrames(image) != 1) std::abort();
    if (!TrimsInside(*image)) std::abort();
}

void CheckCells(const TImage& image, const TPixmap& pm, const Params& p)
{
    int available = (pm.width / p.cellWidth) * (pm.height / p.cellHeight) - p.firstCell;
    int expected = std::min(p.cellCount, available);
    if (!image) {
        if (expected > 0) std::abort();
        return;
    }
    if (ImageFrames(image) != expected || ImageWidth(image) != p.cellWidth || ImageHeight(image) != p.cellHeight)
        std::abort();
    if (!TrimsInside(*image)) std::abort();
}

// Small pictures only: encoding a large one would slow every run.
void CheckRoundTrip(const TPixmap& pm)
{
    if (pm.rgba.empty() || pm.width * pm.height > 4096) return;
    std::string copy = (Folder / "copy.png").string();
    if (!SavePixmapPNG(pm, copy, 1)) std::abort();
    TPixmap back = LoadPixmapPNG(copy);
    if (back.width != pm.width || back.height != pm.height || back.rgba != pm.rgba) std::abort();
}

void DrawAll(const TImage& single, const TImage& cells, const Params& p)
{
    Cls();
    SetBlend(p.blend);
    SetColor(255, 200, 100);
    SetAlpha(0.75);
    SetDrawScale(p.transformed ? 0.5 : 1, p.transformed ? 1.5 : 1);
    SetDrawRotation(p.transformed ? 30 : 0);
    DrawImageFrame(single, 10, 10, 0);
    // One frame before the first and one past the last must draw nothing.
    for (int f = -1; f <= ImageFrames(cells); ++f) DrawImageFrame(cells, 4.0 * f, 3.0 * f, f);
    Flip(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    StartOnce();
    Params p = ReadParams(data);
    std::string path = (Folder / "in.png").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
    SetAutoMidHandle(p.midHandle);
    TPixmap pm = LoadPixmapPNG(path);
    if (!PixmapSane(pm)) std::abort();
    TImage single = LoadImage(path, p.flags);
    CheckSingle(single, pm);
    TImage cells = LoadAnimImage(path, p.cellWidth, p.cellHeight, p.firstCell, p.cellCount, p.flags);
    CheckCells(cells, pm, p);
    CheckRoundTrip(pm);
    DrawAll(single, cells, p);
    return 0;
}
