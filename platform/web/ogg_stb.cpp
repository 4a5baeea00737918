// ogg_stb.cpp - Ogg Vorbis sound files through stb_vorbis (Debian's
// libstb-dev), for sounds.cpp in the browser build; the desktop uses
// libvorbisfile (ogg.cpp). A damaged stream decodes to nothing.
#include "../internal.h"
#include "../sound_records.h"

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_vorbis.h>
#pragma clang diagnostic pop

#include <algorithm>
#include <cstdlib>

// Decodes the whole stream at once, then keeps at most MaxSoundFrames frames as interleaved mono
// or stereo; on any rejection it returns false and leaves sound unchanged.
bool DecodeOgg(const std::vector<uint8_t>& file, SoundData& sound)
{
    int channels = 0, rate = 0;
    short* samples = nullptr;
    const int frames = stb_vorbis_decode_memory(file.data(), static_cast<int>(file.size()), &channels, &rate, &samples);
    // The decoder's buffer is freed on rejection too; a rate above 768000 counts as damage.
    if (frames <= 0 || !samples || channels < 1 || rate < 1 || rate > 768000) {
        std::free(samples);
        return false;
    }
    int left = 0, right = 0;
    PickStereoPair(channels, true, left, right);
    // A mono file keeps only the left sample; any wider file keeps just the pair picked above.
    const int keep = channels > 1 ? 2 : 1;
    const size_t count = std::min<size_t>(static_cast<size_t>(frames), MaxSoundFrames);
    sound.pcm.resize(count * static_cast<size_t>(keep));
    for (size_t f = 0; f < count; ++f) {
        // Source frames hold channels samples each, so with 6 channels frame 2 starts at sample
        // 12.
        const short* frame = samples + f * static_cast<size_t>(channels);
        sound.pcm[f * keep] = frame[left];
        if (keep == 2) sound.pcm[f * 2 + 1] = frame[right];
    }
    std::free(samples);
    sound.channels = keep;
    sound.rate = rate;
    sound.frames = static_cast<int>(count);
    return true;
}

std::string VorbisVersion() { return "stb_vorbis"; }
