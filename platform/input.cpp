// input.cpp - keyboard, typed characters, mouse, pointer, joysticks and the
// window's close button, all fed from SDL's event queue.
//
// Keys are kept by Windows virtual-key number (the program's own key names
// use that numbering), translated from SDL's physical scancodes as laid out on
// a UK keyboard. Injected input (tests, headless sessions) is pushed into the
// same SDL queue, so it takes exactly the path real input takes. Joysticks
// keep their ports while they come and go (see JoystickSlot). Unknown keys
// and out-of-range codes or ports are ignored; nothing here fails loudly.
#include "internal.h"
#include "input_state.h"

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
    std::string name;
    uint32_t buttons = 0;
};
std::vector<JoystickSlot> Joysticks; // never more than MaxJoysticks

struct KeyMapping {
    SDL_Scancode scancode;
    int code;
};

// Physical key -> virtual-key number. Punctuation follows the UK layout.
constexpr KeyMapping KeyTable[] = {
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_SELECT, 41},
    {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_1, 49},
    {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},
    {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_A, 65},
    {SDL_SCANCODE_B, 66},
    {SDL_SCANCODE_C, 67},
    {SDL_SCANCODE_D, 68},
    {SDL_SCANCODE_E, 69},
    {SDL_SCANCODE_F, 70},
    {SDL_SCANCODE_G, 71},
    {SDL_SCANCODE_H, 72},
    {SDL_SCANCODE_I, 73},
    {SDL_SCANCODE_J, 74},
    {SDL_SCANCODE_K, 75},
    {SDL_SCANCODE_L, 76},
    {SDL_SCANCODE_M, 77},
    {SDL_SCANCODE_N, 78},
    {SDL_SCANCODE_O, 79},
    {SDL_SCANCODE_P, 80},
    {SDL_SCANCODE_Q, 81},
    {SDL_SCANCODE_R, 82},
    {SDL_SCANCODE_S, 83},
    {SDL_SCANCODE_T, 84},
    {SDL_SCANCODE_U, 85},
    {SDL_SCANCODE_V, 86},
    {SDL_SCANCODE_W, 87},
    {SDL_SCANCODE_X, 88},
    {SDL_SCANCODE_Y, 89},
    {SDL_SCANCODE_Z, 90},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_MUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_APOSTROPHE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 222},
    {SDL_SCANCODE_NONUSHASH, 222},
    {SDL_SCANCODE_GRAVE, 223},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

int CodeOfScancode(SDL_Scancode scancode)
{
    for (const KeyMapping& m : KeyTable)
        if (m.scancode == scancode) return m.code;
    return 0;
}

SDL_Scancode ScancodeOfCode(int code)
{
    for (const KeyMapping& m : KeyTable)
        if (m.code == code) return m.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

void OnKey(const SDL_KeyboardEvent& e)
{
    bool down = e.type == SDL_KEYDOWN;
    int code = CodeOfScancode(e.keysym.scancode);
    if (code == 0) return;
    if (down && e.repeat) {
        // Held keys repeat characters for typing, not presses for the game.
        if (code == 8) PushTyped(8);
        return;
    }
    OnKeyChange(code, down);
}

void OnText(const char* utf8)
{
    // The program's text is 8-bit: code points 32..255 are kept, any above
    // stands as "?" so the player sees that something was typed.
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        int cp = 0, extra = 0;
        if (*p < 0x80) cp = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0) cp = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0) cp = *p & 0x0F, extra = 2;
        else cp = *p & 0x07, extra = 3;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
        if (cp >= 32 && cp <= 255) PushTyped(cp);
        else if (cp > 255) PushTyped('?');
    }
}

int MouseIndex(Uint8 sdlButton)
{
    if (sdlButton == SDL_BUTTON_LEFT) return 1;
    if (sdlButton == SDL_BUTTON_RIGHT) return 2;
    if (sdlButton == SDL_BUTTON_MIDDLE) return 3;
    return 0;
}

void OnMouseButton(const SDL_MouseButtonEvent& e)
{
    int b = MouseIndex(e.button);
    if (b == 0) return;
    SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
    SetPointer(e.x, e.y);
}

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

