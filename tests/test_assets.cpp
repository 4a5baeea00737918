// test_assets.cpp - the generated game data, read through the game's own loaders.
//
// Loads every picture, sound and font the build writes into the data folder
// (KNOTRUNNER_DATA_DIR) as the game does and checks what the game relies on:
// sheet layouts and sizes, frames that are really drawn, clear corners, a
// ground tile without a visible seam, board pieces told apart by outline,
// sounds of the right length that play through the program's mixer at a sane
// level without clicks, fonts with every letter and digit. Last, it runs the
// asset tool (KNOTRUNNER_ASSETGEN) twice and expects the same bytes both times.
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

std::string DataFile(const std::string& name) { return std::string(KNOTRUNNER_DATA_DIR) + "/" + name; }

// A picture file, its whole size and the cells the game cuts it into.
struct PictureFile {
    const char* name;
    int width, height, cellWidth, cellHeight;
};

const PictureFile kPictures[] = {
    {"Common/icons.png", 128, 128, 16, 16},       {"Common/lumbrix.png", 512, 256, 512, 256},
    {"Common/Brackwell.png", 512, 256, 512, 256}, {"271/logo.png", 640, 200, 640, 200},
    {"271/grass.png", 512, 512, 512, 512},        {"271/gfx.png", 256, 256, 64, 64},
    {"271/badges.png", 256, 256, 64, 64},
};

// A sound file and the range its length must fall in.
struct SoundFile {
    const char* name;
    double minSeconds, maxSeconds;
};

const SoundFile kSounds[] = {
    {"271/002.wav", 0.09, 0.13},   {"271/003.wav", 0.45, 0.55}, {"271/004.wav", 0.50, 0.60},
    {"271/005.wav", 0.70, 0.80},   {"271/006.wav", 0.02, 0.04}, {"271/098.wav", 0.035, 0.055},
    {"Common/open.ogg", 1.2, 2.0},
};

const char* const kFonts[] = {"SVBasicManual.ttf", "November.ttf", "Blue Highway.ttf", "Brasslock.ttf"};

constexpr int kFlags = MaskedImage | FilteredImage;
constexpr int kHalfOpaque = 128;
constexpr int kFaint = 64; // a soft halo may brush a cell's edge, a drawn shape may not

std::vector<int> Range(int first, int last)
{
    std::vector<int> frames(static_cast<size_t>(last - first + 1));
    std::iota(frames.begin(), frames.end(), first);
    return frames;
}

uint8_t Alpha(const TPixmap& pm, int x, int y) { return pm.rgba[(static_cast<size_t>(y) * pm.width + x) * 4 + 3]; }

// One square cell of a sheet, RGBA, rows top to bottom.
std::vector<uint8_t> Cell(const TPixmap& pm, int side, int frame)
{
    const int across = pm.width / side;
    const int x0 = (frame % across) * side, y0 = (frame / across) * side;
    std::vector<uint8_t> cell;
    for (int y = 0; y < side; ++y) {
        const auto row = pm.rgba.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y0 + y) * pm.width + x0) * 4);
        cell.insert(cell.end(), row, row + side * 4);
    }
    return cell;
}

// Mean colour difference between line a and line b (columns or rows).
double LineDifference(const TPixmap& pm, bool columns, int a, int b)
{
    const int length = columns ? pm.height : pm.width;
    double sum = 0;
    for (int i = 0; i < length; ++i) {
        const size_t pa = columns ? static_cast<size_t>(i) * pm.width + a : static_cast<size_t>(a) * pm.width + i;
        const size_t pb = columns ? static_cast<size_t>(i) * pm.width + b : static_cast<size_t>(b) * pm.width + i;
        for (int c = 0; c < 3; ++c) sum += std::abs(pm.rgba[pa * 4 + c] - pm.rgba[pb * 4 + c]);
    }
    return sum / (3.0 * length);
}

std::string Quoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "'\\''") + "'"; }

// Every file under root, as sorted paths relative to it.
std::vector<std::string> FilesUnder(const std::filesystem::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

class Assets : public HeadlessTest {};
class AssetsTool : public TempFolderTest {};

// ---------------------------------------------------------------------------

TEST_F(Assets, PicturesLoadWithTheirLayout)
{
    for (const PictureFile& p : kPictures) {
        SCOPED_TRACE(p.name);
        const std::string path = DataFile(p.name);
        const TPixmap pm = LoadPixmapPNG(path);
        EXPECT_EQ(pm.width, p.width);
        EXPECT_EQ(pm.height, p.height);
        const int frames = (p.width / p.cellWidth) * (p.height / p.cellHeight);
        const TImage image =
            frames == 1 ? LoadImage(path, kFlags) : LoadAnimImage(path, p.cellWidth, p.cellHeight, 0, frames, kFlags);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ImageWidth(image), p.cellWidth);
        EXPECT_EQ(ImageHeight(image), p.cellHeight);
        EXPECT_EQ(ImageFrames(image), frames);
    }
}

