// audio.cpp - sound and channel handles and the audio outputs.
//
// Owns every sound handle (16-bit PCM kept in memory, so whichever output is
// chosen later can still play it; sounds.cpp decodes the files), the table of
// channels, the SDL outputs that pull from the program's own mixer
// (mixer.cpp), and the optional OpenAL output where channels become AL
// sources and sounds AL buffers. InitPlatform calls
// InitAudioSystem; the game calls the Sound section of platform.h from its one
// thread, while SDL calls the mixer from its own audio thread, so every change
// of mixer state from the game side holds the device lock.
//
// The outputs are listed once per InitAudioSystem: the SDL back ends that open,
// then OpenAL's devices by name (not opened until chosen). An output that
// vanishes while playing (SDL's device-removed event, OpenAL's disconnect
// flag, polled from the event pump) is closed and replaced by a default one.
//
// Failures are quiet: a missing, truncated or malformed file gives an empty
// handle that plays nothing, an output that cannot be opened leaves the mixer
// running with no device (channels then only move when MixAudio is called),
// and every call on an empty handle does nothing.
#include "internal.h"
#include "sound_records.h"

#include <SDL.h>
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const std::string SilentDriver = "FreeAudio silent";
const std::string FreePrefix = "FreeAudio ";
const std::string OpenALPrefix = "OpenAL ";
const std::string OpenALDefault = "OpenAL Default";

constexpr int DeviceBufferFrames = 1024;
constexpr double MinRate = 0.25, MaxRate = 4.0;

enum class Output { None, Sdl, OpenAL };

bool gInitialised = false;
bool gUseDevice = false;
bool gHoldsSdlAudio = false;            // our reference on SDL's audio subsystem
std::vector<std::string> gFreeNames;    // probed once per InitAudioSystem
std::vector<std::string> gOpenALNames;  // enumerated once per InitAudioSystem, never opened
int gOpenALTried = 0;                   // 0 not yet, 1 worked, -1 failed
bool gPretendALLost = false;            // InjectAudioDeviceLoss under OpenAL
int32_t gLastConnectionCheck = 0;
std::string gSelected;
Output gOutput = Output::None;
SDL_AudioDeviceID gDevice = 0;
ALCdevice* gALDevice = nullptr;
ALCcontext* gALContext = nullptr;
unsigned gALGeneration = 0;             // bumped per OpenAL context; 0 is never live

// Tables that handle destructors reach. Never freed, so a handle the game keeps
// in a static can still die safely after this file's globals are gone.
struct AudioTables {
    std::vector<ChannelData*> channels;
    std::vector<unsigned> alBuffers;    // buffers of the live OpenAL context
};

AudioTables& Tables()
{
    static AudioTables* tables = new AudioTables;
    return *tables;
}

