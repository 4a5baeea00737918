// assetgen.h - the painters and synthesisers of the asset generator.
//
// Each function builds one finished picture or sound in memory; assetgen.cpp
// calls them and writes the files under the data folder. They draw with the
// kit in canvas.h and are deterministic. They throw std::runtime_error only
// when a font file cannot be read.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

// The four fonts the game ships; the painters letter with them too.
struct FontFiles {
    std::string basic;     // small interface text
    std::string november;  // larger interface text
    std::string highway;   // big numbers and headings
    std::string brasslock; // decorative titles
};

// Common/ - shared by the menus.
Image PaintIcons();                               // 128 x 128, 64 cells of 16 x 16
Image PaintSeriesLogo(const FontFiles& fonts);    // "LUMBRIX", 512 x 256
Image PaintCommunityLogo(const FontFiles& fonts); // "Brackwell", 512 x 256

// The program's icon, size x size pixels (menus and the window).
Image PaintAppIcon(int size);

// 271/ - this game's own art.
Image PaintTitleLogo(const FontFiles& fonts); // "KNOTRUNNER", 640 x 200
Image PaintGrass();                           // 512 x 512 seamless tile
Image PaintBoardPieces();                     // 256 x 256, 16 frames of 64 x 64
Image PaintBadges(const FontFiles& fonts);    // 256 x 256, 16 badges of 64 x 64

// Sounds: mono samples at 44100 Hz, peak about -3 dBFS.
std::vector<float> SynthDotEaten();
std::vector<float> SynthBonusCrossed();
std::vector<float> SynthCrash();
std::vector<float> SynthBonusLaid();
std::vector<float> SynthStep();
std::vector<float> SynthMenuClick();
// The start-up chime, stereo.
void SynthStartChime(std::vector<float>& left, std::vector<float>& right);
