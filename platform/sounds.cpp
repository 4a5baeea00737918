// sounds.cpp - decoding sound files: WAV (PCM and float) here, Ogg Vorbis in
// ogg.cpp (web/ogg_stb.cpp in a browser), into the 16-bit PCM every audio
// output plays.
//
// Called by LoadSound (audio.cpp) on the game's thread. A file that is
// missing, bigger than MaxFileBytes, truncated or malformed decodes to
// nothing; beyond MaxSoundFrames a WAV file is refused and an Ogg one cut.
#include "internal.h"
#include "sound_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t MaxFileBytes = size_t(1) << 30;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The bits of a little-endian IEEE number as its value (std::bit_cast is
// missing from the browser build's C++ library).
template <typename Real, typename Bits>
Real RealFromBits(Bits bits)
{
    static_assert(sizeof(Real) == sizeof(Bits));
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int16_t WavSample(const uint8_t* p, int tag, int bytes)
{
    if (tag == 3) {
        double value = 0;
        if (bytes == 4) {
            const uint32_t bits = ReadU32(p);
            value = RealFromBits<float>(bits);
        } else {
            const uint64_t bits = uint64_t(ReadU32(p)) | (uint64_t(ReadU32(p + 4)) << 32);
            value = RealFromBits<double>(bits);
        }
        if (std::isnan(value)) value = 0;
        return static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
    }
    switch (bytes) {
    case 1: return static_cast<int16_t>((int(p[0]) - 128) * 256);
    case 2: return static_cast<int16_t>(ReadU16(p));
    case 3: return static_cast<int16_t>(ReadU16(p + 1));  // top 16 of 24 bits
    default: return static_cast<int16_t>(ReadU16(p + 2)); // top 16 of 32 bits
    }
}

bool DecodeWav(const std::vector<uint8_t>& file, SoundData& sound)
{
    const size_t size = file.size();
    if (size < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    int tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t blockAlign = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
    size_t at = 12;
    while (at + 8 <= size && !(haveFormat && data)) {
        const uint8_t* chunk = file.data() + at;
        const size_t chunkBytes = ReadU32(chunk + 4);
        at += 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        if (chunkBytes > size - at) {
            if (isData) return false; // cut short: the samples are not all there
            break;
        }
        const uint8_t* body = file.data() + at;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            if (chunkBytes < 16) return false;
            tag = ReadU16(body);
            channels = ReadU16(body + 2);
            rate = ReadU32(body + 4);
            blockAlign = ReadU16(body + 12);
            bits = ReadU16(body + 14);
            if (tag == 0xFFFE) { // extensible: the real tag opens the sub-format GUID
                if (chunkBytes < 40) return false;
                tag = ReadU16(body + 24);
            }
            haveFormat = true;
        } else if (isData && !data) {
            data = body;
            dataBytes = chunkBytes;
        }
        at += chunkBytes + (chunkBytes & 1);
    }
    if (!haveFormat || !data) return false;
    const bool integer = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floating = tag == 3 && (bits == 32 || bits == 64);
    if (!integer && !floating) return false;
    if (channels < 1 || channels > 64 || rate < 1 || rate > 768000) return false;
    const int bytes = bits / 8;
    if (blockAlign < size_t(channels) * size_t(bytes)) return false;
    const size_t frames = dataBytes / blockAlign;
    if (frames == 0 || frames > MaxSoundFrames) return false;

    int left = 0, right = 0;
    PickStereoPair(channels, false, left, right);
    sound.channels = channels > 1 ? 2 : 1;
    sound.rate = static_cast<int>(rate);
    sound.frames = static_cast<int>(frames);
    sound.pcm.resize(frames * size_t(sound.channels));
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = data + f * blockAlign;
        if (sound.channels == 1) {
            sound.pcm[f] = WavSample(frame, tag, bytes);
        } else {
            sound.pcm[2 * f] = WavSample(frame + size_t(left) * bytes, tag, bytes);
            sound.pcm[2 * f + 1] = WavSample(frame + size_t(right) * bytes, tag, bytes);
        }
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(ReadablePath(path).c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size > 0 && size_t(size) <= MaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

// Which two source channels become left and right; files with more than two
// keep their front pair.
void PickStereoPair(int channels, bool vorbisOrder, int& left, int& right)
{
    left = 0;
    right = channels > 1 ? 1 : 0;
    // Vorbis puts the centre between the front pair for 3, 5, 6, 7 and 8 channels.
    if (vorbisOrder && (channels == 3 || channels >= 5)) right = 2;
}

bool DecodeSoundFile(const std::string& path, SoundData& sound)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(bytes, sound);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, sound);
    return false;
}
