// lettering.cpp - turns a string into filled outlines using FreeType.
//
// The logo and badge painters call ShapeText to get each letter as polygons,
// so letters go through the same anti-aliased rasteriser, gradients and
// effects as every other shape. Glyphs load unhinted at font units and are
// scaled here, so the result does not depend on hinting settings. A font that
// cannot be opened throws std::runtime_error naming the file.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

namespace {

// Gathers a glyph's contours as the outline is decomposed: each move-to starts a new polygon.
// `last` keeps the current point, because the curve callbacks receive only control and end points.
struct OutlineSink {
    Path path;
    Vec2 last;
    double scale = 1;
};

Vec2 ToPixels(const FT_Vector* v, double scale)
{
    // Converts font units to pixels and negates y, since FreeType outlines are y up while
    // `TextShape` is y down with the baseline at 0.
    return {static_cast<double>(v->x) * scale, -static_cast<double>(v->y) * scale};
}

int MoveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->last = ToPixels(to, sink->scale);
    sink->path.push_back({sink->last});
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    sink->last = ToPixels(to, sink->scale);
    sink->path.back().push_back(sink->last);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    const Vec2 p0 = sink->last, p1 = ToPixels(control, sink->scale), p2 = ToPixels(to, sink->scale);
    constexpr int kSteps = 10;
    // Flattens the quadratic into 10 chords. Only t = 0.1..1 are pushed, because the start point
    // is already the polygon's last point; `CubicTo` does the same with 14 chords.
    for (int i = 1; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps, u = 1 - t;
        sink->path.back().push_back(
            {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    sink->last = p2;
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    const Vec2 p0 = sink->last, p1 = ToPixels(c1, sink->scale), p2 = ToPixels(c2, sink->scale);
    const Vec2 p3 = ToPixels(to, sink->scale);
    constexpr int kSteps = 14;
    for (int i = 1; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        sink->path.back().push_back(
            {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    sink->last = p3;
    return 0;
}

} // namespace

TextShape ShapeText(const std::string& fontFile, const std::string& text, double pixelSize, double tracking)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("cannot start FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot read font " + fontFile);
    }
    // Glyphs load with `FT_LOAD_NO_SCALE`, so every outline coordinate and metric is in font units
    // and is multiplied by this. For example, 100 px on a 2048-unit em gives about 0.0488 px per
    // unit.
    const double scale = pixelSize / face->units_per_EM;
    TextShape shape;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    const auto load = [&](FT_UInt index) {
        return FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
    };
    // Cap height is taken from the 'H' glyph's height and stays 0 if that glyph does not load.
    if (load(FT_Get_Char_Index(face, 'H'))) shape.capHeight = static_cast<double>(face->glyph->metrics.height) * scale;
    double pen = 0;
    FT_UInt previous = 0;
    for (const char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
        // Kerning is applied only between two glyphs the font has, read in font units and scaled
        // like the outlines.
        if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kern) == 0)
                pen += static_cast<double>(kern.x) * scale;
        }
        OutlineSink sink;
        sink.scale = scale;
        // A glyph that fails to load keeps an empty path and advances half the pixel size.
        double advance = pixelSize * 0.5;
        if (load(index)) {
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
            advance = static_cast<double>(face->glyph->metrics.horiAdvance) * scale;
        }
        // `letters` and `pen` grow together by one entry for each byte of `text`, so index i in
        // either refers to the same character.
        shape.letters.push_back(std::move(sink.path));
        shape.pen.push_back(pen);
        pen += advance + tracking;
        previous = index;
    }
    // The trailing tracking is dropped. For example, two letters advancing 50 each with tracking 6
    // end with pen = 112, so width = 106.
    shape.width = text.empty() ? 0 : pen - tracking;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return shape;
}

Path TextPath(const TextShape& text, Vec2 origin)
{
    Path out;
    // Each letter is moved by the origin plus its own pen x (scale 1), and all are joined into one
    // Path.
    for (size_t i = 0; i < text.letters.size(); ++i)
        out = Joined(out, Transformed(text.letters[i], 1.0, {origin.x + text.pen[i], origin.y}));
    return out;
}
