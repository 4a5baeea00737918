// joysticks_sdl.cpp - the desktop's joysticks: their ports, the queries that
// read a device (input_state.cpp answers count, name and buttons from the
// ports) and the virtual joysticks tests attach.
//
// A joystick keeps its port for the run (see JoystickSlot). input.cpp opens
// and closes devices as SDL reports them; the queries refresh input first,
// so a device that came or went is seen at once. Ports, axes, buttons and
// hats out of range read as released or absent; a device SDL cannot open is
// left without a port.
#include "internal.h"
#include "input_state.h"
#include "slots.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr int MaxJoysticks = 8;

// A joystick keeps its port for the run: one pulled out leaves its slot
// reserved (reading as released) and takes it again when it comes back,
// recognised by its GUID; a new one takes the next unused slot.
struct JoystickSlot {
    SDL_Joystick* device = nullptr; // null while unplugged
    SDL_JoystickGUID guid{};
    JoystickPort port;
};
std::vector<JoystickSlot> Joysticks; // never more than MaxJoysticks

bool SameGuid(const SDL_JoystickGUID& a, const SDL_JoystickGUID& b)
{
    return std::equal(std::begin(a.data), std::end(a.data), std::begin(b.data));
}

int SlotOfInstance(SDL_JoystickID id)
{
    for (size_t port = 0; port < Joysticks.size(); ++port)
        if (Joysticks[port].device && SDL_JoystickInstanceID(Joysticks[port].device) == id)
            return static_cast<int>(port);
    return -1;
}

// The slot a device plugged in now belongs to: its own old one, else the next
// unused one (Joysticks.size(), not made yet), or -1 when all are taken.
int SlotForGuid(const SDL_JoystickGUID& guid)
{
    for (size_t port = 0; port < Joysticks.size(); ++port)
        if (!Joysticks[port].device && SameGuid(Joysticks[port].guid, guid)) return static_cast<int>(port);
    if (static_cast<int>(Joysticks.size()) >= MaxJoysticks) return -1;
    return static_cast<int>(Joysticks.size());
}

const JoystickSlot* SlotAt(int port)
{
    RefreshInput();
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    return &At(Joysticks, port);
}

// The open device on that port, or null when there is none or it is unplugged.
SDL_Joystick* JoystickAt(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot ? slot->device : nullptr;
}

} // namespace

void OpenJoystick(int deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks()) return;
    if (SlotOfInstance(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return; // already ours
    const int port = SlotForGuid(SDL_JoystickGetDeviceGUID(deviceIndex));
    if (port < 0) return;
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (!j) return;
    if (port == static_cast<int>(Joysticks.size())) Joysticks.emplace_back();
    JoystickSlot& slot = At(Joysticks, port);
    slot.device = j;
    slot.guid = SDL_JoystickGetGUID(j);
    const char* name = SDL_JoystickName(j);
    slot.port.name = name ? name : "";
    const int n = std::clamp(SDL_JoystickNumButtons(j), 0, 32);
    slot.port.buttons = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

void OnJoystickRemoved(int instanceId)
{
    const int port = SlotOfInstance(instanceId);
    if (port < 0) return;
    JoystickSlot& slot = At(Joysticks, port);
    SDL_JoystickClose(slot.device);
    slot.device = nullptr;
}

void CloseAllJoysticks()
{
    for (JoystickSlot& slot : Joysticks)
        if (slot.device) SDL_JoystickClose(slot.device);
    Joysticks.clear();
}

int JoystickPortCount() { return static_cast<int>(Joysticks.size()); }

const JoystickPort* JoystickPortAt(int port)
{
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    return &At(Joysticks, port).port;
}

bool JoystickConnected(int port) { return JoystickAt(port) != nullptr; }

bool JoystickButtonDown(int button, int port)
{
    SDL_Joystick* j = JoystickAt(port);
    if (!j || button < 0 || button >= SDL_JoystickNumButtons(j)) return false;
    return SDL_JoystickGetButton(j, button) != 0;
}

double JoystickAxis(int axis, int port)
{
    SDL_Joystick* j = JoystickAt(port);
    if (!j || axis < 0 || axis >= SDL_JoystickNumAxes(j)) return 0;
    return std::clamp(SDL_JoystickGetAxis(j, axis) / 32767.0, -1.0, 1.0);
}

double JoystickHat(int port)
{
    SDL_Joystick* j = JoystickAt(port);
    if (!j || SDL_JoystickNumHats(j) < 1) return -1;
    switch (SDL_JoystickGetHat(j, 0)) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 0.125;
    case SDL_HAT_RIGHT: return 0.25;
    case SDL_HAT_RIGHTDOWN: return 0.375;
    case SDL_HAT_DOWN: return 0.5;
    case SDL_HAT_LEFTDOWN: return 0.625;
    case SDL_HAT_LEFT: return 0.75;
    case SDL_HAT_LEFTUP: return 0.875;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// Virtual joysticks

int AttachVirtualJoystick(const std::string& name, int axes, int buttons, int hats)
{
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(std::clamp(axes, 0, 6));
    desc.nbuttons = static_cast<Uint16>(std::clamp(buttons, 0, 32));
    desc.nhats = static_cast<Uint16>(std::clamp(hats, 0, 1));
    desc.name = name.c_str();
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return -1;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    OpenJoystick(index);
    PumpEvents();
    return SlotOfInstance(id);
}

void DetachVirtualJoystick(int port)
{
    SDL_Joystick* j = JoystickAt(port);
    if (!j) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    PumpEvents();
}

void InjectJoystickAxis(int port, int axis, double value)
{
    if (SDL_Joystick* j = JoystickAt(port)) {
        auto raw = static_cast<Sint16>(std::clamp(value, -1.0, 1.0) * 32767.0);
        SDL_JoystickSetVirtualAxis(j, axis, raw);
        SDL_JoystickUpdate();
    }
}

void InjectJoystickButton(int port, int button, bool down)
{
    if (SDL_Joystick* j = JoystickAt(port)) {
        SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_JoystickUpdate();
    }
}

void InjectJoystickHat(int port, double fraction)
{
    static constexpr std::array<Uint8, 8> Hats = {SDL_HAT_UP,   SDL_HAT_RIGHTUP,  SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                                  SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,  SDL_HAT_LEFTUP};
    if (SDL_Joystick* j = JoystickAt(port)) {
        Uint8 value = SDL_HAT_CENTERED;
        if (fraction >= 0) value = At(Hats, static_cast<int>(fraction * 8 + 0.5) % 8);
        SDL_JoystickSetVirtualHat(j, 0, value);
        SDL_JoystickUpdate();
    }
}