void OpenJoystick(int deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks()) return;
    if (SlotOfInstance(SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0) return; // already ours
    const int port = SlotForGuid(SDL_JoystickGetDeviceGUID(deviceIndex));
    if (port < 0) return;
    SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
    if (!j) return;
    if (port == static_cast<int>(Joysticks.size())) Joysticks.emplace_back();
    JoystickSlot& slot = Joysticks[static_cast<size_t>(port)];
    slot.device = j;
    slot.guid = SDL_JoystickGetGUID(j);
    const char* name = SDL_JoystickName(j);
    slot.name = name ? name : "";
    const int n = std::clamp(SDL_JoystickNumButtons(j), 0, 32);
    slot.buttons = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

void OnJoystickRemoved(SDL_JoystickID id)
{
    const int port = SlotOfInstance(id);
    if (port < 0) return;
    JoystickSlot& slot = Joysticks[static_cast<size_t>(port)];
    SDL_JoystickClose(slot.device);
    slot.device = nullptr;
}

void CloseAllJoysticks()
{
    for (JoystickSlot& slot : Joysticks)
        if (slot.device) SDL_JoystickClose(slot.device);
    Joysticks.clear();
}

void HandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: OnKey(e.key); break;
    case SDL_TEXTINPUT: OnText(e.text.text); break;
    case SDL_MOUSEMOTION: SetPointer(e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: OnMouseButton(e.button); break;
    case SDL_QUIT: RequestClose(); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) RequestClose();
        if (e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            UndoWindowResize();
        break;
    case SDL_JOYDEVICEADDED: OpenJoystick(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: OnJoystickRemoved(e.jdevice.which); break;
    case SDL_AUDIODEVICEREMOVED: OnAudioDeviceRemoved(e.adevice.which, e.adevice.iscapture != 0); break;
    default: break;
    }
}

const JoystickSlot* SlotAt(int port)
{
    RefreshInput();
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    return &Joysticks[static_cast<size_t>(port)];
}

// The open device on that port, or null when there is none or it is unplugged.
SDL_Joystick* JoystickAt(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot ? slot->device : nullptr;
}

void PushAndPump(SDL_Event& e)
{
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
    PumpEvents();
}

} // namespace

void InitInput()
{
    ResetInputState();
    ClearCloseRequest();
    CloseAllJoysticks();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenJoystick(i);
    SDL_StartTextInput();
}

void PumpEvents()
{
    LeaveIfAsked();
    RunDueScheduledInput();
    NotePumped();
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    WatchAudioOutput(false);
}

int JoystickCount()
{
    RefreshInput();
    return static_cast<int>(Joysticks.size());
}

std::string JoystickName(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot ? slot->name : "";
}

uint32_t JoystickButtons(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot ? slot->buttons : 0;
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
// Injected input

void InjectKey(int keyCode, bool down)
{
    if (keyCode >= 1 && keyCode <= 3) {
        InjectMouseButton(keyCode, down);
        return;
    }
    SDL_Scancode sc = ScancodeOfCode(keyCode);
    if (sc == SDL_SCANCODE_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    PushAndPump(e);
}

void InjectChar(int character)
{
    if (character < 1 || character > 0x10FFFF) return;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The code point as UTF-8, as a real text event carries it.
    auto* out = e.text.text;
    auto put = [&out](int byte) { *out++ = static_cast<char>(byte); };
    if (character < 0x80) {
        put(character);
    } else if (character < 0x800) {
        put(0xC0 | (character >> 6));
        put(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        put(0xE0 | (character >> 12));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    } else {
        put(0xF0 | (character >> 18));
        put(0x80 | ((character >> 12) & 0x3F));
        put(0x80 | ((character >> 6) & 0x3F));
        put(0x80 | (character & 0x3F));
    }
    PushAndPump(e);
}

void InjectMouseButton(int button, bool down)
{
    static constexpr std::array<Uint8, 4> SdlButton = {0, SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (button < 1 || button > 3) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SdlButton[static_cast<size_t>(button)];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(PointerWindowX());
    e.button.y = static_cast<Sint32>(PointerWindowY());
    PushAndPump(e);
}

void InjectPointer(int windowX, int windowY)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = windowX;
    e.motion.y = windowY;
    PushAndPump(e);
}

void InjectCloseRequest()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    PushAndPump(e);
}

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
        if (fraction >= 0) value = Hats[static_cast<size_t>(static_cast<int>(fraction * 8 + 0.5) % 8)];
        SDL_JoystickSetVirtualHat(j, 0, value);
        SDL_JoystickUpdate();
    }
}
