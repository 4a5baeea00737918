// Fuzz target: TrueType fonts as a damaged disk or a swapped font file may
// leave them, loaded as the game loads them (anti-aliased) and then measured
// and drawn with all 256 character codes.
//
// Input: one parameter byte, the pixel size 1 + byte / 2 (1..128), then the
// file.
//
// A font that loads must keep every glyph on its page, and a line's width
// must be the sum of its characters' widths.
#include "platform.h"
#include "fuzz_support.h"
#include "internal.h"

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
    Folder = StartFuzzPlatform("font");
    OpenFuzzWindow(160, 120);
}

void CheckGlyphs(const FontData& font)
{
    if (!font.page) std::abort();
    const ImageData& page = *font.page;
    for (const Glyph& g : font.glyphs)
        if (g.w < 0 || g.h < 0 || g.x < 0 || g.y < 0 || g.x + g.w > page.pageWidth || g.y + g.h > page.pageHeight)
            std::abort();
}

std::string AllCodes()
{
    std::string text(256, '\0');
    for (size_t c = 0; c < text.size(); ++c) text[c] = static_cast<char>(c);
    return text;
}

void MeasureAndDraw()
{
    static const std::string codes = AllCodes();
    int sum = 0;
    for (char c : codes) sum += StringWidth(std::string(1, c));
    if (StringWidth(codes) != sum) std::abort();
    Cls();
    SetBlend(AlphaBlend);
    SetColor(255, 255, 255);
    SetAlpha(1);
    SetDrawRotation(0);
    for (int row = 0; row < 4; ++row) {
        SetDrawScale(row == 3 ? 2 : 1, row == 3 ? 2 : 1);
        DrawString(codes.substr(static_cast<size_t>(row) * 64, 64), -20.0 * row, 30.0 * row);
    }
    SetDrawRotation(90);
    DrawString(codes, 80, 0);
    Flip(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    StartOnce();
    std::string path = (Folder / "in.ttf").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    TFont font = LoadFont(path, 1 + data[0] / 2, SmoothFont);
    if (font) CheckGlyphs(*font);
    SetDrawFont(font);
    MeasureAndDraw();
    SetDrawFont(nullptr);
    return 0;
}