// Holds SDL's lock on the open device, if any, so the audio thread never sees
// a half-made change. With no device (tests, no sound card) it does nothing.
struct MixerLock {
    SDL_AudioDeviceID id;
    MixerLock() : id(gDevice) { if (id != 0) SDL_LockAudioDevice(id); }
    ~MixerLock() { if (id != 0) SDL_UnlockAudioDevice(id); }
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------------------
// The program's own mixer (mixer.cpp) as the SDL outputs pull from it

// Callers hold the mixer lock (or the audio thread's own hold on it).
void MixLocked(float* out, int frames) { MixChannels(Tables().channels, out, frames); }

void SDLCALL DeviceCallback(void*, Uint8* stream, int bytes)
{
    const int frames = bytes / int(2 * sizeof(float));
    if (frames > 0) MixLocked(reinterpret_cast<float*>(stream), frames);
}

SDL_AudioSpec MixerFormat()
{
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = DeviceBufferFrames;
    wanted.callback = DeviceCallback;
    return wanted;
}

// ---------------------------------------------------------------------------
// OpenAL pieces

bool ALLive() { return gALContext != nullptr; }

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

// ---------------------------------------------------------------------------
// Outputs

void StopAllChannels()
{
    MixerLock lock;
    for (ChannelData* channel : Tables().channels) {
        DetachSource(*channel);
        channel->active = false;
        channel->paused = true;
        channel->viaOpenAL = false;
        channel->sound.reset();
    }
}

// Switches SDL to the named back end and opens its default device on our mixer.
bool OpenSdlOutput(const std::string& backEnd)
{
    const char* current = SDL_GetCurrentAudioDriver();
    if (!current || backEnd != current) {
        if (SDL_AudioInit(backEnd.c_str()) != 0) return false;
    }
    SDL_AudioSpec want = MixerFormat();
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return false;
    gDevice = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void CloseOutput()
{
    StopAllChannels();
    if (gDevice != 0) {
        SDL_CloseAudioDevice(gDevice);
        gDevice = 0;
    }
    CloseOpenAL();
    gOutput = Output::None;
}

bool OpenOutput(const std::string& name)
{
    if (name == SilentDriver) {
        gOutput = Output::None;
        return true;
    }
    if (StartsWith(name, FreePrefix)) {
        if (!OpenSdlOutput(name.substr(FreePrefix.size()))) return false;
        gOutput = Output::Sdl;
        return true;
    }
    if (StartsWith(name, OpenALPrefix)) {
        if (!OpenALOutput(name == OpenALDefault ? std::string() : name.substr(OpenALPrefix.size()))) return false;
        gOutput = Output::OpenAL;
        return true;
    }
    return false;
}

// SDL's file writer and null back end are no output for a player; they are
// offered only when SDL_AUDIODRIVER names them (tests that record the sound).
bool OfferedSdlBackEnd(const std::string& name)
{
    if (name != "disk" && name != "dummy") return true;
    const char* wanted = std::getenv("SDL_AUDIODRIVER");
    return wanted && name == wanted;
}

// One "FreeAudio <back end>" per SDL back end that starts and opens a default
// output with our format.
void ProbeSdlBackEnds()
{
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (!driver) continue;
        const std::string name = driver;
        if (!OfferedSdlBackEnd(name)) continue;
        if (SDL_AudioInit(driver) != 0) continue;
        SDL_AudioSpec want = MixerFormat();
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (id == 0) continue;
        SDL_CloseAudioDevice(id);
        const std::string entry = FreePrefix + name;
        if (std::find(gFreeNames.begin(), gFreeNames.end(), entry) == gFreeNames.end()) gFreeNames.push_back(entry);
    }
}

// "OpenAL Default" and then one "OpenAL <device>" per output device OpenAL
// names. Asking for the names opens nothing, so a list is there even when
// no device could be opened; EnableOpenAL finds that out.
void ListOpenALDevices()
{
    // OpenAL Soft reports failed opens on stderr; ours are handled quietly.
    // A user who wants its log can still set the variable.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    gOpenALNames = {OpenALDefault};
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const ALCchar* list = alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // The list is a run of NUL-terminated names closed by an empty one.
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1) {
        const std::string entry = OpenALPrefix + name;
        if (std::find(gOpenALNames.begin(), gOpenALNames.end(), entry) == gOpenALNames.end())
            gOpenALNames.push_back(entry);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Record lifetimes

SoundData::~SoundData()
{
    if (alBuffer == 0 || !ALOwns(alGeneration)) return;
    alDeleteBuffers(1, &alBuffer);
    std::vector<unsigned>& buffers = Tables().alBuffers;
    buffers.erase(std::remove(buffers.begin(), buffers.end(), alBuffer), buffers.end());
}

ChannelData::~ChannelData()
{
    if (alSource != 0 && ALOwns(alGeneration)) {
        alSourceStop(alSource);
        alDeleteSources(1, &alSource);
    }
    MixerLock lock;
    std::vector<ChannelData*>& channels = Tables().channels;
    channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
}

// ---------------------------------------------------------------------------
// Start-up

// Re-initialising in the same mode keeps the outputs and only silences every
// channel, so each test (or each InitPlatform) starts from quiet.
void InitAudioSystem(bool useDevice)
{
    if (gInitialised && gUseDevice == useDevice) {
        StopAllChannels();
        return;
    }
    ShutdownAudioSystem();
    gInitialised = true;
    gUseDevice = useDevice;
    if (!useDevice) {
        gFreeNames = {SilentDriver};
        gSelected = SilentDriver;
        return;
    }
    gHoldsSdlAudio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const char* current = SDL_GetCurrentAudioDriver();
    const std::string initial = current ? current : "";
    ProbeSdlBackEnds();
    if (gFreeNames.empty()) gFreeNames = {SilentDriver};
    ListOpenALDevices();
    // SDL's own pick first, then whatever else was found to work.
    std::vector<std::string> tries;
    if (!initial.empty()) tries.push_back(FreePrefix + initial);
    tries.insert(tries.end(), gFreeNames.begin(), gFreeNames.end());
    gSelected = SilentDriver;
    for (const std::string& name : tries) {
        if (std::find(gFreeNames.begin(), gFreeNames.end(), name) == gFreeNames.end()) continue;
        if (OpenOutput(name)) {
            gSelected = name;
            break;
        }
    }
}

void ShutdownAudioSystem()
{
    if (!gInitialised) return;
    CloseOutput();
    if (gUseDevice) {
        if (gHoldsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else if (SDL_GetCurrentAudioDriver()) SDL_AudioQuit();
    }
    gHoldsSdlAudio = false;
    gInitialised = false;
    gUseDevice = false;
    gFreeNames.clear();
    gOpenALNames.clear();
    gOpenALTried = 0;
    gPretendALLost = false;
    gSelected.clear();
}

// ---------------------------------------------------------------------------
// Drivers

std::vector<std::string> ListAudioDrivers()
{
    if (!gInitialised) return {SilentDriver};
    std::vector<std::string> names = gFreeNames;
    names.insert(names.end(), gOpenALNames.begin(), gOpenALNames.end());
    return names;
}

bool AudioDriverExists(const std::string& name)
{
    const std::vector<std::string> names = ListAudioDrivers();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The OpenAL names are listed from the start; this only finds out, once,
// whether OpenAL can open its default device at all.
bool EnableOpenAL()
{
    if (!gInitialised || !gUseDevice) return false;
    if (gOpenALTried != 0) return gOpenALTried > 0;
    if (gOutput == Output::OpenAL) {
        gOpenALTried = 1;       // already playing through it
        return true;
    }
    ALCdevice* probe = alcOpenDevice(nullptr);
    gOpenALTried = probe ? 1 : -1;
    if (probe) alcCloseDevice(probe);
    return gOpenALTried > 0;
}

bool SelectAudioDriver(const std::string& name)
{
    if (!AudioDriverExists(name)) return false;
    if (name == gSelected) return true;
    const std::string previous = gSelected;
    CloseOutput();
    if (OpenOutput(name)) {
        gSelected = name;
        return true;
    }
    // Put back what was playing before; if even that fails, mix for no one.
    gSelected = SilentDriver;
    if (!previous.empty() && previous != SilentDriver && OpenOutput(previous)) gSelected = previous;
    return false;
}

std::string SelectedAudioDriver()
{
    return gSelected.empty() ? SilentDriver : gSelected;
}

// ---------------------------------------------------------------------------
// Losing the output (a USB headset pulled out)

namespace {

constexpr int32_t ConnectionCheckMillis = 250;

// The lost output is closed and the game carries on: on OpenAL's default
// device if it was another OpenAL device, else on the first SDL back end that
// opens its (new) default device, else on the mixer alone, silently.
void FallBackAfterLoss()
{
    const std::string lost = gSelected;
    CloseOutput();
    gPretendALLost = false;
    std::vector<std::string> tries;
    if (StartsWith(lost, OpenALPrefix) && lost != OpenALDefault) tries.push_back(OpenALDefault);
    if (StartsWith(lost, FreePrefix)) tries.push_back(lost);
    tries.insert(tries.end(), gFreeNames.begin(), gFreeNames.end());
    gSelected = SilentDriver;
    for (const std::string& name : tries)
        if (name != SilentDriver && OpenOutput(name)) {
            gSelected = name;
            return;
        }
}

bool OpenALStillConnected()
{
    if (gPretendALLost) return false;
    if (alcIsExtensionPresent(gALDevice, "ALC_EXT_disconnect") != ALC_TRUE) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(gALDevice, alcGetEnumValue(gALDevice, "ALC_CONNECTED"), 1, &connected);
    return connected != ALC_FALSE;
}

} // namespace

void OnAudioDeviceRemoved(uint32_t deviceId, bool capture)
{
    if (capture || gOutput != Output::Sdl || deviceId != gDevice) return;
    FallBackAfterLoss();
}

void WatchAudioOutput(bool now)
{
    if (gOutput != Output::OpenAL) return;
    const int32_t tick = TickMillis();
    if (!now && tick - gLastConnectionCheck < ConnectionCheckMillis && tick >= gLastConnectionCheck) return;
    gLastConnectionCheck = tick;
    if (!OpenALStillConnected()) FallBackAfterLoss();
}

void InjectAudioDeviceLoss()
{
    if (gOutput == Output::OpenAL) {
        gPretendALLost = true;
        WatchAudioOutput(true);
        return;
    }
    if (gOutput != Output::Sdl) return;
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.which = gDevice;
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
    PumpEvents();
}

// ---------------------------------------------------------------------------
// Sounds

std::string OpenALVersion()
{
    // OpenAL tells its version only inside a context; the one built against
    // is what the system's package provides.
    return std::string("OpenAL ") + KNOTRUNNER_OPENAL_VERSION;
}

TSound LoadSound(const std::string& path, int flags)
{
    auto sound = std::make_shared<SoundData>();
    if (!DecodeSoundFile(path, *sound)) return nullptr;
    sound->loop = (flags & 1) != 0;
    return sound;
}

int SoundFrames(const TSound& sound) { return sound ? sound->frames : 0; }

int SoundRate(const TSound& sound) { return sound ? sound->rate : 0; }

// ---------------------------------------------------------------------------
// Channels

TChannel AllocChannel()
{
    auto channel = std::make_shared<ChannelData>();
    MixerLock lock;
    Tables().channels.push_back(channel.get());
    return channel;
}

// An empty sound leaves the channel silent rather than with its old sound.
void CueSound(const TSound& sound, const TChannel& channel)
{
    if (!channel) return;
    if (!sound) {
        StopChannel(channel);
        return;
    }
    ChannelData& ch = *channel;
    if (gOutput == Output::OpenAL) {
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
        return;
    }
    MixerLock lock;
    ch.sound = sound;
    ch.position = 0;
    ch.paused = true;
    ch.viaOpenAL = false;
    ch.active = true;
}

void SetChannelVolume(const TChannel& channel, double volume)
{
    if (!channel) return;
    const double v = volume >= 0 ? std::min(volume, 1.0) : 0.0;   // NaN ends up 0
    {
        MixerLock lock;
        channel->volume = static_cast<float>(v);
    }
    if (channel->viaOpenAL) ApplyALParameters(*channel);
}

void SetChannelPan(const TChannel& channel, double pan)
{
    if (!channel) return;
    const double p = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    {
        MixerLock lock;
        channel->pan = static_cast<float>(p);
    }
    if (channel->viaOpenAL) ApplyALParameters(*channel);
}

void SetChannelRate(const TChannel& channel, double rate)
{
    if (!channel) return;
    const double r = std::isnan(rate) ? 1.0 : std::clamp(rate, MinRate, MaxRate);
    {
        MixerLock lock;
        channel->rate = r;
    }
    if (channel->viaOpenAL) ApplyALParameters(*channel);
}

void SetChannelPaused(const TChannel& channel, bool paused)
{
    if (!channel) return;
    ChannelData& ch = *channel;
    if (ch.viaOpenAL) {
        ch.paused = paused;
        if (!ALChannelSounding(ch)) return;
        ALint state = AL_STOPPED;
        alGetSourcei(ch.alSource, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(ch.alSource);
        else if (!paused && (state == AL_INITIAL || state == AL_PAUSED)) alSourcePlay(ch.alSource);
        return;
    }
    MixerLock lock;
    ch.paused = paused;
}

// A paused channel still counts: it resumes where it was when unpaused.
bool ChannelPlaying(const TChannel& channel)
{
    if (!channel) return false;
    if (channel->viaOpenAL) return ALChannelSounding(*channel);
    MixerLock lock;
    return channel->active;
}

void StopChannel(const TChannel& channel)
{
    if (!channel) return;
    ChannelData& ch = *channel;
    MixerLock lock;
    DetachSource(ch);
    ch.active = false;
    ch.paused = true;
    ch.viaOpenAL = false;
    ch.sound.reset();
}

void MixAudio(float* out, int frames)
{
    if (!out || frames <= 0) return;
    MixerLock lock;
    MixLocked(out, frames);
}

TSound ChannelSound(const TChannel& channel) { return channel ? channel->sound : nullptr; }
double ChannelVolume(const TChannel& channel) { return channel ? channel->volume : 0; }
double ChannelPan(const TChannel& channel) { return channel ? channel->pan : 0; }
double ChannelRate(const TChannel& channel) { return channel ? channel->rate : 0; }
