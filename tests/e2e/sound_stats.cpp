// sound_stats - what a recorded output holds, for the sound end-to-end test.
//
//   sound_stats length SOUND      the sound's length in ms as the game loads it
//   sound_stats wav FILE          a WAV file as an output writer left it
//   sound_stats raw FILE          32-bit float stereo at 44100 Hz, no header
//
// For a recording it prints "seconds S", "peak P", and one line
// "segment START_MS LENGTH_MS PEAK" per stretch of sound (louder than
// -60 dB, with pauses under 30 ms bridged). A writer killed before it could
// finish its header is read up to the end of the file. Exit status 1 when the
// file cannot be read.
#include "platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double Threshold = 0.001;
constexpr double BridgeSeconds = 0.03;

struct Recording {
    int rate = 0;
    std::vector<float> level; // per frame, the louder of the channels
};

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

float Sample(const uint8_t* p, bool floating, int bits)
{
    if (floating && bits == 32) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    if (bits == 8) return (p[0] - 128) / 128.0f;
    if (bits == 16) return static_cast<int16_t>(U16(p)) / 32768.0f;
    if (bits == 24) return static_cast<int16_t>(U16(p + 1)) / 32768.0f;
    return static_cast<int16_t>(U16(p + 2)) / 32768.0f;
}

bool Frames(const std::vector<uint8_t>& bytes, size_t at, size_t end, int channels, int bits, bool floating,
            Recording& out)
{
    const size_t block = size_t(channels) * size_t(bits / 8);
    if (block == 0) return false;
    for (size_t f = at; f + block <= end; f += block) {
        float loudest = 0;
        for (int c = 0; c < channels; ++c)
            loudest = std::max(loudest, std::fabs(Sample(&bytes[f + size_t(c) * size_t(bits / 8)], floating, bits)));
        out.level.push_back(loudest);
    }
    return true;
}

bool ReadWav(const std::vector<uint8_t>& bytes, Recording& out)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
    int channels = 0, bits = 0;
    bool floating = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = &bytes[at];
        const size_t size = U32(chunk + 4);
        at += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && at + 16 <= bytes.size()) {
            int tag = U16(&bytes[at]);
            channels = U16(&bytes[at + 2]);
            out.rate = static_cast<int>(U32(&bytes[at + 4]));
            bits = U16(&bytes[at + 14]);
            if (tag == 0xFFFE && at + 26 <= bytes.size()) tag = U16(&bytes[at + 24]);
            floating = tag == 3;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // An unfinished header says 0 or too much: read to the end then.
            const size_t end = size == 0 || size > bytes.size() - at ? bytes.size() : at + size;
            return channels > 0 && bits > 0 && out.rate > 0 && Frames(bytes, at, end, channels, bits, floating, out);
        }
        at += size + (size & 1);
    }
    return false;
}

int Report(const Recording& r)
{
    const size_t bridge = static_cast<size_t>(BridgeSeconds * r.rate);
    float peak = 0;
    for (float v : r.level) peak = std::max(peak, v);
    std::printf("seconds %.3f\npeak %.4f\n", double(r.level.size()) / r.rate, double(peak));
    size_t i = 0;
    while (i < r.level.size()) {
        if (r.level[i] <= Threshold) {
            ++i;
            continue;
        }
        size_t start = i, last = i;
        float segmentPeak = 0;
        for (; i < r.level.size() && i - last <= bridge; ++i)
            if (r.level[i] > Threshold) {
                last = i;
                segmentPeak = std::max(segmentPeak, r.level[i]);
            }
        std::printf("segment %.0f %.0f %.4f\n", 1000.0 * double(start) / r.rate,
                    1000.0 * double(last + 1 - start) / r.rate, double(segmentPeak));
        i = last + 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_stats length|wav|raw FILE\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2];
    if (mode == "length") {
        TSound sound = LoadSound(path, 0);
        if (!sound) return 1;
        std::printf("%.0f\n", 1000.0 * SoundFrames(sound) / SoundRate(sound));
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Recording r;
    bool ok = false;
    if (mode == "wav") ok = ReadWav(bytes, r);
    if (mode == "raw") {
        r.rate = AudioMixRate;
        ok = Frames(bytes, 0, bytes.size(), 2, 32, true, r);
    }
    if (!ok) {
        std::fprintf(stderr, "sound_stats: cannot read %s\n", path.c_str());
        return 1;
    }
    return Report(r);
}
