// sfx.h - numbered sound effects on a rotating pool of channels.
//
// PlaySfx is the one way the program makes a sound. The effects (001.wav to
// 200.wav) are loaded into SfxTable by the graphics loader; an id whose file
// is missing, or a sound volume of 0, plays nothing. Never fails loudly.
#pragma once

#include "platform.h"

#include <array>

constexpr int SfxCount = 200; // ids 1..200
constexpr int ChannelSlotCount = 260;
constexpr int FirstSfxSlot = 20; // effects rotate through 20..255
constexpr int LastSfxSlot = 255;
constexpr int ChimeSlot = 256; // the start-up chime's channel

extern std::array<TSound, SfxCount + 1> SfxTable;
extern std::array<TChannel, ChannelSlotCount> ChannelSlots;
extern int SfxCursor;

void ResetSfxChannels(); // empty slots, cursor back to its start
void PlaySfx(int id, double rate, double volume, double pan);
