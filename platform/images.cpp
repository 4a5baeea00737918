// images.cpp - PNG files, images cut into frames, pixmaps and fonts.
//
// Pictures are decoded with libpng into RGBA pages kept on the CPU (the back
// ends upload them on first use after every graphics open). Fonts are
// rasterised once at load with FreeType, anti-aliased, into one white glyph
// page per font. A file that is missing or damaged gives an empty handle.
#include "internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <csetjmp>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MaxPictureSide = 16384;
// 256 MiB of RGBA at most: two sides at the limit would need 1 GiB per copy.
constexpr size_t MaxPicturePixels = size_t(64) << 20;
// Deflate expands its input at most 1032 times.
constexpr size_t MaxInflation = 1032;

// libpng reports errors by longjmp; these wrappers keep that inside C frames
// and hold no C++ objects with destructors across the jump.
struct PngRead {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    size_t fileBytes = 0;
};

bool DecodePng(PngRead& r, TPixmap& out, bool& hadAlpha, uint8_t** rows)
{
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
    int colourType = png_get_color_type(r.png, r.info);
    hadAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    if (w == 0 || h == 0 || w > MaxPictureSide || h > MaxPictureSide || size_t(w) * h > MaxPicturePixels) return false;
    // Rows the file is too short to hold mark a damaged header: refuse it
    // before allocating a picture that could only fail to fill.
    if (size_t(h) * png_get_rowbytes(r.png, r.info) > MaxInflation * r.fileBytes) return false;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = &out.rgba[static_cast<size_t>(y) * w * 4];
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

TPixmap ReadPng(const std::string& path, bool& hadAlpha)
{
    TPixmap pm;
    PngRead r;
    r.file = std::fopen(ReadablePath(path).c_str(), "rb");
    if (!r.file) return pm;
    if (std::fseek(r.file, 0, SEEK_END) == 0) r.fileBytes = static_cast<size_t>(std::max(0L, std::ftell(r.file)));
    std::rewind(r.file);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    std::vector<uint8_t*> rows(MaxPictureSide);
    bool ok = r.info && DecodePng(r, pm, hadAlpha, rows.data());
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    std::fclose(r.file);
    if (!ok) pm = TPixmap{};
    return pm;
}

bool EncodePng(std::FILE* file, const TPixmap& pm, int compression, uint8_t** rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_compression_level(png, std::clamp(compression, 0, 9));
        png_set_IHDR(png, info, static_cast<png_uint_32>(pm.width), static_cast<png_uint_32>(pm.height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

// Lays `frames` cells of w x h out in a near-square grid on one page.
TImage NewImage(int w, int h, int frames, int flags)
{
    auto im = std::make_shared<ImageData>();
    im->width = w;
    im->height = h;
    im->frames = frames;
    im->flags = flags;
    im->columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(frames)))));
    im->pageWidth = w * im->columns;
    im->pageHeight = h * ((frames + im->columns - 1) / im->columns);
    im->rgba.assign(static_cast<size_t>(im->pageWidth) * im->pageHeight * 4, 0);
    im->trims.assign(static_cast<size_t>(frames), ImageData::Trim{0, 0, 0, 0});
    if (AutoMidHandleOn()) {
        im->handleX = w / 2.0;
        im->handleY = h / 2.0;
    }
    return im;
}

// Pictures without alpha, loaded masked, lose their black pixels.
void ApplyMask(TPixmap& pm, bool hadAlpha, int flags)
{
    if (!(flags & MaskedImage) || hadAlpha) return;
    for (size_t i = 0; i < pm.rgba.size(); i += 4)
        if (pm.rgba[i] == 0 && pm.rgba[i + 1] == 0 && pm.rgba[i + 2] == 0) pm.rgba[i + 3] = 0;
}

void CopyCell(const TPixmap& from, int fx, int fy, ImageData& to, int frame)
{
    int cellX = (frame % to.columns) * to.width, cellY = (frame / to.columns) * to.height;
    for (int row = 0; row < to.height; ++row)
        std::copy_n(&from.rgba[(static_cast<size_t>(fy + row) * from.width + fx) * 4],
                    static_cast<size_t>(to.width) * 4,
                    &to.rgba[(static_cast<size_t>(cellY + row) * to.pageWidth + cellX) * 4]);
}

FT_Library FreeTypeLibrary()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried && FT_Init_FreeType(&library) != 0) library = nullptr;
    tried = true;
    return library;
}

} // namespace

void ComputeTrims(ImageData& im)
{
    im.opaque = !im.rgba.empty();
    for (size_t i = 3; i < im.rgba.size() && im.opaque; i += 4) im.opaque = im.rgba[i] == 255;
    im.trims.assign(static_cast<size_t>(im.frames), ImageData::Trim{0, 0, 0, 0});
    // Filtered frames sample a texel beyond the visible ones; keep it.
    int margin = (im.flags & FilteredImage) ? 1 : 0;
    for (int f = 0; f < im.frames; ++f) {
        int cellX = (f % im.columns) * im.width, cellY = (f / im.columns) * im.height;
        int x0 = im.width, y0 = im.height, x1 = 0, y1 = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                if (im.rgba[(static_cast<size_t>(cellY + y) * im.pageWidth + cellX + x) * 4 + 3] != 0) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
                }
        if (x1 > x0)
            im.trims[static_cast<size_t>(f)] = {std::max(0, x0 - margin), std::max(0, y0 - margin),
                                                std::min(im.width, x1 + margin), std::min(im.height, y1 + margin)};
    }
}

TPixmap LoadPixmapPNG(const std::string& path)
{
    bool hadAlpha = false;
    return ReadPng(path, hadAlpha);
}

