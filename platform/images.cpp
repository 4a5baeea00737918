// images.cpp - PNG files, images cut into frames, pixmaps and fonts.
//
// Pictures are decoded (codecs.cpp, or web/codecs_stb.cpp in a browser) into
// RGBA pages kept on the CPU (the back ends upload them on first use after
// every graphics open). Fonts are rasterised once at load, anti-aliased, into
// one white glyph page per font. A file that is missing or damaged gives an
// empty handle.
#include "internal.h"
#include "slots.h"

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Lays `frames` cells of w x h out in a near-square grid on one page.
TImage NewImage(int w, int h, int frames, int flags)
{
    // Builds the page with the cells laid out row by row; the number of columns is
    // ceil(sqrt(frames)), and never less than 1. For example, 5 frames give 3 columns and (5+2)/3
    // = 2 rows, so the page is 3w by 2h.
    auto im = std::make_shared<ImageData>();
    im->width = w;
    im->height = h;
    im->frames = frames;
    im->flags = flags;
    im->columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(frames)))));
    im->pageWidth = w * im->columns;
    im->pageHeight = h * ((frames + im->columns - 1) / im->columns);
    // The page starts as all zero bytes, so a created image and any unused cells are transparent
    // black.
    im->rgba.assign(static_cast<size_t>(im->pageWidth) * im->pageHeight * 4, 0);
    // Every trim starts empty (0,0,0,0); ComputeTrims fills in the real ones once there are
    // pixels.
    im->trims.assign(static_cast<size_t>(frames), ImageData::Trim{0, 0, 0, 0});
    if (AutoMidHandleOn()) {
        // With the automatic mid handle on, the handle sits at the cell's centre. A width of 33
        // gives 16.5.
        im->handleX = w / 2.0;
        im->handleY = h / 2.0;
    }
    return im;
}

// Pictures without alpha, loaded masked, lose their black pixels.
void ApplyMask(TPixmap& pm, bool hadAlpha, int flags)
{
    // Only pictures that had no alpha channel and were loaded masked are changed. Only pure black
    // (0,0,0) loses its alpha, so (0,0,1) stays opaque.
    if (!(flags & MaskedImage) || hadAlpha) return;
    for (size_t i = 0; i < pm.rgba.size(); i += 4)
        if (pm.rgba[i] == 0 && pm.rgba[i + 1] == 0 && pm.rgba[i + 2] == 0) pm.rgba[i + 3] = 0;
}

// Copies a to.width by to.height block, starting at (fx, fy) in the source, into frame's cell one
// row at a time. The caller must keep the block inside the source.
void CopyCell(const TPixmap& from, int fx, int fy, ImageData& to, int frame)
{
    // Frame 4 on a page with 3 columns lands in column 1, row 1.
    int cellX = (frame % to.columns) * to.width, cellY = (frame / to.columns) * to.height;
    for (int row = 0; row < to.height; ++row)
        std::copy_n(&from.rgba[(static_cast<size_t>(fy + row) * from.width + fx) * 4],
                    static_cast<size_t>(to.width) * 4,
                    &to.rgba[(static_cast<size_t>(cellY + row) * to.pageWidth + cellX) * 4]);
}

} // namespace

// Sets opaque only when there are pixels and every alpha byte is 255. Each frame's trim becomes
// the box around its pixels with nonzero alpha, where x1 and y1 are one past the last such pixel.
// A frame with no such pixel keeps the empty trim.
void ComputeTrims(ImageData& im)
{
    im.opaque = !im.rgba.empty();
    for (size_t i = 3; i < im.rgba.size() && im.opaque; i += 4) im.opaque = im.rgba[i] == 255;
    im.trims.assign(static_cast<size_t>(im.frames), ImageData::Trim{0, 0, 0, 0});
    // Filtered frames sample a texel beyond the visible ones; keep it.
    int margin = (im.flags & FilteredImage) ? 1 : 0;
    for (int f = 0; f < im.frames; ++f) {
        int cellX = (f % im.columns) * im.width, cellY = (f / im.columns) * im.height;
        // The box starts inverted, so x1 > x0 holds only once some visible pixel has been found.
        int x0 = im.width, y0 = im.height, x1 = 0, y1 = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                if (im.rgba[(static_cast<size_t>(cellY + y) * im.pageWidth + cellX + x) * 4 + 3] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
        // With width 16 and visible columns 3..9, the box is x0=3, x1=10. A filtered image widens
        // this to 2..11, clamped to 0..16.
        if (x1 > x0)
            At(im.trims, f) = {std::max(0, x0 - margin), std::max(0, y0 - margin), std::min(im.width, x1 + margin),
                               std::min(im.height, y1 + margin)};
    }
}

TPixmap LoadPixmapPNG(const std::string& path)
{
    // The alpha flag is not used here: a pixmap is never masked.
    bool hadAlpha = false;
    return ReadPng(path, hadAlpha);
}

bool SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int compression, std::string* why)
{
    // why is written only when saving fails.
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.rgba.size() != static_cast<size_t>(pixmap.width) * pixmap.height * 4)
        return fail("no picture to save");
    std::string reason;
    if (!WritePng(pixmap, path, compression, reason)) return fail(reason);
    // A write that succeeds still counts as failed if FilesChanged reports that the change was not
    // kept.
    return FilesChanged() || fail("the browser's storage refused it");
}