TEST_F(Assets, DrawnFramesHaveBodiesAndClearCorners)
{
    std::vector<int> iconFrames = {0, 3, 7, 8, 9, 10, 63};
    for (int frame : Range(11, 25)) iconFrames.push_back(frame);
    const struct {
        const char* name;
        int side;
        std::vector<int> frames;
        bool clearCorners; // board pieces such as blocks fill their cell
    } sheets[] = {
        {"Common/icons.png", 16, iconFrames, true},
        {"271/gfx.png", 64, Range(0, 5), false},
        {"271/badges.png", 64, Range(0, 15), true},
    };
    for (const auto& s : sheets) {
        const TPixmap pm = LoadPixmapPNG(DataFile(s.name));
        ASSERT_FALSE(pm.rgba.empty()) << s.name;
        std::set<std::vector<uint8_t>> distinct;
        for (int frame : s.frames) {
            SCOPED_TRACE(std::string(s.name) + " frame " + std::to_string(frame));
            const std::vector<uint8_t> cell = Cell(pm, s.side, frame);
            distinct.insert(cell);
            int body = 0;
            for (size_t i = 3; i < cell.size(); i += 4) body += cell[i] >= kHalfOpaque;
            EXPECT_GE(body * 10, s.side * s.side) << "less than a tenth of the cell is drawn";
            const size_t row = static_cast<size_t>(s.side) * 4;
            if (s.clearCorners) {
                for (size_t corner : {size_t{3}, row - 1, cell.size() - row + 3, cell.size() - 1})
                    EXPECT_LT(cell[corner], kFaint) << "corner at byte " << corner;
            }
        }
        EXPECT_EQ(distinct.size(), s.frames.size()) << s.name << ": some frames are copies of others";
    }
    for (const char* name : {"271/logo.png", "Common/lumbrix.png", "Common/Brackwell.png"}) {
        SCOPED_TRACE(name);
        const TPixmap pm = LoadPixmapPNG(DataFile(name));
        ASSERT_FALSE(pm.rgba.empty());
        const int right = pm.width - 1, bottom = pm.height - 1;
        EXPECT_EQ(Alpha(pm, 0, 0) + Alpha(pm, right, 0) + Alpha(pm, 0, bottom) + Alpha(pm, right, bottom), 0);
    }
}

TEST_F(Assets, GroundTileIsOpaqueAndSeamless)
{
    const TPixmap pm = LoadPixmapPNG(DataFile("271/grass.png"));
    ASSERT_EQ(pm.width, 512);
    ASSERT_EQ(pm.height, 512);
    int leastAlpha = 255;
    for (size_t i = 3; i < pm.rgba.size(); i += 4) leastAlpha = std::min<int>(leastAlpha, pm.rgba[i]);
    EXPECT_EQ(leastAlpha, 255);
    // Where the tile meets its own copy, the step from the last line to the
    // first must look like any step between neighbouring lines inside it.
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "left/right edge" : "top/bottom edge");
        double interior = 0;
        for (int i = 0; i + 1 < 512; ++i) interior += LineDifference(pm, columns, i, i + 1);
        interior /= 511;
        EXPECT_GT(interior, 0.5) << "a flat tile proves nothing";
        EXPECT_LE(LineDifference(pm, columns, 511, 0), 1.25 * interior);
    }
}

TEST_F(Assets, SliderTrackColumnsAreIdentical)
{
    // The slider track cells are stretched sideways: every column the same.
    const TPixmap icons = LoadPixmapPNG(DataFile("Common/icons.png"));
    ASSERT_EQ(icons.width, 128);
    for (int frame : {21, 22}) {
        const std::vector<uint8_t> cell = Cell(icons, 16, frame);
        for (size_t i = 4; i < cell.size(); i += 4)
            if (!std::equal(&cell[i], &cell[i] + 4, &cell[i - i % 64])) {
                ADD_FAILURE() << "frame " << frame << " row " << i / 64 << " column " << i % 64 / 4
                              << " differs from the first column";
                break;
            }
    }
}

