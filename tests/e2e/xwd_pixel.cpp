// xwd_pixel FILE X Y [X Y ...] - prints "R G B" for each pixel of an X window
// dump (xwd, ZPixmap, 24 or 32 bits per pixel), for the end-to-end tests that
// look at what the real program put on the screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The header is read as 25 big-endian 32-bit words. The colour map that follows has 12 bytes per
// entry and is skipped to reach the pixels.
constexpr size_t HeaderFields = 25, ColourEntryBytes = 12;
// Indices into the header words, not byte offsets.
enum Field {
    HeaderSize,
    Format = 2,
    Width = 4,
    Height = 5,
    ByteOrder = 7,
    BitsPerPixel = 11,
    BytesPerLine = 12,
    RedMask = 14,
    GreenMask = 15,
    BlueMask = 16,
    ColourCount = 19
};

// Needs four bytes from `at`; main checks the header's length before calling it.
uint32_t BigEndian(const std::string& b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) << 24 | static_cast<uint8_t>(b[at + 1]) << 16 |
                                 static_cast<uint8_t>(b[at + 2]) << 8 | static_cast<uint8_t>(b[at + 3]));
}

// Shifts the masked bits down to bit 0. For example, mask 0x00FF00 and pixel 0x123456 give 0x34,
// which is 52; a zero mask gives 0.
int Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return static_cast<int>((pixel & mask) >> shift);
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments come as X Y pairs after the file, so argc must be even; 4 means a single pixel.
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: xwd_pixel FILE X Y [X Y ...]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < HeaderFields * 4) return std::fprintf(stderr, "not an X window dump\n"), 2;
    std::vector<uint32_t> h(HeaderFields);
    for (size_t i = 0; i < HeaderFields; ++i) h[i] = BigEndian(b, 4 * i);
    uint32_t bytes = h[BitsPerPixel] / 8;
    if (h[Format] != 2 || (bytes != 3 && bytes != 4)) return std::fprintf(stderr, "unsupported dump\n"), 2;
    // Pixels start after the header's own stated size, plus the colour map.
    size_t data = h[HeaderSize] + static_cast<size_t>(h[ColourCount]) * ColourEntryBytes;
    for (int i = 2; i + 1 < argc; i += 2) {
        // A non-numeric argument reads as 0.
        long x = std::atol(argv[i]), y = std::atol(argv[i + 1]);
        if (x < 0 || y < 0 || x >= static_cast<long>(h[Width]) || y >= static_cast<long>(h[Height]))
            return std::fprintf(stderr, "pixel %ld,%ld is outside the dump\n", x, y), 2;
        // BytesPerLine is the row stride and may include padding beyond Width times the bytes per
        // pixel.
        size_t at = data + static_cast<size_t>(y) * h[BytesPerLine] + static_cast<size_t>(x) * bytes;
        if (at + bytes > b.size()) return std::fprintf(stderr, "dump cut short\n"), 2;
        uint32_t pixel = 0;
        for (uint32_t k = 0; k < bytes; ++k) {
            uint32_t byte = static_cast<uint8_t>(b[at + k]);
            // ByteOrder 0 puts the first byte lowest, so bytes 56 34 12 00 give 0x00123456; any
            // other value reads them the other way round.
            pixel |= h[ByteOrder] == 0 ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
        }
        std::printf("%d %d %d\n", Channel(pixel, h[RedMask]), Channel(pixel, h[GreenMask]),
                    Channel(pixel, h[BlueMask]));
    }
    return 0;
}