bool SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int compression, std::string* why)
{
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.rgba.size() != static_cast<size_t>(pixmap.width) * pixmap.height * 4)
        return fail("no picture to save");
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(std::strerror(errno));
    std::vector<uint8_t*> rows(static_cast<size_t>(pixmap.height));
    for (int y = 0; y < pixmap.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(&pixmap.rgba[static_cast<size_t>(y) * pixmap.width * 4]);
    errno = 0;
    bool ok = EncodePng(file, pixmap, compression, rows.data());
    // libpng reports a failed write only as a failed encode; errno names it.
    std::string reason = errno != 0 ? std::strerror(errno) : "the picture could not be encoded";
    if (std::fclose(file) != 0 && ok) ok = false, reason = std::strerror(errno);
    if (ok) return true;
    std::remove(path.c_str());
    return fail(reason);
}

TImage LoadImage(const std::string& path, int flags)
{
    bool hadAlpha = false;
    TPixmap pm = ReadPng(path, hadAlpha);
    if (pm.rgba.empty()) return nullptr;
    ApplyMask(pm, hadAlpha, flags);
    TImage im = NewImage(pm.width, pm.height, 1, flags);
    im->rgba = std::move(pm.rgba);
    ComputeTrims(*im);
    return im;
}

TImage LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int firstCell, int cellCount, int flags)
{
    if (cellWidth <= 0 || cellHeight <= 0 || firstCell < 0 || cellCount <= 0) return nullptr;
    bool hadAlpha = false;
    TPixmap pm = ReadPng(path, hadAlpha);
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
    if (width <= 0 || height <= 0 || frames <= 0 || width > MaxPictureSide || height > MaxPictureSide) return nullptr;
    return NewImage(width, height, frames, flags);
}

int ImageWidth(const TImage& image) { return image ? image->width : 0; }
int ImageHeight(const TImage& image) { return image ? image->height : 0; }
int ImageFrames(const TImage& image) { return image ? image->frames : 0; }

// ---------------------------------------------------------------------------
// Fonts

namespace {

struct RenderedGlyph {
    int w = 0, h = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

RenderedGlyph RenderGlyph(FT_Face face, int code, bool smooth)
{
    RenderedGlyph g;
    // 8-bit text is Latin-1, whose codes are the Unicode code points.
    FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0 && code != 32) return g;
    if (FT_Load_Glyph(face, index, smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    // Real glyphs stay near the pixel size; a damaged header can scale them to
    // thousands of pixels, and 224 of those would not fit in memory (nor would
    // their advances add up within an int).
    const long maxSide = 4L * face->size->metrics.y_ppem + 8;
    if (slot->metrics.width > maxSide * 64 || slot->metrics.height > maxSide * 64 ||
        std::labs(slot->advance.x) > maxSide * 64)
        return g;
    if (FT_Render_Glyph(slot, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width > static_cast<unsigned>(maxSide) || bm.rows > static_cast<unsigned>(maxSide)) return g;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = static_cast<int>(face->size->metrics.ascender >> 6) - slot->bitmap_top;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.w) * g.h, 0);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
            auto v = static_cast<uint8_t>(mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x]);
            g.coverage[static_cast<size_t>(y) * g.w + x] = v;
        }
    return g;
}

// Packs the glyphs in rows on one page, one texel of space between them.
TImage PackGlyphs(std::vector<RenderedGlyph>& rendered, FontData& font)
{
    int pageW = 512, x = 1, y = 1, rowH = 0;
    for (size_t c = 0; c < rendered.size(); ++c) {
        RenderedGlyph& g = rendered[c];
        pageW = std::max(pageW, g.w + 2);
        if (x + g.w + 1 > pageW) x = 1, y += rowH + 1, rowH = 0;
        font.glyphs[c] = Glyph{x, y, g.w, g.h, g.left, g.top, g.advance};
        x += g.w + 1;
        rowH = std::max(rowH, g.h);
    }
    int pageH = y + rowH + 1;
    TImage page = NewImage(pageW, pageH, 1, FilteredImage);
    page->handleX = page->handleY = 0;
    for (size_t c = 0; c < rendered.size(); ++c) {
        const Glyph& gl = font.glyphs[c];
        for (int gy = 0; gy < gl.h; ++gy)
            for (int gx = 0; gx < gl.w; ++gx) {
                uint8_t* px = &page->rgba[(static_cast<size_t>(gl.y + gy) * pageW + gl.x + gx) * 4];
                px[0] = px[1] = px[2] = 255;
                px[3] = rendered[c].coverage[static_cast<size_t>(gy) * gl.w + gx];
            }
    }
    ComputeTrims(*page);
    return page;
}

} // namespace

std::string FreeTypeVersion()
{
    FT_Int major = 0, minor = 0, patch = 0;
    if (FT_Library library = FreeTypeLibrary()) FT_Library_Version(library, &major, &minor, &patch);
    return "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string PngVersion() { return std::string("libpng ") + png_get_libpng_ver(nullptr); }

TFont LoadFont(const std::string& path, int pixelSize, int style)
{
    FT_Library library = FreeTypeLibrary();
    if (!library || pixelSize <= 0 || pixelSize > 1024) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, ReadablePath(path).c_str(), 0, &face) != 0) return nullptr;
    TFont font;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
        font = std::make_shared<FontData>();
        font->pixelSize = pixelSize;
        font->ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        font->lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        std::vector<RenderedGlyph> rendered(256);
        for (int c = 32; c < 256; ++c)
            rendered[static_cast<size_t>(c)] = RenderGlyph(face, c, (style & SmoothFont) != 0);
        font->page = PackGlyphs(rendered, *font);
    }
    FT_Done_Face(face);
    return font;
}
