// sfx.cpp - PlaySfx and its channel pool.
#include "sfx.h"

#include "core/globals.h"
#include "slots.h"

#include <algorithm>

std::array<TSound, SfxCount + 1> SfxTable;
std::array<TChannel, ChannelSlotCount> ChannelSlots;
// The cursor is advanced before it is used, so after a reset the first effect takes slot
// FirstSfxSlot + 1 and FirstSfxSlot is reached only after a wrap.
int SfxCursor = FirstSfxSlot;

void ResetSfxChannels()
{
    for (TChannel& c : ChannelSlots)
        if (c) StopChannel(c);
    ChannelSlots.fill(nullptr);
    SfxCursor = FirstSfxSlot;
}

void PlaySfx(int id, double rate, double volume, double pan)
{
    if (Settings[SoundVolume] <= 0) return;
    if (id < 0 || id > SfxCount || !At(SfxTable, id)) return;
    // Round robin over slots FirstSfxSlot..LastSfxSlot: after 255 the next effect goes to 20.
    if (++SfxCursor > LastSfxSlot) SfxCursor = FirstSfxSlot;
    volume = std::clamp(volume, 0.0, 1.0);
    rate = std::clamp(rate, 0.25, 4.0);
    pan = std::clamp(pan, -1.0, 1.0);
    TChannel& slot = At(ChannelSlots, SfxCursor);
    // A finished channel is reused; one still sounding is cut off.
    if (slot && ChannelPlaying(slot)) {
        StopChannel(slot);
        slot = nullptr;
    }
    // An empty slot, from a reset or a cut-off channel, gets a fresh channel.
    if (!slot) slot = AllocChannel();
    CueSound(At(SfxTable, id), slot);
    // Two percentages multiplied: sound 80 and master 50 give 4000, so the channel gets 4000 / 100
    // / 100 = 0.4 times volume.
    int percent = Settings[SoundVolume] * Settings[MasterVolume];
    SetChannelVolume(slot, percent / 100.0 / 100.0 * volume);
    SetChannelPan(slot, pan);
    SetChannelRate(slot, rate);
    SetChannelPaused(slot, false);
}
