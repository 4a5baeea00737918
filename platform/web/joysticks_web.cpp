// joysticks_web.cpp - the browser's gamepads: their ports, the queries that
// read a pad (input_state.cpp answers count, name and buttons from the
// ports) and the virtual joysticks tests attach.
//
// Pads come from the Gamepad API, polled by input_web.cpp's pump at most
// every 2 ms, and keep their ports while unplugged as on the desktop
// (joysticks_sdl.cpp); a virtual one is fed by the Inject calls instead of
// the browser. Ports, axes, buttons and hats out of range read as released
// or absent; a pad beyond the last port is left without one.
#include "../internal.h"
#include "../input_state.h"
#include "web.h"
#include "slots.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int MaxJoysticks = 8;
constexpr int JoystickAxes = 6;
constexpr int32_t PadPollMillis = 2;

int32_t LastPadPoll = -1000;

// A pad keeps its port for the run, recognised again by its id text; a
// virtual one (tests) is fed by the Inject calls instead of the browser.
struct JoystickSlot {
    JoystickPort port;
    int pad = -1; // the browser's gamepad index, -1 while unplugged
    bool isVirtual = false;
    bool connected = false;
    uint32_t down = 0;
    std::array<double, JoystickAxes> axes{};
    int axisCount = 0;
    double hat = -1;
    bool hasHat = false;
};
std::vector<JoystickSlot> Joysticks;

// The slot a pad of this name plugged in now belongs to: its own old one,
// else the next unused one, or -1 when every port is taken.
int SlotForName(const std::string& name, bool isVirtual)
{
    for (size_t port = 0; port < Joysticks.size(); ++port)
        if (!Joysticks[port].connected && Joysticks[port].port.name == name && Joysticks[port].isVirtual == isVirtual)
            return static_cast<int>(port);
    if (static_cast<int>(Joysticks.size()) >= MaxJoysticks) return -1;
    Joysticks.emplace_back();
    return static_cast<int>(Joysticks.size()) - 1;
}

uint32_t ButtonMask(int count)
{
    count = std::clamp(count, 0, 32);
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}

// The standard mapping's pad buttons 12..15 (up, down, left, right) as a hat.
double HatOfPad(uint32_t down)
{
    const bool up = down & (1u << 12), dn = down & (1u << 13), left = down & (1u << 14), right = down & (1u << 15);
    if (up && right) return 0.125;
    if (dn && right) return 0.375;
    if (dn && left) return 0.625;
    if (up && left) return 0.875;
    if (up) return 0;
    if (right) return 0.25;
    if (dn) return 0.5;
    if (left) return 0.75;
    return -1;
}

void ReadPad(JoystickSlot& slot, const EmscriptenGamepadEvent& pad)
{
    slot.axisCount = std::min(pad.numAxes, JoystickAxes);
    for (int a = 0; a < JoystickAxes; ++a)
        At(slot.axes, a) = a < slot.axisCount ? std::clamp(pad.axis[a], -1.0, 1.0) : 0.0;
    slot.down = 0;
    for (int b = 0; b < std::min(pad.numButtons, 32); ++b)
        if (pad.digitalButton[b]) slot.down |= 1u << b;
    slot.hasHat = std::strcmp(pad.mapping, "standard") == 0;
    slot.hat = slot.hasHat ? HatOfPad(slot.down) : -1;
}

void PollPads()
{
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    std::vector<bool> seen(Joysticks.size() + static_cast<size_t>(std::max(count, 0)), false);
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad{};
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) continue;
        int port = -1;
        for (size_t p = 0; p < Joysticks.size(); ++p)
            if (Joysticks[p].connected && !Joysticks[p].isVirtual && Joysticks[p].pad == pad.index) port = int(p);
        if (port < 0) port = SlotForName(pad.id, false);
        if (port < 0) continue;
        JoystickSlot& slot = At(Joysticks, port);
        if (!slot.connected) slot.port = {pad.id, ButtonMask(pad.numButtons)};
        slot.connected = true;
        slot.pad = pad.index;
        ReadPad(slot, pad);
        if (static_cast<size_t>(port) < seen.size()) At(seen, port) = true;
    }
    for (size_t p = 0; p < Joysticks.size(); ++p)
        if (!Joysticks[p].isVirtual && Joysticks[p].connected && !seen[p]) {
            Joysticks[p].connected = false;
            Joysticks[p].pad = -1;
            Joysticks[p].down = 0;
        }
}

const JoystickSlot* SlotAt(int port)
{
    RefreshInput();
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    return &At(Joysticks, port);
}

const JoystickSlot* ConnectedAt(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot && slot->connected ? slot : nullptr;
}

JoystickSlot* VirtualAt(int port)
{
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    JoystickSlot& slot = At(Joysticks, port);
    return slot.isVirtual && slot.connected ? &slot : nullptr;
}

} // namespace

void ForgetPads()
{
    Joysticks.clear();
    PollPads();
}

void PollPadsIfDue()
{
    const int32_t now = TickMillis();
    if (now - LastPadPoll >= PadPollMillis || now < LastPadPoll) {
        LastPadPoll = now;
        PollPads();
    }
}

int JoystickPortCount() { return static_cast<int>(Joysticks.size()); }

const JoystickPort* JoystickPortAt(int port)
{
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    return &At(Joysticks, port).port;
}

bool JoystickConnected(int port) { return ConnectedAt(port) != nullptr; }

bool JoystickButtonDown(int button, int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    if (!slot || button < 0 || button >= 32 || !(slot->port.buttons & (1u << button))) return false;
    return (slot->down & (1u << button)) != 0;
}

double JoystickAxis(int axis, int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    if (!slot || axis < 0 || axis >= slot->axisCount) return 0;
    return At(slot->axes, axis);
}

double JoystickHat(int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    return slot && slot->hasHat ? slot->hat : -1;
}

// ---------------------------------------------------------------------------
// Virtual joysticks

int AttachVirtualJoystick(const std::string& name, int axes, int buttons, int hats)
{
    const int port = SlotForName(name, true);
    if (port < 0) return -1;
    JoystickSlot& slot = At(Joysticks, port);
    slot = JoystickSlot{};
    slot.port.name = name;
    slot.isVirtual = true;
    slot.connected = true;
    slot.axisCount = std::clamp(axes, 0, JoystickAxes);
    slot.port.buttons = ButtonMask(buttons);
    slot.hasHat = hats > 0;
    return port;
}

void DetachVirtualJoystick(int port)
{
    if (JoystickSlot* slot = VirtualAt(port)) slot->connected = false, slot->down = 0;
}

void InjectJoystickAxis(int port, int axis, double value)
{
    JoystickSlot* slot = VirtualAt(port);
    if (slot && axis >= 0 && axis < slot->axisCount) At(slot->axes, axis) = std::clamp(value, -1.0, 1.0);
}

void InjectJoystickButton(int port, int button, bool down)
{
    JoystickSlot* slot = VirtualAt(port);
    if (!slot || button < 0 || button >= 32) return;
    if (down) slot->down |= 1u << button;
    else slot->down &= ~(1u << button);
}

void InjectJoystickHat(int port, double fraction)
{
    JoystickSlot* slot = VirtualAt(port);
    if (slot && slot->hasHat) slot->hat = fraction < 0 ? -1 : std::fmod(std::round(fraction * 8), 8) / 8;
}
