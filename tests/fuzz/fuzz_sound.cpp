// Fuzz target: WAV and Ogg Vorbis sounds as a damaged disk or a replaced
// sound effect may leave them, loaded as the game loads them and then played
// through the program's own mixer at a fuzzed rate, pan and volume.
//
// Input: two parameter bytes, then the file.
//   0: bit 0 the file's name ends ".ogg" (else ".wav"), bit 1 looping,
//      bit 2 Ogg page checksums made right, bits 3-7 the pan (-1..1)
//   1: the playback rate, 0.25..4 (the mixer's own limits)
// Bit 2 matters because nearly every change to an Ogg file only breaks a
// page's checksum, so the Vorbis decoder behind it would never be reached.
//
// A sound that loads must have frames and a rate the file format allows,
// and the mix must stay finite and within -1..1.
#include "platform.h"
#include "fuzz_support.h"

#include <array>
#include <cstdint>
#include <cmath>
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
    Folder = StartFuzzPlatform("sound");
}

uint32_t OggCrc(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint32_t(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Gives every whole page that starts where the last one ended the checksum
// of its present bytes.
void FixOggChecksums(std::string& file)
{
    size_t at = 0;
    while (at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0) {
        auto* page = reinterpret_cast<uint8_t*>(file.data() + at);
        size_t segments = page[26];
        if (at + 27 + segments > file.size()) return;
        size_t bytes = 27 + segments;
        for (size_t i = 0; i < segments; ++i) bytes += page[27 + i];
        if (at + bytes > file.size()) return;
        for (int i = 22; i < 26; ++i) page[i] = 0;
        uint32_t crc = OggCrc(page, bytes);
        for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += bytes;
    }
}

constexpr int BlockFrames = 1024;
constexpr int Blocks = 6;

void CheckLoaded(const TSound& sound)
{
    if (!sound) return;
    if (SoundFrames(sound) <= 0 || SoundRate(sound) < 1 || SoundRate(sound) > 768000) std::abort();
}

void MixSome(const TSound& sound, const uint8_t* params)
{
    static TChannel channel = AllocChannel();
    CueSound(sound, channel);
    SetChannelPan(channel, (params[0] >> 3) / 15.5 - 1.0);
    SetChannelVolume(channel, 0.9);
    SetChannelRate(channel, 0.25 + params[1] * (3.75 / 255.0));
    SetChannelPaused(channel, false);
    std::array<float, BlockFrames * 2> out{};
    for (int block = 0; block < Blocks; ++block) {
        MixAudio(out.data(), BlockFrames);
        for (float v : out)
            if (!std::isfinite(v) || v < -1.0f || v > 1.0f) std::abort();
    }
    StopChannel(channel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    StartOnce();
    std::string path = (Folder / ((data[0] & 1) ? "in.ogg" : "in.wav")).string();
    std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] & 4) FixOggChecksums(file);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
    TSound sound = LoadSound(path, (data[0] >> 1) & 1);
    CheckLoaded(sound);
    MixSome(sound, data);
    std::filesystem::remove(path);
    return 0;
}
