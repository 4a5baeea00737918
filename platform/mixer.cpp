// mixer.cpp - the program's own software mixer: every channel that plays on
// it (not on OpenAL) summed into interleaved stereo floats at AudioMixRate.
//
// Called from SDL's audio thread through the output's callback (audio_sdl.cpp)
// or from the game's thread by MixAudio (audio.cpp), always under the mixer
// lock. Each channel is resampled by linear interpolation at its rate and
// panned by a balance law; the sum is clipped to -1..1. Nothing here fails: an
// empty sound just ends its channel.
#include "sound_records.h"

#include <algorithm>
#include <cmath>

namespace {

void MixChannel(ChannelData& channel, float* out, int frames)
{
    const SoundData& sound = *channel.sound;
    if (sound.frames <= 0) {
        channel.active = false;
        return;
    }
    const double step = channel.rate * sound.rate / double(AudioMixRate);
    // Balance law: the centre leaves both ears at full level, and moving
    // towards one side fades the other ear linearly down to nothing.
    const float left = channel.volume * std::min(1.0f, 1.0f - channel.pan);
    const float right = channel.volume * std::min(1.0f, 1.0f + channel.pan);
    const int stride = sound.channels;
    const int second = sound.channels > 1 ? 1 : 0;
    const int last = sound.frames - 1;
    const int16_t* pcm = sound.pcm.data();
    double pos = channel.position;
    for (int i = 0; i < frames; ++i) {
        if (pos >= sound.frames) {
            if (!sound.loop) break;
            pos = std::fmod(pos, double(sound.frames));
        }
        const int index = static_cast<int>(pos);
        const float frac = static_cast<float>(pos - index);
        const int next = index < last ? index + 1 : (sound.loop ? 0 : index);
        const int16_t* a = pcm + size_t(index) * stride;
        const int16_t* b = pcm + size_t(next) * stride;
        const float l = (a[0] + (b[0] - a[0]) * frac) * (1.0f / 32768.0f);
        const float r = (a[second] + (b[second] - a[second]) * frac) * (1.0f / 32768.0f);
        out[2 * i] += l * left;
        out[2 * i + 1] += r * right;
        pos += step;
    }
    channel.position = pos;
    if (!sound.loop && pos >= sound.frames) channel.active = false;
}

} // namespace

void MixChannels(const std::vector<ChannelData*>& channels, float* out, int frames)
{
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    for (ChannelData* channel : channels) {
        if (!channel->active || channel->paused || channel->viaOpenAL || !channel->sound) continue;
        MixChannel(*channel, out, frames);
    }
    for (size_t i = 0; i < size_t(frames) * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}