TEST_F(Assets, BoardPiecesDifferInOutline)
{
    // The cell kinds (trail, bonus, dot, block, bomb) must be told apart
    // without colour. The border (frame 4) only ever frames the board, outside
    // it, so it may share the block's square outline.
    const TPixmap gfx = LoadPixmapPNG(DataFile("271/gfx.png"));
    ASSERT_EQ(gfx.width, 256);
    std::vector<std::vector<bool>> masks;
    for (int frame = 0; frame <= 5; ++frame) {
        const std::vector<uint8_t> cell = Cell(gfx, 64, frame);
        std::vector<bool> mask;
        for (size_t i = 3; i < cell.size(); i += 4) mask.push_back(cell[i] >= kHalfOpaque);
        masks.push_back(mask);
    }
    for (size_t a = 0; a < masks.size(); ++a)
        for (size_t b = a + 1; b < masks.size(); ++b) {
            if (a == 3 && b == 4) continue;
            int differ = 0;
            for (size_t i = 0; i < masks[a].size(); ++i) differ += masks[a][i] != masks[b][i];
            EXPECT_GE(differ * 10, 64 * 64)
                << "gfx frames " << a << " and " << b << " differ in only " << differ << " of 4096 outline pixels";
        }
}

TEST_F(Assets, SoundsHaveTheirLengthsAndPlayCleanly)
{
    constexpr int MixFrames = 512, Edge = 4;
    for (const SoundFile& s : kSounds) {
        SCOPED_TRACE(s.name);
        const TSound sound = LoadSound(DataFile(s.name), 0);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(SoundRate(sound), AudioMixRate);
        const int frames = SoundFrames(sound);
        EXPECT_GE(frames, s.minSeconds * AudioMixRate);
        EXPECT_LE(frames, s.maxSeconds * AudioMixRate);

        const TChannel channel = AllocChannel();
        CueSound(sound, channel);
        SetChannelVolume(channel, 1);
        SetChannelPaused(channel, false);
        std::vector<float> heard, block(2 * MixFrames);
        while (ChannelPlaying(channel) && heard.size() < 2u * 3 * AudioMixRate) {
            MixAudio(block.data(), MixFrames);
            heard.insert(heard.end(), block.begin(), block.end());
        }
        ASSERT_GE(heard.size(), 2u * frames);
        float peak = 0;
        for (float v : heard) peak = std::max(peak, std::fabs(v));
        // Loud enough to hear, with headroom: the mixer clips at 1, so a sound
        // made at full scale would read as a plausible 1 and hide that.
        EXPECT_GE(peak, 0.5f);
        EXPECT_LE(peak, 0.9f);
        // Both ends fade: the first and last frames stay near silence.
        float start = 0, end = 0;
        for (size_t i = 0; i < 2 * Edge; ++i) {
            start = std::max(start, std::fabs(heard[i]));
            end = std::max(end, std::fabs(heard[2u * frames - 1 - i]));
        }
        EXPECT_LT(start, 0.02f) << "click at the start";
        EXPECT_LT(end, 0.02f) << "click at the end";
    }
}

TEST_F(Assets, FontsHaveEveryLetterAndDigit)
{
    std::string characters;
    for (char c = 'A'; c <= 'Z'; ++c) characters += {c, static_cast<char>(c - 'A' + 'a')};
    for (char c = '0'; c <= '9'; ++c) characters += c;
    for (const char* name : kFonts) {
        SCOPED_TRACE(name);
        const TFont font = LoadFont(DataFile(std::string("Common/") + name), 24, SmoothFont);
        ASSERT_NE(font, nullptr);
        SetDrawFont(font);
        for (char c : characters) EXPECT_GT(StringWidth(std::string(1, c)), 0) << "character " << c;
    }
    SetDrawFont(nullptr);
}

TEST_F(AssetsTool, WritesTheSameBytesOnEveryRun)
{
    std::string fonts;
    for (const char* name : kFonts) fonts += " " + Quoted(DataFile(std::string("Common/") + name));
    for (const char* run : {"first", "second"})
        ASSERT_EQ(std::system((Quoted(KNOTRUNNER_ASSETGEN) + " " + run + fonts + " >/dev/null").c_str()), 0) << run;

    std::vector<std::string> expected;
    for (const PictureFile& p : kPictures) expected.push_back(p.name);
    for (const SoundFile& s : kSounds) expected.push_back(s.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesUnder("first"), expected);
    ASSERT_EQ(FilesUnder("second"), expected);
    for (const std::string& name : expected)
        EXPECT_TRUE(ReadBytes("first/" + name) == ReadBytes("second/" + name)) << name << " differs between runs";
}

} // namespace
