// input_web.cpp - keyboard, typed characters, mouse, pointer and gamepads in
// a browser, with the same key numbers and tables as the desktop (input.cpp).
//
// The browser delivers its events while the program yields (every sleep):
// each goes straight into the tables, and the queries read them as the
// desktop's do. Keys come by physical position (KeyboardEvent.code) and get
// the Windows virtual-key numbers the desktop gives the same keys on a UK
// layout, sided modifiers included; typed characters come from the key's
// text. Pads come from the Gamepad API, polled at most every 2 ms, and keep
// their ports while unplugged as on the desktop. Injected input takes the
// same handlers as real input. Unknown keys, buttons and ports are ignored.
#include "../internal.h"
#include "../input_state.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int MaxJoysticks = 8;
constexpr int JoystickAxes = 6;
constexpr int32_t PadPollMillis = 2;

int32_t LastPadPoll = -1000;
bool Listening = false;

// A pad keeps its port for the run, recognised again by its id text; a
// virtual one (tests) is fed by the Inject calls instead of the browser.
struct JoystickSlot {
    std::string name;
    int pad = -1; // the browser's gamepad index, -1 while unplugged
    bool isVirtual = false;
    bool connected = false;
    uint32_t buttons = 0;
    uint32_t down = 0;
    std::array<double, JoystickAxes> axes{};
    int axisCount = 0;
    double hat = -1;
    bool hasHat = false;
};
std::vector<JoystickSlot> Joysticks;

struct KeyMapping {
    const char* code;
    int key;
};

// Physical key -> virtual-key number, as the desktop maps the same keys.
constexpr KeyMapping KeyTable[] = {
    {"Backspace", 8},
    {"Tab", 9},
    {"NumpadClear", 12},
    {"Enter", 13},
    {"NumpadEnter", 13},
    {"Pause", 19},
    {"CapsLock", 20},
    {"Escape", 27},
    {"Space", 32},
    {"PageUp", 33},
    {"PageDown", 34},
    {"End", 35},
    {"Home", 36},
    {"ArrowLeft", 37},
    {"ArrowUp", 38},
    {"ArrowRight", 39},
    {"ArrowDown", 40},
    {"Select", 41},
    {"Execute", 43},
    {"PrintScreen", 44},
    {"Insert", 45},
    {"Delete", 46},
    {"Digit0", 48},
    {"Digit1", 49},
    {"Digit2", 50},
    {"Digit3", 51},
    {"Digit4", 52},
    {"Digit5", 53},
    {"Digit6", 54},
    {"Digit7", 55},
    {"Digit8", 56},
    {"Digit9", 57},
    {"KeyA", 65},
    {"KeyB", 66},
    {"KeyC", 67},
    {"KeyD", 68},
    {"KeyE", 69},
    {"KeyF", 70},
    {"KeyG", 71},
    {"KeyH", 72},
    {"KeyI", 73},
    {"KeyJ", 74},
    {"KeyK", 75},
    {"KeyL", 76},
    {"KeyM", 77},
    {"KeyN", 78},
    {"KeyO", 79},
    {"KeyP", 80},
    {"KeyQ", 81},
    {"KeyR", 82},
    {"KeyS", 83},
    {"KeyT", 84},
    {"KeyU", 85},
    {"KeyV", 86},
    {"KeyW", 87},
    {"KeyX", 88},
    {"KeyY", 89},
    {"KeyZ", 90},
    {"MetaLeft", 91},
    {"MetaRight", 92},
    {"ContextMenu", 93},
    {"Numpad0", 96},
    {"Numpad1", 97},
    {"Numpad2", 98},
    {"Numpad3", 99},
    {"Numpad4", 100},
    {"Numpad5", 101},
    {"Numpad6", 102},
    {"Numpad7", 103},
    {"Numpad8", 104},
    {"Numpad9", 105},
    {"NumpadMultiply", 106},
    {"NumpadAdd", 107},
    {"NumpadSubtract", 109},
    {"NumpadDecimal", 110},
    {"NumpadDivide", 111},
    {"F1", 112},
    {"F2", 113},
    {"F3", 114},
    {"F4", 115},
    {"F5", 116},
    {"F6", 117},
    {"F7", 118},
    {"F8", 119},
    {"F9", 120},
    {"F10", 121},
    {"F11", 122},
    {"F12", 123},
    {"NumLock", 144},
    {"ScrollLock", 145},
    {"ShiftLeft", 160},
    {"ShiftRight", 161},
    {"ControlLeft", 162},
    {"ControlRight", 163},
    {"AltLeft", 164},
    {"AltRight", 165},
    {"AudioVolumeMute", 173},
    {"AudioVolumeDown", 174},
    {"AudioVolumeUp", 175},
    {"Semicolon", 186},
    {"Equal", 187},
    {"Comma", 188},
    {"Minus", 189},
    {"Period", 190},
    {"Slash", 191},
    {"Quote", 192},
    {"BracketLeft", 219},
    {"BracketRight", 221},
    {"Backslash", 222},
    {"Backquote", 223},
    {"IntlBackslash", 226},
};

