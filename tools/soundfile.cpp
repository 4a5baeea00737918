// soundfile.cpp - writes synthesised samples as WAV and Ogg Vorbis files.
//
// Called by the sound synthesisers of the asset generator. WAV is plain
// 16-bit PCM mono at 44100 Hz; Ogg goes through the shared encoder
// (oggwriter.h) with a fixed stream serial number, so the file is
// byte-identical on every run. Any write or encoder failure throws
// std::runtime_error naming the file.
#include "canvas.h"
#include "oggwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kRate = 44100;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForWriting(const std::string& file)
{
    File f(std::fopen(file.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot create " + file);
    return f;
}

void Put(std::FILE* f, const void* data, size_t size, const std::string& file)
{
    if (size > 0 && std::fwrite(data, 1, size, f) != size) throw std::runtime_error("cannot write " + file);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 255));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

} // namespace

void WriteWav(const std::vector<float>& samples, const std::string& file)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, 1); // mono
    PutU32(out, kRate);
    PutU32(out, kRate * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (const float s : samples) {
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    const File f = OpenForWriting(file);
    Put(f.get(), out.data(), out.size(), file);
    if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + file);
}

void WriteOgg(const std::vector<float>& left, const std::vector<float>& right, float quality, const std::string& file)
{
    constexpr int kSerial = 0x4B6E6F74; // fixed serial: identical bytes every run
    std::vector<uint8_t> bytes;
    if (!EncodeOggVorbis({left, right}, kRate, quality, kSerial, "Knotrunner start-up chime", bytes))
        throw std::runtime_error("vorbis encoder refused its settings for " + file);
    const File f = OpenForWriting(file);
    Put(f.get(), bytes.data(), bytes.size(), file);
    if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + file);
}
