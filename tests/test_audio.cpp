// test_audio.cpp - sound loading, channels and the program's own mixer.
//
// Writes real WAV and Ogg files into a temporary folder, loads them with
// LoadSound and listens to MixAudio in blocks, as the audio device would.
// Runs headless (InitAudioSystem(false)), so no sound card is needed; a few
// cases open the real outputs (OpenAL on its silent "null" back end, or on its
// file writer to hear what it played) and check that switching works and
// nothing fails.
#include "internal.h"
#include "tools/oggwriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Frames per MixAudio call; every buffer here holds 2 * Block floats, left and right interleaved,
// so sample 2i is frame i's left ear and 2i+1 its right.
constexpr int Block = 512;
constexpr double Pi = 3.14159265358979323846;
constexpr double ToneHz = 440.0;

std::filesystem::path TempFolder()
{
    // Built on the first call only and shared by every test; the process id in the name keeps
    // concurrent runs apart, and TearDownTestSuite removes the whole folder.
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("knotrunner_audio_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::string TempFile(const std::string& name) { return (TempFolder() / name).string(); }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE in a void helper returns from this helper only, so the calling test goes on and
    // its LoadSound then fails; empty bytes still give an empty file.
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Interleaved sine: `left` amplitude on the first channel, `right` on the second.
std::vector<float> Tone(double seconds, int rate, int channels, double left, double right)
{
    // The frame count is truncated: 0.5 s at 22050 gives 11025 frames, and for stereo each frame
    // pushes two samples.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> samples;
    for (int f = 0; f < frames; ++f) {
        const double s = std::sin(2 * Pi * ToneHz * f / rate);
        samples.push_back(static_cast<float>(left * s));
        if (channels == 2) samples.push_back(static_cast<float>(right * s));
    }
    return samples;
}

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // Little-endian, low byte first; with bytes = 2 only the low 16 bits are kept, so Put(out,
    // 0xFFFE, 2) writes FE FF.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// tag 1 = integer PCM, 3 = IEEE float; extensible wraps the tag in a GUID.
std::vector<uint8_t> WavBytes(const std::vector<float>& samples, int channels, int rate, int tag, int bits,
                              bool extensible = false)
{
    std::vector<uint8_t> data;
    for (float s : samples) {
        if (tag == 3 && bits == 32) {
            uint32_t raw;
            std::memcpy(&raw, &s, 4);
            Put(data, raw, 4);
        } else if (tag == 3) {
            const double d = s;
            uint64_t raw;
            std::memcpy(&raw, &d, 8);
            Put(data, raw, 8);
        } else if (bits == 8) {
            // Unsigned 8-bit with a 128 offset: s = 0.5 gives lround(63.5) = 64 (halves round away
            // from zero), stored as 192.
            data.push_back(static_cast<uint8_t>(std::lround(s * 127.0) + 128));
        } else {
            // Full scale is 2^(bits-1) - 1, e.g. 32767 for 16 bits; a negative sample becomes a
            // two's-complement uint64 and Put keeps only its low bits/8 bytes, so the sign
            // survives at 16, 24 and 32 bits.
            const double scale = std::ldexp(1.0, bits - 1) - 1;
            Put(data, static_cast<uint64_t>(std::llround(s * scale)), bits / 8);
        }
    }
    std::vector<uint8_t> fmt;
    // With extensible, the format field holds 0xFFFE and the real tag is written again inside the
    // extension below.
    Put(fmt, extensible ? 0xFFFE : tag, 2);
    Put(fmt, channels, 2);
    Put(fmt, rate, 4);
    // Byte rate is rate * channels * bits / 8, e.g. 44100 * 2 * 16 / 8 = 176400; the next field,
    // block align, is bytes per frame.
    Put(fmt, uint64_t(rate) * channels * bits / 8, 4);
    Put(fmt, channels * bits / 8, 2);
    Put(fmt, bits, 2);
    if (extensible) {
        // Extension of 22 bytes: valid bits, a channel mask chosen by channel count, then the
        // 16-byte subformat whose first two bytes are the tag and whose other 14 are fixed.
        Put(fmt, 22, 2);
        Put(fmt, bits, 2);
        Put(fmt, channels == 2 ? 3 : 4, 4);
        Put(fmt, tag, 2);
        const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), rest, rest + 14);
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // RIFF size counts "WAVE" (4), the fmt header (8) and body, the data header (8) and body, plus
    // one pad byte when the data length is odd, as with 8-bit mono of odd length.
    Put(out, 4 + 8 + fmt.size() + 8 + data.size() + (data.size() & 1), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, fmt.size(), 4);
    out.insert(out.end(), fmt.begin(), fmt.end());
    PutTag(out, "data");
    Put(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    // RIFF chunks are padded to even length, but the data size field written above keeps the
    // unpadded length.
    if (data.size() & 1) out.push_back(0);
    return out;
}

std::string WriteWav(const std::string& name, const std::vector<float>& samples, int channels, int rate, int tag = 1,
                     int bits = 16, bool extensible = false)
{
    const std::string path = TempFile(name);
    WriteBytes(path, WavBytes(samples, channels, rate, tag, bits, extensible));
    return path;
}

// Encodes interleaved samples into an Ogg Vorbis file with the asset
// generator's encoder.
bool WriteOgg(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    std::vector<std::vector<float>> planar(static_cast<size_t>(channels));
    // Deinterleaves: sample i goes to channel i % channels, so a stereo L0 R0 L1 R1 becomes {L0,
    // L1} and {R0, R1}.
    for (size_t i = 0; i < samples.size(); ++i) planar[i % planar.size()].push_back(samples[i]);
    std::vector<uint8_t> bytes;
    // On encoder failure nothing is written and the caller's ASSERT_TRUE fails.
    if (!EncodeOggVorbis(planar, rate, 0.5f, 1234, "", bytes)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}

// What the mixer produced for one channel, ear by ear.
struct Heard {
    std::vector<float> left, right;
    int mixedFrames = 0; // frames mixed until the channel stopped playing
};

// Unpauses the channel and mixes blocks until it stops playing (or maxFrames).
Heard Listen(const TChannel& channel, int maxFrames = AudioMixRate * 4)
{
    Heard heard;
    SetChannelPaused(channel, false);
    std::vector<float> buffer(Block * 2);
    while (ChannelPlaying(channel) && heard.mixedFrames < maxFrames) {
        MixAudio(buffer.data(), Block);
        for (int i = 0; i < Block; ++i) {
            heard.left.push_back(buffer[2 * i]);
            heard.right.push_back(buffer[2 * i + 1]);
        }
        heard.mixedFrames += Block;
    }
    return heard;
}

std::vector<float> MixBlock()
{
    // Prefilled with 7.0f so a block MixAudio did not fully overwrite shows up as a peak of 7
    // instead of passing as silence.
    std::vector<float> buffer(Block * 2, 7.0f);
    MixAudio(buffer.data(), Block);
    return buffer;
}

double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    // The sum stops at v.size() but the mean still divides by to - from, so frames past the end
    // count as silence; an empty range gives 0.
    for (size_t i = from; i < to && i < v.size(); ++i) sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

double Peak(const std::vector<float>& v)
{
    double peak = 0;
    for (float x : v) peak = std::max(peak, double(std::fabs(x)));
    return peak;
}

// One past the last frame that is not silent.
int SoundingLength(const std::vector<float>& v)
{
    // Scans backwards for the last sample above 1e-4 and returns its index plus one; all silence
    // gives 0.
    for (size_t i = v.size(); i > 0; --i)
        if (std::fabs(v[i - 1]) > 1e-4f) return static_cast<int>(i);
    return 0;
}

// Leaves the channel paused; it sounds only after SetChannelPaused(channel, false), which Listen
// does.
TChannel Cue(const TSound& sound, double volume, double pan, double rate)
{
    TChannel channel = AllocChannel();
    CueSound(sound, channel);
    SetChannelVolume(channel, volume);
    SetChannelPan(channel, pan);
    SetChannelRate(channel, rate);
    return channel;
}

class Audio : public ::testing::Test {
protected:
    // Each test starts headless again, so a test that switched to real outputs cannot leave them
    // open for the next one.
    void SetUp() override { InitAudioSystem(false); }
    static void TearDownTestSuite()
    {
        ShutdownAudioSystem();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(TempFolder(), ignored);
    }
};

// ---------------------------------------------------------------------------

struct LevelCase {
    const char* name;
    int channels, rate;
    double speed;
    int expectedFrames; // 0.5 s of sound at the mixer's 44100, divided by speed
};

TEST_F(Audio, LevelAndLengthFollowVolumeAndRate)
{
    const double amplitude = 0.5, volume = 0.5;
    const std::string mono = WriteWav("mono22050.wav", Tone(0.5, 22050, 1, amplitude, 0), 1, 22050);
    const std::string stereo = WriteWav("stereo44100.wav", Tone(0.5, 44100, 2, amplitude, amplitude), 2, 44100);
    // Source frames are resampled to the mixer: 11025 mono frames at 22050 become 22050 mixer
    // frames at speed 1, 11025 at speed 2 and 44100 at speed 0.5; the 44100 stereo file gives the
    // same three lengths.
    const LevelCase cases[] = {
        {"mono rate 1", 1, 22050, 1.0, 22050},   {"mono rate 2", 1, 22050, 2.0, 11025},
        {"mono rate 0.5", 1, 22050, 0.5, 44100}, {"stereo rate 1", 2, 44100, 1.0, 22050},
        {"stereo rate 2", 2, 44100, 2.0, 11025}, {"stereo rate 0.5", 2, 44100, 0.5, 44100},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSound sound = LoadSound(c.channels == 1 ? mono : stereo, 0);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(SoundRate(sound), c.rate);
        // Tone of 0.5 s, so the loaded length is half the file's rate in frames.
        EXPECT_EQ(SoundFrames(sound), c.rate / 2);
        TChannel channel = Cue(sound, volume, 0, c.speed);
        const Heard heard = Listen(channel);
        EXPECT_FALSE(ChannelPlaying(channel));
        const double expectedPeak = amplitude * volume;
        EXPECT_NEAR(Peak(heard.left), expectedPeak, expectedPeak * 0.01);
        // A sine of peak A has RMS A/√2, here 0.25/√2 ≈ 0.177; measuring only the expected
        // sounding frames keeps the trailing silence of the last block out.
        EXPECT_NEAR(Rms(heard.left, 0, c.expectedFrames), expectedPeak / std::sqrt(2.0), expectedPeak * 0.01);
        // At pan 0 a mono sound reaches both ears equally, and the stereo file carries the same
        // amplitude on both sides.
        EXPECT_DOUBLE_EQ(Rms(heard.left, 0, heard.left.size()), Rms(heard.right, 0, heard.right.size()));
        EXPECT_NEAR(SoundingLength(heard.left), c.expectedFrames, 4);
        // ChannelPlaying turns false in the block that holds the last frame.
        EXPECT_GE(heard.mixedFrames, c.expectedFrames);
        // E.g. 22050 expected frames: 43 blocks are 22016, too few, so 44 blocks = 22528 are
        // mixed, which lies within [22050, 22562).
        EXPECT_LT(heard.mixedFrames, c.expectedFrames + Block);
    }
}

TEST_F(Audio, PanFadesTheOtherEar)
{
    TSound sound = LoadSound(WriteWav("pan.wav", Tone(0.25, 44100, 1, 0.5, 0), 1, 44100), 0);
    ASSERT_NE(sound, nullptr);
    // RMS of the 0.5-peak sine at full gain in one ear, about 0.354; pan 0 expects this in both
    // ears, so centring costs no level.
    const double full = 0.5 / std::sqrt(2.0);
    const struct {
        double pan, left, right;
    } cases[] = {{0, 1, 1}, {-1, 1, 0}, {1, 0, 1}, {-0.5, 1, 0.5}, {0.5, 0.5, 1}, {-7, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("pan " + std::to_string(c.pan));
        const Heard heard = Listen(Cue(sound, 1, c.pan, 1));
        // 11025 frames is the whole 0.25 s sound at 44100.
        EXPECT_NEAR(Rms(heard.left, 0, 11025), full * c.left, 0.002);
        EXPECT_NEAR(Rms(heard.right, 0, 11025), full * c.right, 0.002);
        if (c.right == 0) {
            // The faded ear must be exactly zero, not merely quiet.
            EXPECT_EQ(Peak(heard.right), 0.0);
        }
    }
}

TEST_F(Audio, StereoSoundsKeepTheirSides)
{
    // Stereo source with a silent right side: at pan 0 its left channel must stay in the left ear
    // only.
    TSound sound = LoadSound(WriteWav("sides.wav", Tone(0.25, 44100, 2, 0.5, 0), 2, 44100), 0);
    ASSERT_NE(sound, nullptr);
    const Heard heard = Listen(Cue(sound, 1, 0, 1));
    EXPECT_NEAR(Peak(heard.left), 0.5, 0.005);
    EXPECT_EQ(Peak(heard.right), 0.0);
}

TEST_F(Audio, SampleFormatsDecodeToTheSameLevel)
{
    const struct {
        const char* name;
        int channels, tag, bits;
        bool extensible;
    } cases[] = {
        {"8-bit", 1, 1, 8, false},         {"16-bit", 2, 1, 16, false},          {"24-bit", 1, 1, 24, false},
        {"32-bit", 2, 1, 32, false},       {"float", 1, 3, 32, false},           {"double", 2, 3, 64, false},
        {"extensible 16", 2, 1, 16, true}, {"extensible float", 1, 3, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.1 s at 32000 is 3200 frames; 0.8 fits every format's range, and mono sources are
        // expected at 0.8 in both ears.
        const std::string path = WriteWav(std::string(c.name) + ".wav", Tone(0.1, 32000, c.channels, 0.8, 0.8),
                                          c.channels, 32000, c.tag, c.bits, c.extensible);
        TSound sound = LoadSound(path, 0);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(SoundFrames(sound), 3200);
        EXPECT_EQ(SoundRate(sound), 32000);
        const Heard heard = Listen(Cue(sound, 1, 0, 1));
        // The 0.01 tolerance covers the 8-bit step of 1/127.
        EXPECT_NEAR(Peak(heard.left), 0.8, 0.01);
        EXPECT_NEAR(Peak(heard.right), 0.8, 0.01);
    }
}

TEST_F(Audio, ChunksInAnyOrderAndOddPadding)
{
    // A LIST chunk of odd size (padded) sits before fmt; data comes last.
    std::vector<uint8_t> bytes = WavBytes(Tone(0.1, 8000, 1, 0.5, 0), 1, 8000, 1, 16);
    // Size field 3 followed by one pad byte, so the chunk takes 12 bytes in all.
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is right after "RIFF", its size and "WAVE"; the RIFF size is not updated and
    // undercounts by 12, yet all 800 frames (0.1 s at 8000) are expected.
    bytes.insert(bytes.begin() + 12, list.begin(), list.end());
    WriteBytes(TempFile("chunks.wav"), bytes);
    TSound sound = LoadSound(TempFile("chunks.wav"), 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(SoundFrames(sound), 800);
}

TEST_F(Audio, BrokenFilesGiveEmptyHandles)
{
    // Layout from WavBytes: tag at 20, channels 22, rate 24, byte rate 28, block align 32, bits
    // 34, "data" at 36, its size at 40, samples from 44.
    const std::vector<uint8_t> good = WavBytes(Tone(0.1, 8000, 1, 0.5, 0), 1, 8000, 1, 16);
    // Writes a 16-bit little-endian value at a byte offset of a copy; for "rate zero" the rate
    // 8000 fits in 16 bits, so its upper two bytes are already zero.
    auto patched = [&](size_t at, uint16_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        return bytes;
    };
    // Ends right after the fmt chunk, with no data chunk at all.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> emptyData(good.begin(), good.begin() + 44);
    // Keeps the data header but sets its size to zero, with no samples after it.
    emptyData[40] = emptyData[41] = emptyData[42] = emptyData[43] = 0;
    std::vector<uint8_t> garbage;
    // Deterministic bytes with no RIFF header.
    for (int i = 0; i < 4000; ++i) garbage.push_back(static_cast<uint8_t>((i * 7919) >> 3));
    // Starts with the Ogg page tag so loading goes the Ogg way and must fail there.
    std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S'};
    fakeOgg.insert(fakeOgg.end(), garbage.begin(), garbage.end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"riff only", {'R', 'I', 'F', 'F'}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"fmt cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"no data chunk", noData},
        {"empty data", emptyData},
        {"12-bit", patched(34, 12)},
        {"no channels", patched(22, 0)},
        {"rate zero", patched(24, 0)},
        {"compressed", patched(20, 2)},
        {"block align too small", patched(32, 1)},
        {"garbage", garbage},
        {"garbage after OggS", fakeOgg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempFile(std::string("bad_") + c.name + ".wav");
        WriteBytes(path, c.bytes);
        TSound sound = LoadSound(path, 0);
        EXPECT_EQ(sound, nullptr);
        // A channel cued with an empty sound must stay not playing even after it is unpaused.
        TChannel channel = AllocChannel();
        CueSound(sound, channel);
        SetChannelPaused(channel, false);
        EXPECT_FALSE(ChannelPlaying(channel));
    }
    EXPECT_EQ(LoadSound(TempFile("no such file.wav"), 0), nullptr);
    // A directory path must fail like a missing file.
    EXPECT_EQ(LoadSound(TempFolder().string(), 0), nullptr);
}

TEST_F(Audio, PausedChannelIsSilentAndResumesWhereItWas)
{
    TSound sound = LoadSound(WriteWav("pause.wav", Tone(0.25, 44100, 1, 0.5, 0), 1, 44100), 0);
    TChannel channel = Cue(sound, 1, 0, 1);
    // Cued and still paused, so four blocks stay silent.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Peak(MixBlock()), 0.0);
    EXPECT_TRUE(ChannelPlaying(channel)); // cued and waiting counts as playing
    SetChannelPaused(channel, false);
    // One unpaused block consumes the first 512 frames.
    EXPECT_GT(Peak(MixBlock()), 0.4);
    SetChannelPaused(channel, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Peak(MixBlock()), 0.0);
    EXPECT_TRUE(ChannelPlaying(channel));
    const Heard rest = Listen(channel);
    // Only 11025 - 512 frames remain, so pausing held the position: neither restarting nor
    // skipping the paused blocks.
    EXPECT_NEAR(SoundingLength(rest.left), 11025 - Block, 4);
}

TEST_F(Audio, StopSilencesForGood)
{
    TSound sound = LoadSound(WriteWav("stop.wav", Tone(0.25, 44100, 1, 0.5, 0), 1, 44100), 0);
    TChannel channel = Cue(sound, 1, 0, 1);
    SetChannelPaused(channel, false);
    EXPECT_GT(Peak(MixBlock()), 0.4);
    StopChannel(channel);
    // StopChannel ends the channel at once, and the unpause below does not bring it back.
    EXPECT_FALSE(ChannelPlaying(channel));
    EXPECT_EQ(Peak(MixBlock()), 0.0);
    SetChannelPaused(channel, false);
    EXPECT_FALSE(ChannelPlaying(channel));
    EXPECT_EQ(Peak(MixBlock()), 0.0);
    // The same channel takes the next sound as if new.
    CueSound(sound, channel);
    // The recued sound plays its full 11025 frames.
    EXPECT_NEAR(SoundingLength(Listen(channel).left), 11025, 4);
}

TEST_F(Audio, SlowedSoundsAreInterpolatedLinearly)
{
    // Four frames heard at half a step each: midway values appear between them.
    const std::vector<float> frames = {0.0f, 0.5f, -0.5f, 0.25f};
    // Each source frame is followed by the midpoint to the next one, e.g. (0.5 + -0.5)/2 = 0 and
    // (-0.5 + 0.25)/2 = -0.125; after the last frame the value holds at 0.25 instead of falling
    // toward zero.
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.0f, -0.5f, -0.125f, 0.25f, 0.25f};
    const struct {
        int rate;
        double speed;
    } cases[] = {{44100, 0.5}, {22050, 1}, {11025, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz at speed " + std::to_string(c.speed));
        TSound sound = LoadSound(WriteWav("ramp" + std::to_string(c.rate) + ".wav", frames, 1, c.rate), 0);
        ASSERT_NE(sound, nullptr);
        const Heard heard = Listen(Cue(sound, 1, 0, c.speed));
        ASSERT_GE(heard.left.size(), expected.size() + 1);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(heard.left[i], expected[i], 1e-3) << i;
        // Four source frames at two mixer frames each end the sound, so frame 8 is exactly silent.
        EXPECT_EQ(heard.left[expected.size()], 0.0f);
    }
}

TEST_F(Audio, RateIsClampedToAQuarterAndFour)
{
    TSound sound = LoadSound(WriteWav("clamp.wav", Tone(0.1, 44100, 1, 0.5, 0), 1, 44100), 0);
    const struct {
        double asked, same;
        int frames;
    } cases[] = {{10, 4, 1103}, {0.01, 0.25, 17640}, {-3, 0.25, 17640}, {NAN, 1, 4410}};
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.asked));
        const Heard asked = Listen(Cue(sound, 1, 0, c.asked));
        const Heard same = Listen(Cue(sound, 1, 0, c.same));
        // Whole sample vectors are compared, so the clamped rate must give bit-identical output.
        EXPECT_EQ(asked.left, same.left);
        EXPECT_NEAR(SoundingLength(asked.left), c.frames, 4);
    }
}

TEST_F(Audio, VolumeIsClamped)
{
    TSound sound = LoadSound(WriteWav("volume.wav", Tone(0.05, 44100, 1, 0.5, 0), 1, 44100), 0);
    // Volume 3 acts as 1, leaving the 0.5 peak, and -1 acts as 0, giving exact silence.
    EXPECT_NEAR(Peak(Listen(Cue(sound, 3, 0, 1)).left), 0.5, 0.005);
    EXPECT_EQ(Peak(Listen(Cue(sound, -1, 0, 1)).left), 0.0);
}

TEST_F(Audio, LoopingSoundGoesOnUntilStopped)
{
    // With 1 instead of 0 as the second argument, the 2205-frame sound must still be playing after
    // 44100 frames.
    TSound sound = LoadSound(WriteWav("loop.wav", Tone(0.05, 44100, 1, 0.5, 0), 1, 44100), 1);
    TChannel channel = Cue(sound, 1, 0, 1);
    const Heard heard = Listen(channel, 44100); // 20 times its length
    EXPECT_TRUE(ChannelPlaying(channel));
    // The last mixed block is still loud, so the sound wraps instead of holding silence.
    EXPECT_GT(Peak(std::vector<float>(heard.left.end() - Block, heard.left.end())), 0.4);
    StopChannel(channel);
    EXPECT_FALSE(ChannelPlaying(channel));
    EXPECT_EQ(Peak(MixBlock()), 0.0);
}

TEST_F(Audio, HundredsOfChannelsMixAndClip)
{
    TSound sound = LoadSound(WriteWav("many.wav", Tone(0.05, 44100, 1, 0.5, 0), 1, 44100), 0);
    std::vector<TChannel> channels;
    // 300 in-phase 0.5 sines sum far past 1, so the exact peak of 1.0 shows the mix is clipped.
    for (int i = 0; i < 300; ++i) {
        channels.push_back(Cue(sound, 1, 0, 1));
        SetChannelPaused(channels.back(), false);
    }
    const std::vector<float> block = MixBlock();
    EXPECT_EQ(Peak(block), 1.0);
    for (const TChannel& channel : channels) EXPECT_TRUE(ChannelPlaying(channel));
    channels.resize(10); // dropped channels leave the mixer
    // The ten remaining channels still sum to about 5 before clipping, so the peak stays at 1.
    EXPECT_NEAR(Peak(MixBlock()), 1.0, 1e-6);
}

TEST_F(Audio, EmptyHandlesAndFreshChannelsDoNothing)
{
    // Default-constructed handles are empty; every call below must accept them without effect.
    const TSound noSound;
    const TChannel noChannel;
    CueSound(noSound, noChannel);
    SetChannelVolume(noChannel, 1);
    SetChannelPan(noChannel, 1);
    SetChannelRate(noChannel, 1);
    SetChannelPaused(noChannel, false);
    StopChannel(noChannel);
    EXPECT_FALSE(ChannelPlaying(noChannel));
    EXPECT_EQ(SoundFrames(noSound), 0);
    EXPECT_EQ(SoundRate(noSound), 0);
    // A null buffer must be accepted without writing anything.
    MixAudio(nullptr, 100);
    TChannel fresh = AllocChannel();
    // A freshly allocated channel has nothing cued, so it does not play even when unpaused.
    EXPECT_FALSE(ChannelPlaying(fresh));
    SetChannelPaused(fresh, false);
    EXPECT_FALSE(ChannelPlaying(fresh));
    const std::vector<float> block = MixBlock();
    EXPECT_EQ(Peak(block), 0.0); // also proves the whole block was written
}

TEST_F(Audio, OggRoundTrip)
{
    const struct {
        int channels, rate;
    } cases[] = {{1, 44100}, {2, 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        const std::string path = TempFile("tone" + std::to_string(c.channels) + ".ogg");
        // Vorbis is lossy, hence the loose frame count, and RMS is read over frames 2000 to 20000,
        // away from both edges; both cases last 22050 mixer frames.
        ASSERT_TRUE(WriteOgg(path, Tone(0.5, c.rate, c.channels, 0.5, 0.5), c.channels, c.rate));
        TSound sound = LoadSound(path, 0);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(SoundRate(sound), c.rate);
        EXPECT_NEAR(SoundFrames(sound), c.rate / 2, 64);
        const Heard heard = Listen(Cue(sound, 1, 0, 1));
        EXPECT_NEAR(Rms(heard.left, 2000, 20000), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(Rms(heard.right, 2000, 20000), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_NEAR(SoundingLength(heard.left), 22050, 200);
    }
}

TEST_F(Audio, HeadlessOffersOnlyTheSilentMixer)
{
    // Headless, only the program's own silent mixer is listed.
    const std::vector<std::string> expected = {"FreeAudio silent"};
    EXPECT_EQ(ListAudioDrivers(), expected);
    EXPECT_TRUE(AudioDriverExists("FreeAudio silent"));
    EXPECT_FALSE(EnableOpenAL());
    // A second EnableOpenAL also fails and leaves the driver list as it was.
    EXPECT_FALSE(EnableOpenAL());
    EXPECT_EQ(ListAudioDrivers(), expected);
    EXPECT_FALSE(AudioDriverExists("OpenAL Default"));
    EXPECT_EQ(SelectedAudioDriver(), "FreeAudio silent");
    EXPECT_TRUE(SelectAudioDriver("FreeAudio silent"));
    EXPECT_FALSE(SelectAudioDriver("OpenAL Default"));
    EXPECT_FALSE(SelectAudioDriver("FreeAudio alsa"));
    // Unknown and empty names are rejected and the selection stays unchanged.
    EXPECT_FALSE(SelectAudioDriver(""));
    EXPECT_EQ(SelectedAudioDriver(), "FreeAudio silent");
}

TEST_F(Audio, RealOutputsNeverFail)
{
    TSound sound = LoadSound(WriteWav("real.wav", Tone(0.05, 44100, 1, 0.5, 0), 1, 44100), 0);
    // Switches to real outputs mid-test; the sound loaded before the switch is cued after it.
    InitAudioSystem(true);
    const std::vector<std::string> names = ListAudioDrivers();
    ASSERT_FALSE(names.empty());
    // rfind(prefix, 0) == 0 tests for a prefix: the first driver is always one of the program's
    // own.
    EXPECT_EQ(names.front().rfind("Free", 0), 0u);
    EXPECT_TRUE(AudioDriverExists(SelectedAudioDriver()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // OpenAL's devices are listed without being opened; its own test follows.
        if (name.rfind("OpenAL ", 0) == 0) continue;
        EXPECT_EQ(name.rfind("Free", 0), 0u);
        EXPECT_TRUE(SelectAudioDriver(name));
        EXPECT_EQ(SelectedAudioDriver(), name);
        // Volume 0 keeps the real device silent while the switch is checked.
        TChannel channel = Cue(sound, 0, 0, 1);
        SetChannelPaused(channel, false);
        EXPECT_TRUE(ChannelPlaying(channel));
        StopChannel(channel);
    }
    // These two names are rejected even with real outputs open, and the list stays as it was.
    EXPECT_FALSE(SelectAudioDriver("FreeAudio disk"));
    EXPECT_FALSE(SelectAudioDriver("FreeAudio dummy"));
    EXPECT_EQ(ListAudioDrivers(), names);
    InitAudioSystem(false);
}

// OpenAL Soft's "null" back end outputs nowhere but still plays in real time.
TEST_F(Audio, OpenALPlaysAndHandsBack)
{
    // Set before InitAudioSystem(true) so OpenAL Soft picks the null back end when it opens.
    setenv("ALSOFT_DRIVERS", "null", 1);
    TSound tone = LoadSound(WriteWav("al.wav", Tone(0.2, 22050, 1, 0.5, 0), 1, 22050), 0);
    TSound loop = LoadSound(WriteWav("alloop.wav", Tone(0.05, 44100, 2, 0.5, 0.5), 2, 44100), 1);
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(loop, nullptr);
    TChannel channel = AllocChannel(); // made before the switch, used after it
    InitAudioSystem(true);
    // Headless is restored before skipping.
    if (!EnableOpenAL()) {
        InitAudioSystem(false);
        GTEST_SKIP() << "OpenAL Soft could not open its null device";
    }
    // Once OpenAL is enabled, enabling it again reports success.
    EXPECT_TRUE(EnableOpenAL());
    const std::vector<std::string> names = ListAudioDrivers();
    EXPECT_EQ(names, ListAudioDrivers());
    EXPECT_EQ(names.front().rfind("Free", 0), 0u);
    bool seenOpenAL = false;
    // All "Free" drivers must come before any OpenAL device, and the first OpenAL entry must be
    // "OpenAL Default".
    for (const std::string& name : names) {
        const bool isOpenAL = name.rfind("OpenAL ", 0) == 0;
        if (isOpenAL && !seenOpenAL) {
            EXPECT_EQ(name, "OpenAL Default"); // the first of them
        }
        EXPECT_TRUE(isOpenAL || (!seenOpenAL && name.rfind("Free", 0) == 0)) << name;
        seenOpenAL = seenOpenAL || isOpenAL;
    }
    ASSERT_TRUE(SelectAudioDriver("OpenAL Default"));
    EXPECT_EQ(SelectedAudioDriver(), "OpenAL Default");

    CueSound(tone, channel);
    SetChannelVolume(channel, 0.5);
    SetChannelPan(channel, -1);
    SetChannelRate(channel, 1);
    // Cued but still paused counts as playing.
    EXPECT_TRUE(ChannelPlaying(channel));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(ChannelPlaying(channel)); // still waiting, paused at its start
    const auto start = std::chrono::steady_clock::now();
    SetChannelPaused(channel, false);
    // While OpenAL is selected, the program's own mixer outputs silence.
    EXPECT_EQ(Peak(MixBlock()), 0.0); // AL plays it, not our mixer
    while (ChannelPlaying(channel) && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(ChannelPlaying(channel));
    // The 0.2 s tone at rate 1 must take real time to end: between 0.15 and 1.5 s, polled every 10
    // ms for at most 3 s.
    EXPECT_GT(took, 0.15);
    EXPECT_LT(took, 1.5);
    SetChannelPaused(channel, false); // an ended sound does not start again
    EXPECT_FALSE(ChannelPlaying(channel));

    CueSound(loop, channel);
    SetChannelPaused(channel, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // After 150 ms the 0.05 s looping sound is still playing, so it loops on OpenAL too.
    EXPECT_TRUE(ChannelPlaying(channel));
    StopChannel(channel);
    EXPECT_FALSE(ChannelPlaying(channel));

    // Back to our own mixer: the same sound and channel play there.
    ASSERT_TRUE(SelectAudioDriver(names.front()));
    // Recued because the stop above ended the channel.
    CueSound(loop, channel);
    SetChannelVolume(channel, 0.05);
    SetChannelPaused(channel, false);
    EXPECT_TRUE(ChannelPlaying(channel));
    // 0.5 amplitude at volume 0.05 peaks near 0.025, above the 0.01 checked.
    EXPECT_GT(Peak(MixBlock()), 0.01);
    StopChannel(channel);
    InitAudioSystem(false);
}

} // namespace

namespace {

// One stretch of sound in a recording, as frame indices.
struct Stretch {
    size_t from, to;
};

// Stretches louder than -60 dB, with pauses under 10 ms bridged.
std::vector<Stretch> Stretches(const Heard& heard)
{
    // Gaps up to 10 ms are bridged, i.e. AudioMixRate / 100 frames, 441 at 44100.
    const size_t bridge = AudioMixRate / 100;
    std::vector<Stretch> found;
    for (size_t i = 0; i < heard.left.size(); ++i) {
        // Frames at or below 1e-3 (-60 dB) in both ears count as silence.
        if (std::max(std::fabs(heard.left[i]), std::fabs(heard.right[i])) <= 1e-3f) continue;
        // to is one past the last loud frame, so i - to is the gap; a short gap extends the
        // stretch, a longer one starts a new stretch.
        if (!found.empty() && i - found.back().to <= bridge) found.back().to = i + 1;
        else found.push_back({i, i + 1});
    }
    return found;
}

// OpenAL Soft's file writer records what OpenAL really played: one tone per
// row, each with its volume, pan and rate, is found in the file at the level,
// side and length the row asks for.
TEST_F(Audio, OpenALEffectsReachTheWaveWriter)
{
    const std::string recording = TempFile("openal.wav");
    const std::string conf = TempFile("alsoft.conf");
    {
        FILE* f = std::fopen(conf.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // Points the wave back end at the recording file.
        std::fprintf(f, "[general]\ndrivers = wave\n[wave]\nfile = %s\n", recording.c_str());
        std::fclose(f);
    }
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    TSound tone = LoadSound(WriteWav("row.wav", Tone(0.2, 22050, 1, 0.5, 0.5), 1, 22050), 0);
    ASSERT_NE(tone, nullptr);
    InitAudioSystem(true);
    if (!EnableOpenAL()) {
        InitAudioSystem(false);
        GTEST_SKIP() << "OpenAL Soft has no file writer here";
    }
    ASSERT_TRUE(AudioDriverExists("OpenAL Wave File Writer"));
    ASSERT_TRUE(SelectAudioDriver("OpenAL Wave File Writer"));

    struct Row {
        double volume, pan, rate;
    };
    const std::vector<Row> rows = {{1, 0, 1}, {0.5, 0, 1}, {0.25, 0, 1}, {1, -1, 1},
                                   {1, 1, 1}, {1, 0.5, 1}, {1, 0, 2},    {1, 0, 0.5}};
    TChannel channel = AllocChannel();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const Row& row : rows) {
        CueSound(tone, channel);
        SetChannelVolume(channel, row.volume);
        SetChannelPan(channel, row.pan);
        SetChannelRate(channel, row.rate);
        SetChannelPaused(channel, false);
        const auto start = std::chrono::steady_clock::now();
        while (ChannelPlaying(channel) && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A 150 ms pause after each row gives silence far longer than the 10 ms bridge, so each
        // row becomes its own stretch.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    InitAudioSystem(false); // closes the device, which finishes the file
    unsetenv("ALSOFT_CONF");
    unsetenv("ALSOFT_DRIVERS");

    TSound heardFile = LoadSound(recording, 0);
    ASSERT_NE(heardFile, nullptr);
    // The limit of one block past the file length lets the whole recording be mixed.
    const Heard heard = Listen(Cue(heardFile, 1, 0, 1), SoundFrames(heardFile) + Block);
    const std::vector<Stretch> found = Stretches(heard);
    // Exactly one stretch per row, in row order.
    ASSERT_EQ(found.size(), rows.size());
    double fullLevel = 0;
    std::printf("OpenAL through the file writer: volume pan rate -> ms, left RMS, right RMS\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const Stretch& s = found[i];
        // Only the middle half of each stretch is measured, so onset and fade do not lower the
        // RMS.
        const size_t quarter = (s.to - s.from) / 4;
        const double left = Rms(heard.left, s.from + quarter, s.to - quarter);
        const double right = Rms(heard.right, s.from + quarter, s.to - quarter);
        const double ms = 1000.0 * double(s.to - s.from) / AudioMixRate;
        std::printf("  %.2f %5.2f %.1f -> %4.0f ms  %.4f  %.4f\n", row.volume, row.pan, row.rate, ms, left, right);
        SCOPED_TRACE(i);
        // Row 0 (full volume, centre) sets the reference level for the volume rows.
        if (i == 0) fullLevel = std::max(left, right);
        // Length follows rate: 200 ms at rate 1, 100 ms at 2, 400 ms at 0.5, within 25 ms.
        EXPECT_NEAR(ms, 200 / row.rate, 25);
        if (row.pan == 0) {
            EXPECT_NEAR(left, right, 0.01 * fullLevel + 1e-4);
            // Centred rows must match their volume relative to row 0 within 0.06, e.g. about 0.5
            // of the reference level for row 1.
            EXPECT_NEAR(std::max(left, right) / fullLevel, row.volume, 0.06);
        }
        if (row.pan == -1) {
            EXPECT_LT(right, 0.01 * left);
        } else if (row.pan == 1) {
            EXPECT_LT(left, 0.01 * right);
        } else if (row.pan == 0.5) {
            // Pan 0.5 leaves the left under half the right's level.
            EXPECT_LT(left, 0.5 * right);
        }
    }
    EXPECT_GT(fullLevel, 0.1);
}

} // namespace
