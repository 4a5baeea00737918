// codecs.cpp - the desktop's decoders for images.cpp: PNG through libpng
// (read and written) and TrueType through FreeType.
//
// The browser build uses web/codecs_stb.cpp instead. A file that is missing,
// damaged or beyond the size limits gives an empty result, never a throw.
#include "internal.h"
#include "slots.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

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

FT_Library FreeTypeLibrary()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried && FT_Init_FreeType(&library) != 0) library = nullptr;
    tried = true;
    return library;
}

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

} // namespace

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

bool WritePng(const TPixmap& pixmap, const std::string& path, int compression, std::string& why)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t*> rows(static_cast<size_t>(pixmap.height));
    for (int y = 0; y < pixmap.height; ++y)
        At(rows, y) = const_cast<uint8_t*>(&pixmap.rgba[static_cast<size_t>(y) * pixmap.width * 4]);
    errno = 0;
    bool ok = EncodePng(file, pixmap, compression, rows.data());
    // libpng reports a failed write only as a failed encode; errno names it.
    why = errno != 0 ? std::strerror(errno) : "the picture could not be encoded";
    if (std::fclose(file) != 0 && ok) ok = false, why = std::strerror(errno);
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool RasteriseFont(const std::string& path, int pixelSize, bool smooth, RasterisedFont& font)
{
    FT_Library library = FreeTypeLibrary();
    if (!library) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return false;
    bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0;
    if (ok) {
        font.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        font.lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        font.glyphs.assign(256, RenderedGlyph{});
        for (int c = 32; c < 256; ++c) At(font.glyphs, c) = RenderGlyph(face, c, smooth);
    }
    FT_Done_Face(face);
    return ok;
}

std::string FreeTypeVersion()
{
    FT_Int major = 0, minor = 0, patch = 0;
    if (FT_Library library = FreeTypeLibrary()) FT_Library_Version(library, &major, &minor, &patch);
    return "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string PngVersion() { return std::string("libpng ") + png_get_libpng_ver(nullptr); }
