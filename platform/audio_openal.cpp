// audio_openal.cpp - the optional OpenAL output.
//
// Owns the OpenAL device and context: channels become AL sources and sounds AL
// buffers, each tagged with the context generation it was made in so a handle
// outliving its context never touches a dead name. Lists OpenAL's devices
// without opening them, opens and closes one, sets each channel's volume, pan
// and rate on its source, and polls the disconnect flag. audio.cpp calls it
// (output selection, the channel API, record lifetimes) through
// audio_outputs.h. Failures are quiet: a device that will not open returns
// false, a channel AL has no source or buffer for stays silent.
#include "internal.h"
#include "audio_outputs.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

ALCdevice* gALDevice = nullptr;
ALCcontext* gALContext = nullptr;
unsigned gALGeneration = 0;  // bumped per OpenAL context; 0 is never live
bool gPretendALLost = false; // InjectAudioDeviceLoss under OpenAL

bool ALLive() { return gALContext != nullptr; }

// A source for the channel: a new one, or failing that (AL has a fixed number)
// one taken from a channel that is not sounding.
unsigned ChannelSource(ChannelData& channel)
{
    if (channel.alSource != 0 && ALOwns(channel.alGeneration)) return channel.alSource;
    channel.alSource = 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) {
        source = 0;
        for (ChannelData* other : Tables().channels) {
            if (other == &channel || other->alSource == 0 || !ALOwns(other->alGeneration)) continue;
            if (ALChannelSounding(*other)) continue;
            DetachSource(*other);
            source = other->alSource;
            other->alSource = 0;
            break;
        }
        if (source == 0) return 0;
    }
    channel.alSource = source;
    channel.alGeneration = gALGeneration;
    return source;
}

unsigned SoundBuffer(SoundData& sound)
{
    if (sound.alBuffer != 0 && ALOwns(sound.alGeneration)) return sound.alBuffer;
    sound.alBuffer = 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR || buffer == 0) return 0;
    alBufferData(buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.pcm.data(),
                 static_cast<ALsizei>(sound.pcm.size() * sizeof(int16_t)), sound.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    sound.alBuffer = buffer;
    sound.alGeneration = gALGeneration;
    Tables().alBuffers.push_back(buffer);
    return buffer;
}

} // namespace

bool ALOwns(unsigned generation) { return ALLive() && generation == gALGeneration; }

void DetachSource(ChannelData& channel)
{
    if (channel.alSource == 0 || !ALOwns(channel.alGeneration)) return;
    alSourceStop(channel.alSource);
    alSourcei(channel.alSource, AL_BUFFER, 0);
}

// Looks at the AL source's state and notes when it has run out.
bool ALChannelSounding(ChannelData& channel)
{
    if (!channel.active) return false;
    if (channel.alSource == 0 || !ALOwns(channel.alGeneration)) {
        channel.active = false;
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(channel.alSource, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) channel.active = false;
    return channel.active;
}

void ApplyALParameters(ChannelData& channel)
{
    if (channel.alSource == 0 || !ALOwns(channel.alGeneration)) return;
    const ALuint source = channel.alSource;
    alSourcef(source, AL_GAIN, channel.volume);
    alSourcef(source, AL_PITCH, static_cast<float>(channel.rate));
    // A point on the unit circle in front of the listener; AL only places
    // mono buffers, so stereo sounds keep their own balance here.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    const float x = channel.pan;
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
}

void CueOnOpenAL(const TSound& sound, ChannelData& ch)
{
    DetachSource(ch);
    ch.sound = sound;
    ch.position = 0;
    ch.paused = true;
    ch.viaOpenAL = true;
    const unsigned source = ChannelSource(ch);
    const unsigned buffer = source != 0 ? SoundBuffer(*sound) : 0;
    ch.active = buffer != 0;
    if (!ch.active) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, sound->loop ? AL_TRUE : AL_FALSE);
    ApplyALParameters(ch);
    alSourceRewind(source);
}

void PauseOnOpenAL(ChannelData& ch, bool paused)
{
    ch.paused = paused;
    if (!ALChannelSounding(ch)) return;
    ALint state = AL_STOPPED;
    alGetSourcei(ch.alSource, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(ch.alSource);
    else if (!paused && (state == AL_INITIAL || state == AL_PAUSED)) alSourcePlay(ch.alSource);
}

void ReleaseALBuffer(SoundData& sound)
{
    if (sound.alBuffer == 0 || !ALOwns(sound.alGeneration)) return;
    alDeleteBuffers(1, &sound.alBuffer);
    std::vector<unsigned>& buffers = Tables().alBuffers;
    buffers.erase(std::remove(buffers.begin(), buffers.end(), sound.alBuffer), buffers.end());
}

void ReleaseALSource(ChannelData& channel)
{
    if (channel.alSource != 0 && ALOwns(channel.alGeneration)) {
        alSourceStop(channel.alSource);
        alDeleteSources(1, &channel.alSource);
    }
}

bool OpenALOutput(const std::string& deviceName)
{
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // Channels are placed for panning only; distance must not change loudness.
    alDistanceModel(AL_NONE);
    gALDevice = device;
    gALContext = context;
    ++gALGeneration;
    return true;
}

void CloseOpenAL()
{
    if (!ALLive()) return;
    for (ChannelData* channel : Tables().channels) {
        if (channel->alSource != 0 && ALOwns(channel->alGeneration)) {
            alSourceStop(channel->alSource);
            alDeleteSources(1, &channel->alSource);
        }
        channel->alSource = 0;
    }
    std::vector<unsigned>& buffers = Tables().alBuffers;
    if (!buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
    buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(gALContext);
    alcCloseDevice(gALDevice);
    gALContext = nullptr;
    gALDevice = nullptr;
}

// Asking for the names opens nothing, so a list is there even when no device
// could be opened; EnableOpenAL finds that out.
std::vector<std::string> ListOpenALDevices(const std::string& prefix, const std::string& defaultName)
{
    // OpenAL Soft reports failed opens on stderr; ours are handled quietly.
    // A user who wants its log can still set the variable.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::vector<std::string> names = {defaultName};
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // The list is a run of NUL-terminated names closed by an empty one.
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1) {
        const std::string entry = prefix + name;
        if (std::find(names.begin(), names.end(), entry) == names.end()) names.push_back(entry);
    }
    return names;
}

bool OpenALDefaultOpens()
{
    ALCdevice* probe = alcOpenDevice(nullptr);
    if (probe) alcCloseDevice(probe);
    return probe != nullptr;
}

bool OpenALStillConnected()
{
    if (gPretendALLost) return false;
    if (alcIsExtensionPresent(gALDevice, "ALC_EXT_disconnect") != ALC_TRUE) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(gALDevice, alcGetEnumValue(gALDevice, "ALC_CONNECTED"), 1, &connected);
    return connected != ALC_FALSE;
}

void PretendOpenALLost(bool lost) { gPretendALLost = lost; }

std::string OpenALVersion()
{
    // OpenAL tells its version only inside a context; the one built against
    // is what the system's package provides.
    return std::string("OpenAL ") + KNOTRUNNER_OPENAL_VERSION;
}