TImage LoadImage(const std::string& path, int flags)
{
    bool hadAlpha = false;
    TPixmap pm = ReadPng(path, hadAlpha);
    // A missing or damaged file gives an empty pixmap and therefore a null handle.
    if (pm.rgba.empty()) return nullptr;
    ApplyMask(pm, hadAlpha, flags);
    TImage im = NewImage(pm.width, pm.height, 1, flags);
    // With a single frame the page has exactly the file's size, so the decoded pixels become the
    // page as they are.
    im->rgba = std::move(pm.rgba);
    ComputeTrims(*im);
    return im;
}

TImage LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int firstCell, int cellCount, int flags)
{
    if (cellWidth <= 0 || cellHeight <= 0 || firstCell < 0 || cellCount <= 0) return nullptr;
    bool hadAlpha = false;
    TPixmap pm = ReadPng(path, hadAlpha);
    // Cells are counted row by row across the sheet, and partial cells at the right and bottom
    // edges are dropped. A 100x40 sheet with 32x32 cells has 3 cells. With firstCell 1 and
    // cellCount 5, that leaves 2 frames. An unreadable file has width 0, which gives a null
    // handle.
    int across = pm.width / cellWidth, down = pm.height / cellHeight;
    int available = across * down - firstCell;
    int frames = std::min(cellCount, available);
    if (frames <= 0) return nullptr;
    ApplyMask(pm, hadAlpha, flags);
    TImage im = NewImage(cellWidth, cellHeight, frames, flags);
    for (int f = 0; f < frames; ++f) {
        int cell = firstCell + f;
        CopyCell(pm, (cell % across) * cellWidth, (cell / across) * cellHeight, *im, f);
    }
    ComputeTrims(*im);
    return im;
}

TImage CreateImage(int width, int height, int frames, int flags)
{
    // A frame count of zero or less, or a side outside 1..MaxPictureSide, gives a null handle.
    if (width <= 0 || height <= 0 || frames <= 0 || width > MaxPictureSide || height > MaxPictureSide) return nullptr;
    return NewImage(width, height, frames, flags);
}

// A null handle answers 0.
int ImageWidth(const TImage& image) { return image ? image->width : 0; }
int ImageHeight(const TImage& image) { return image ? image->height : 0; }
int ImageFrames(const TImage& image) { return image ? image->frames : 0; }

// ---------------------------------------------------------------------------
// Fonts

namespace {

// Packs the glyphs in rows on one page, one texel of space between them.
TImage PackGlyphs(std::vector<RenderedGlyph>& rendered, FontData& font)
{
    // The page is at least 512 texels wide, and x and y start at 1 to leave a border texel.
    int pageW = 512, x = 1, y = 1, rowH = 0;
    for (size_t c = 0; c < rendered.size(); ++c) {
        RenderedGlyph& g = rendered[c];
        // The page grows to fit the widest glyph plus a texel on each side. Rows already laid out
        // still fit, because the page only gets wider.
        pageW = std::max(pageW, g.w + 2);
        // A glyph that would run past the right edge, including its spacing texel, starts a new
        // row below the tallest glyph of the current row.
        if (x + g.w + 1 > pageW) x = 1, y += rowH + 1, rowH = 0;
        font.glyphs[c] = Glyph{x, y, g.w, g.h, g.left, g.top, g.advance};
        x += g.w + 1;
        rowH = std::max(rowH, g.h);
    }
    int pageH = y + rowH + 1;
    // The page is filtered, so ComputeTrims keeps a one-texel margin. The handle is then put back
    // at the top left.
    TImage page = NewImage(pageW, pageH, 1, FilteredImage);
    page->handleX = page->handleY = 0;
    for (size_t c = 0; c < rendered.size(); ++c) {
        const Glyph& gl = font.glyphs[c];
        for (int gy = 0; gy < gl.h; ++gy)
            for (int gx = 0; gx < gl.w; ++gx) {
                uint8_t* px = &page->rgba[(static_cast<size_t>(gl.y + gy) * pageW + gl.x + gx) * 4];
                // Glyph texels are white, with the coverage as alpha, so the drawing tint gives
                // the text its colour.
                px[0] = px[1] = px[2] = 255;
                px[3] = rendered[c].coverage[static_cast<size_t>(gy) * gl.w + gx];
            }
    }
    ComputeTrims(*page);
    return page;
}

} // namespace

TFont LoadFont(const std::string& path, int pixelSize, int style)
{
    // Only sizes 1..1024 are accepted.
    if (pixelSize <= 0 || pixelSize > 1024) return nullptr;
    RasterisedFont raster;
    if (!RasteriseFont(ReadablePath(path), pixelSize, (style & SmoothFont) != 0, raster)) return nullptr;
    auto font = std::make_shared<FontData>();
    font->pixelSize = pixelSize;
    font->ascent = raster.ascent;
    font->lineHeight = raster.lineHeight;
    // One entry for each 8-bit character code. The resize drops any rendered glyphs beyond 256 and
    // fills any shortfall with default entries.
    raster.glyphs.resize(256);
    font->page = PackGlyphs(raster.glyphs, *font);
    return font;
}
