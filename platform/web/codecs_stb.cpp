// codecs_stb.cpp - the browser build's decoders for images.cpp: PNG read
// with stb_image and written with stb_image_write, TrueType rasterised with
// stb_truetype (Debian's libstb-dev headers; the desktop uses libpng and
// FreeType in codecs.cpp).
//
// The same limits as the desktop: pictures past MaxPictureSide or
// MaxPicturePixels, and files that are no PNG or no font, give empty results.
#include "../internal.h"
#include "slots.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The decoders' own code is compiled here, once, with only what we use.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#pragma clang diagnostic pop

namespace {

struct PngSink {
    std::FILE* file;
    bool failed;
};

void AppendToFile(void* context, void* data, int size)
{
    auto* sink = static_cast<PngSink*>(context);
    if (size > 0 && std::fwrite(data, 1, static_cast<size_t>(size), sink->file) != static_cast<size_t>(size))
        sink->failed = true;
}

RenderedGlyph RenderGlyph(const stbtt_fontinfo& info, float scale, int ascent, int code)
{
    RenderedGlyph g;
    const int index = stbtt_FindGlyphIndex(&info, code);
    if (index == 0 && code != 32) return g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    // A damaged font can scale glyphs far past the pixel size; those are left out.
    const int maxSide = 4 * static_cast<int>(std::ceil(scale * 1000)) + 8;
    if (x1 - x0 <= 0 || y1 - y0 <= 0 || x1 - x0 > maxSide || y1 - y0 > maxSide) return g;
    g.w = x1 - x0;
    g.h = y1 - y0;
    g.left = x0;
    g.top = ascent + y0;
    g.coverage.assign(static_cast<size_t>(g.w) * g.h, 0);
    stbtt_MakeGlyphBitmap(&info, g.coverage.data(), g.w, g.h, g.w, scale, scale, index);
    return g;
}

} // namespace

TPixmap ReadPng(const std::string& path, bool& hadAlpha)
{
    TPixmap pm;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return pm;
    int w = 0, h = 0, channels = 0;
    const int length = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) return pm;
    if (w <= 0 || h <= 0 || w > MaxPictureSide || h > MaxPictureSide || size_t(w) * h > MaxPicturePixels) return pm;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
    if (!pixels) return pm;
    hadAlpha = channels == 2 || channels == 4;
    pm.width = w;
    pm.height = h;
    pm.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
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
    stbi_write_png_compression_level = std::clamp(compression, 0, 9);
    PngSink sink{file, false};
    bool ok = stbi_write_png_to_func(AppendToFile, &sink, pixmap.width, pixmap.height, 4, pixmap.rgba.data(),
                                     pixmap.width * 4) != 0 &&
              !sink.failed;
    if (std::fclose(file) != 0) ok = false;
    if (!ok) why = "the picture could not be written", std::remove(path.c_str());
    return ok;
}

bool RasteriseFont(const std::string& path, int pixelSize, bool, RasterisedFont& font)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    stbtt_fontinfo info{};
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) return false;
    // FreeType's pixel size is the em square; stb's own scale call uses the
    // ascent-to-descent height instead.
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    font.lineHeight = font.ascent - static_cast<int>(std::floor(static_cast<float>(descent) * scale));
    font.glyphs.assign(256, RenderedGlyph{});
    for (int c = 32; c < 256; ++c) At(font.glyphs, c) = RenderGlyph(info, scale, font.ascent, c);
    return true;
}

std::string FreeTypeVersion() { return "stb_truetype"; }
std::string PngVersion() { return "stb_image"; }
