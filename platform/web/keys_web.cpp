// keys_web.cpp - the browser's key table: the page's physical key codes
// (KeyboardEvent.code) and the Windows virtual-key numbers the program names
// its keys by.
//
// Each key gets the number the desktop (keys_sdl.cpp) gives the same key on a
// UK layout, sided modifiers included. Called by input_web.cpp for real and
// injected keys; a code missing from the table has no number (0) and a number
// missing from it no code (null), and both are ignored there.
#include "web.h"

#include <cstring>

namespace {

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

} // namespace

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
