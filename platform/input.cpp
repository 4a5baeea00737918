// input.cpp - the desktop's event pump: keyboard, typed characters, mouse,
// pointer, the window's close button and joysticks coming and going, all fed
// from SDL's event queue into the input tables (input_state.cpp).
//
// Keys are kept by Windows virtual-key number (the program's own key names
// use that numbering), translated by the key table (keys_sdl.cpp). Injected
// input (tests, headless sessions) is pushed into the same SDL queue, so it
// takes exactly the path real input takes. Every input query pumps through
// here (RefreshInput), and so does Flip. Unknown keys and out-of-range codes
// are ignored; nothing here fails loudly.
#include "internal.h"
#include "input_state.h"
#include "slots.h"

#include <SDL.h>

namespace {

void OnKey(const SDL_KeyboardEvent& e)
{
    bool down = e.type == SDL_KEYDOWN;
    int code = KeyOfScancode(e.keysym.scancode);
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

// ---------------------------------------------------------------------------
// Injected input

void InjectKey(int keyCode, bool down)
{
    if (keyCode >= 1 && keyCode <= 3) {
        InjectMouseButton(keyCode, down);
        return;
    }
    auto sc = static_cast<SDL_Scancode>(ScancodeOfKey(keyCode));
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
    e.button.button = At(SdlButton, button);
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
