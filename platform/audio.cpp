// audio.cpp - sound and channel handles, the channel API, and which output
// plays them.
//
// Owns every sound handle (16-bit PCM kept in memory, so whichever output is
// chosen later can still play it; sounds.cpp decodes the files), the table of
// channels, the list of outputs and the selected one. The outputs themselves
// are the SDL ones that pull from the program's own mixer (audio_sdl.cpp,
// mixer.cpp) and the optional OpenAL one where channels become AL sources and
// sounds AL buffers (audio_openal.cpp). InitPlatform calls InitAudioSystem;
// the game calls the Sound section of platform.h from its one thread, while
// SDL calls the mixer from its own audio thread, so every change of mixer
// state from the game side holds the device lock.
//
// The outputs are listed once per InitAudioSystem: the SDL back ends that open,
// then OpenAL's devices by name (not opened until chosen). An output that
// vanishes while playing (SDL's device-removed event, OpenAL's disconnect
// flag, polled from the event pump) is closed and replaced by a default one.
//
// Failures are quiet: a missing, truncated or malformed file gives an empty
// handle that plays nothing, an output that cannot be opened leaves the mixer
// running with no device (channels then only move when MixAudio is called),
// and every call on an empty handle does nothing. The audio libraries' own
// complaints about outputs that will not open are kept off the terminal.
#include "internal.h"
#include "audio_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const std::string SilentDriver = "FreeAudio silent";
const std::string FreePrefix = "FreeAudio ";
const std::string OpenALPrefix = "OpenAL ";
const std::string OpenALDefault = "OpenAL Default";

constexpr double MinRate = 0.25, MaxRate = 4.0;

enum class Output { None, Sdl, OpenAL };

bool gInitialised = false;
bool gUseDevice = false;
std::vector<std::string> gFreeNames;   // probed once per InitAudioSystem
std::vector<std::string> gOpenALNames; // enumerated once per InitAudioSystem, never opened
int gOpenALTried = 0;                  // 0 not yet, 1 worked, -1 failed
int32_t gLastConnectionCheck = 0;
std::string gSelected;
Output gOutput = Output::None;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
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

void CloseOutput()
{
    StopAllChannels();
    CloseSdlOutput();
    CloseOpenAL();
    gOutput = Output::None;
}

bool OpenDevice(const std::string& name)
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

bool OpenOutput(const std::string& name)
{
    bool opened = false;
    WithStderrMuted([&] { opened = OpenDevice(name); });
    return opened;
}

} // namespace

AudioTables& Tables()
{
    static AudioTables* tables = new AudioTables;
    return *tables;
}

// ---------------------------------------------------------------------------
// Record lifetimes

SoundData::~SoundData() { ReleaseALBuffer(*this); }

ChannelData::~ChannelData()
{
    ReleaseALSource(*this);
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
    std::string initial;
    WithStderrMuted([&] {
        initial = StartSdlAudio();
        gFreeNames = ProbeSdlBackEnds(FreePrefix);
        gOpenALNames = ListOpenALDevices(OpenALPrefix, OpenALDefault);
    });
    if (gFreeNames.empty()) gFreeNames = {SilentDriver};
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
    if (gUseDevice) StopSdlAudio();
    gInitialised = false;
    gUseDevice = false;
    gFreeNames.clear();
    gOpenALNames.clear();
    gOpenALTried = 0;
    PretendOpenALLost(false);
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
        gOpenALTried = 1; // already playing through it
        return true;
    }
    WithStderrMuted([] { gOpenALTried = OpenALDefaultOpens() ? 1 : -1; });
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

std::string SelectedAudioDriver() { return gSelected.empty() ? SilentDriver : gSelected; }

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
    PretendOpenALLost(false);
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

} // namespace

void OnAudioDeviceRemoved(uint32_t deviceId, bool capture)
{
    if (capture || gOutput != Output::Sdl || deviceId != SdlOutputDevice()) return;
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
        PretendOpenALLost(true);
        WatchAudioOutput(true);
        return;
    }
    if (gOutput != Output::Sdl) return;
    InjectSdlDeviceRemoved();
}

// ---------------------------------------------------------------------------
// Sounds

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
        CueOnOpenAL(sound, ch);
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
    const double v = volume >= 0 ? std::min(volume, 1.0) : 0.0; // NaN ends up 0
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
        PauseOnOpenAL(ch, paused);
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