int KeyOfCode(const char* code)
{
    for (const KeyMapping& m : KeyTable)
        if (std::strcmp(m.code, code) == 0) return m.key;
    return 0;
}

const char* CodeOfKey(int key)
{
    for (const KeyMapping& m : KeyTable)
        if (m.key == key) return m.code;
    return nullptr;
}

// The one character a key's text names (code points 32..255), else 0.
int TypedCharOf(const char* utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    int cp = 0, extra = 0;
    if (*p < 0x80) cp = *p, extra = 0;
    else if ((*p & 0xE0) == 0xC0) cp = *p & 0x1F, extra = 1;
    else return 0;
    ++p;
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
    if (extra > 0 || *p != 0) return 0; // a named key ("Enter") or more than one character
    return cp >= 32 && cp <= 255 ? cp : 0;
}

void OnKey(int code, bool down, bool repeat, int typed)
{
    if (code == 0) return;
    if (down && repeat) {
        // Held keys repeat characters for typing, not presses for the game.
        if (code == KeyBackspace) PushTyped(KeyBackspace);
        else if (typed) PushTyped(typed);
        return;
    }
    OnKeyChange(code, down);
    if (down && typed && code != KeyBackspace && code != KeyTab && code != KeyEnter && code != KeyEscape)
        PushTyped(typed);
}

// clang-format off
// Page position -> pixels of the canvas's drawing buffer.
EM_JS(double, PageToCanvasX, (double clientX), {
    var c = Module.canvas;
    if (!c) return 0;
    var r = c.getBoundingClientRect();
    return r.width > 0 ? (clientX - r.left) * c.width / r.width : 0;
});
EM_JS(double, PageToCanvasY, (double clientY), {
    var c = Module.canvas;
    if (!c) return 0;
    var r = c.getBoundingClientRect();
    return r.height > 0 ? (clientY - r.top) * c.height / r.height : 0;
});
// clang-format on

EM_BOOL KeyEvent(int type, const EmscriptenKeyboardEvent* e, void*)
{
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const int code = KeyOfCode(e->code);
    // With Control or the system key held, a character is a shortcut, not text.
    const int typed = (e->ctrlKey || e->metaKey) ? 0 : TypedCharOf(e->key);
    OnKey(code, down, e->repeat != 0, down ? typed : 0);
    // The page keeps the keys the game uses (Tab, arrows, Space, F-keys),
    // but the browser's own shortcuts and its reload key stay the browser's.
    if (code == 0 || e->metaKey || std::strcmp(e->code, "F5") == 0) return EM_FALSE;
    return !(e->ctrlKey && code >= 'A' && code <= 'Z');
}

EM_BOOL MouseEvent(int type, const EmscriptenMouseEvent* e, void*)
{
    SetPointer(PageToCanvasX(e->clientX), PageToCanvasY(e->clientY));
    static constexpr std::array<int, 3> Buttons = {1, 3, 2}; // the page's left, middle, right
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || e->button > 2) return EM_FALSE;
    SetMouseButton(Buttons[static_cast<size_t>(e->button)], type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    return EM_FALSE;
}

void Listen()
{
    if (Listening) return;
    Listening = true;
    const char* page = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(page, nullptr, EM_TRUE, KeyEvent);
    emscripten_set_keyup_callback(page, nullptr, EM_TRUE, KeyEvent);
    emscripten_set_mousedown_callback(page, nullptr, EM_TRUE, MouseEvent);
    emscripten_set_mouseup_callback(page, nullptr, EM_TRUE, MouseEvent);
    emscripten_set_mousemove_callback(page, nullptr, EM_TRUE, MouseEvent);
}

