// assetgen.cpp - builds every picture and sound the game loads from Files/.
//
// Run by the build (target "assets") as:
//   assetgen DATA_DIR BASIC.ttf NOVEMBER.ttf HIGHWAY.ttf BRASSLOCK.ttf
// and for the program's icon at one size (the menus' icons, the window's):
//   assetgen --icon SIZE FILE
// The fonts are the ones the game ships (copied beside these files by the
// build); the logos and badges are lettered with them. Writes Common/ and
// 271/ under DATA_DIR, creating the folders. Output is the same bytes on
// every run: nothing depends on time or unseeded randomness. On any failure
// it prints "assetgen: <reason>" to stderr and exits with status 1.
#include "assetgen.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

void Announce(const std::string& file) { std::printf("assetgen: wrote %s\n", file.c_str()); }

void SaveImage(const Image& image, const std::filesystem::path& file)
{
    WritePng(image, file.string());
    Announce(file.string());
}

void SaveWav(const std::vector<float>& samples, const std::filesystem::path& file)
{
    WriteWav(samples, file.string());
    Announce(file.string());
}

constexpr int kSmallestIcon = 16, kLargestIcon = 1024;

int RunIcon(const std::string& sizeText, const std::filesystem::path& file)
{
    const int size = std::atoi(sizeText.c_str());
    if (size < kSmallestIcon || size > kLargestIcon) {
        std::fprintf(stderr, "assetgen: icon size %s is not %d to %d\n", sizeText.c_str(), kSmallestIcon, kLargestIcon);
        return 1;
    }
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    SaveImage(PaintAppIcon(size), file);
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--icon") return RunIcon(argv[2], argv[3]);
    if (argc != 6) {
        std::fprintf(stderr, "usage: assetgen DATA_DIR BASIC.ttf NOVEMBER.ttf HIGHWAY.ttf BRASSLOCK.ttf\n"
                             "       assetgen --icon SIZE FILE\n");
        return 1;
    }
    const std::filesystem::path data = argv[1];
    const FontFiles fonts{argv[2], argv[3], argv[4], argv[5]};
    const std::filesystem::path common = data / "Common", game = data / "271";
    std::filesystem::create_directories(common);
    std::filesystem::create_directories(game);

    SaveImage(PaintIcons(), common / "icons.png");
    SaveImage(PaintSeriesLogo(fonts), common / "lumbrix.png");
    SaveImage(PaintCommunityLogo(fonts), common / "Brackwell.png");
    {
        std::vector<float> left, right;
        SynthStartChime(left, right);
        const std::filesystem::path file = common / "open.ogg";
        WriteOgg(left, right, 0.4f, file.string());
        Announce(file.string());
    }

    SaveImage(PaintTitleLogo(fonts), game / "logo.png");
    SaveImage(PaintGrass(), game / "grass.png");
    SaveImage(PaintBoardPieces(), game / "gfx.png");
    SaveImage(PaintBadges(fonts), game / "badges.png");
    SaveWav(SynthDotEaten(), game / "002.wav");
    SaveWav(SynthBonusCrossed(), game / "003.wav");
    SaveWav(SynthCrash(), game / "004.wav");
    SaveWav(SynthBonusLaid(), game / "005.wav");
    SaveWav(SynthStep(), game / "006.wav");
    SaveWav(SynthMenuClick(), game / "098.wav");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
}
