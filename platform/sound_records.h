// sound_records.h - the records behind the TSound and TChannel handles, shared
// by the handles (audio.cpp), the outputs (audio_sdl.cpp, audio_openal.cpp),
// the decoders that fill a sound from a file (sounds.cpp, ogg.cpp) and the program's
// own mixer (mixer.cpp). Nothing outside platform/ sees them.
#pragma once

#include "platform.h"

#include <cstdint>
#include <string>
#include <vector>

struct SoundData {
    std::vector<int16_t> pcm; // interleaved, `channels` samples per frame
    int channels = 1;         // 1 or 2
    int rate = AudioMixRate;  // frames per second as recorded
    int frames = 0;
    bool loop = false;
    unsigned alBuffer = 0;     // made on the first cue under OpenAL
    unsigned alGeneration = 0; // the OpenAL context alBuffer belongs to
    ~SoundData();
};

struct ChannelData {
    TSound sound;
    double position = 0; // in frames of the sound, from its start
    float volume = 1;
    float pan = 0;
    double rate = 1;
    bool paused = true;
    bool active = false;    // cued, and neither ended nor stopped
    bool viaOpenAL = false; // cued on an AL source rather than the mixer
    unsigned alSource = 0;
    unsigned alGeneration = 0;
    ~ChannelData();
};

// Reads a WAV or Ogg Vorbis file into 16-bit PCM, at most two channels; false
// when the file is missing, too big, truncated or malformed, and the sound is
// then not to be played.
bool DecodeSoundFile(const std::string& path, SoundData& sound);

// What a decoder keeps of a file: beyond this many frames (about 100 minutes
// at 44.1 kHz) a WAV file is refused and an Ogg one cut.
constexpr size_t MaxSoundFrames = size_t(1) << 28;
// Which two source channels become left and right; files with more than two
// keep their front pair (Vorbis puts the centre between them).
void PickStereoPair(int channels, bool vorbisOrder, int& left, int& right);
// The Ogg Vorbis decoder (ogg.cpp, or web/ogg_stb.cpp in a browser).
bool DecodeOgg(const std::vector<uint8_t>& file, SoundData& sound);

// Sums the channels that play on the mixer into `frames` interleaved stereo
// frames at AudioMixRate, advancing each; the caller holds the mixer lock.
void MixChannels(const std::vector<ChannelData*>& channels, float* out, int frames);