// ---------------------------------------------------------------------------
// Pads

// The slot a pad of this name plugged in now belongs to: its own old one,
// else the next unused one, or -1 when every port is taken.
int SlotForName(const std::string& name, bool isVirtual)
{
    for (size_t port = 0; port < Joysticks.size(); ++port)
        if (!Joysticks[port].connected && Joysticks[port].name == name && Joysticks[port].isVirtual == isVirtual)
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
        slot.axes[static_cast<size_t>(a)] = a < slot.axisCount ? std::clamp(pad.axis[a], -1.0, 1.0) : 0.0;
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
        JoystickSlot& slot = Joysticks[static_cast<size_t>(port)];
        if (!slot.connected) slot.name = pad.id, slot.buttons = ButtonMask(pad.numButtons);
        slot.connected = true;
        slot.pad = pad.index;
        ReadPad(slot, pad);
        if (static_cast<size_t>(port) < seen.size()) seen[static_cast<size_t>(port)] = true;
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
    return &Joysticks[static_cast<size_t>(port)];
}

const JoystickSlot* ConnectedAt(int port)
{
    const JoystickSlot* slot = SlotAt(port);
    return slot && slot->connected ? slot : nullptr;
}

JoystickSlot* VirtualAt(int port)
{
    if (port < 0 || port >= static_cast<int>(Joysticks.size())) return nullptr;
    JoystickSlot& slot = Joysticks[static_cast<size_t>(port)];
    return slot.isVirtual && slot.connected ? &slot : nullptr;
}

} // namespace

void InitInput()
{
    ResetInputState();
    ClearCloseRequest();
    Joysticks.clear();
    Listen();
    PollPads();
}

void PumpEvents()
{
    LeaveIfAsked();
    RunDueScheduledInput();
    NotePumped();
    const int32_t now = TickMillis();
    if (now - LastPadPoll >= PadPollMillis || now < LastPadPoll) {
        LastPadPoll = now;
        PollPads();
    }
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

bool JoystickConnected(int port) { return ConnectedAt(port) != nullptr; }

bool JoystickButtonDown(int button, int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    if (!slot || button < 0 || button >= 32 || !(slot->buttons & (1u << button))) return false;
    return (slot->down & (1u << button)) != 0;
}

double JoystickAxis(int axis, int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    if (!slot || axis < 0 || axis >= slot->axisCount) return 0;
    return slot->axes[static_cast<size_t>(axis)];
}

double JoystickHat(int port)
{
    const JoystickSlot* slot = ConnectedAt(port);
    return slot && slot->hasHat ? slot->hat : -1;
}

// ---------------------------------------------------------------------------
// Injected input

void InjectKey(int keyCode, bool down)
{
    if (keyCode >= 1 && keyCode <= 3) {
        InjectMouseButton(keyCode, down);
        return;
    }
    const char* code = CodeOfKey(keyCode);
    if (code) OnKey(KeyOfCode(code), down, false, 0);
    PumpEvents();
}

void InjectChar(int character)
{
    if (character < 1 || character > 255) return;
    if (character >= 32) PushTyped(character);
    PumpEvents();
}

void InjectMouseButton(int button, bool down)
{
    SetMouseButton(button, down);
    PumpEvents();
}

void InjectPointer(int windowX, int windowY)
{
    SetPointer(windowX, windowY);
    PumpEvents();
}

void InjectCloseRequest()
{
    RequestClose();
    PumpEvents();
}

int AttachVirtualJoystick(const std::string& name, int axes, int buttons, int hats)
{
    const int port = SlotForName(name, true);
    if (port < 0) return -1;
    JoystickSlot& slot = Joysticks[static_cast<size_t>(port)];
    slot = JoystickSlot{};
    slot.name = name;
    slot.isVirtual = true;
    slot.connected = true;
    slot.axisCount = std::clamp(axes, 0, JoystickAxes);
    slot.buttons = ButtonMask(buttons);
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
    if (slot && axis >= 0 && axis < slot->axisCount)
        slot->axes[static_cast<size_t>(axis)] = std::clamp(value, -1.0, 1.0);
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
