// input_web.cpp - keyboard, typed characters, mouse and pointer in a
// browser, with the same key numbers and tables as the desktop (input.cpp),
// and the pump that also polls the pads (joysticks_web.cpp).
//
// The browser delivers its events while the program yields (every sleep):
// each goes straight into the tables, and the queries read them as the
// desktop's do. Keys come by physical position and get their virtual-key
// numbers from keys_web.cpp; typed characters come from the key's text.
// Injected input takes the same handlers as real input. Unknown keys and
// buttons are ignored.
#include "../internal.h"
#include "../input_state.h"
#include "web.h"
#include "slots.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

namespace {

bool Listening = false;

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
    SetMouseButton(At(Buttons, e->button), type == EMSCRIPTEN_EVENT_MOUSEDOWN);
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

} // namespace

void InitInput()
{
    ResetInputState();
    ClearCloseRequest();
    Listen();
    ForgetPads();
}

void PumpEvents()
{
    LeaveIfAsked();
    RunDueScheduledInput();
    NotePumped();
    PollPadsIfDue();
    WatchAudioOutput(false);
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
