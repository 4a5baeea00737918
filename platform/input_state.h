// input_state.h - the input tables both input back ends fill (input.cpp from
// SDL's events, web/input_web.cpp from the browser's) and the contract's
// queries that read them, in input_state.cpp: KeyWasHit, KeyIsDown,
// NextTypedChar, FlushInput, MouseWasHit, MouseIsDown, PointerX, PointerY,
// CloseRequested, OnWindowOpened and ResetInputState, and JoystickCount,
// JoystickName and JoystickButtons over the back end's joystick ports. Only
// platform/ files include it. Codes, buttons and ports out of range are
// ignored.
#pragma once

#include <cstdint>
#include <string>

void PushTyped(int c);            // one typed character; the queue drops beyond its size
void SetKey(int code, bool down); // a press is counted once per release
// A key of the keyboard: its own code, the generic Shift/Control/Alt code
// while either side is held, and the control characters it types.
void OnKeyChange(int code, bool down);
void SetMouseButton(int button, bool down); // 1..3, also held as key codes 1..3
void SetPointer(double windowX, double windowY);
double PointerWindowX();
double PointerWindowY();
void RequestClose();
void ClearCloseRequest();
void NotePumped();   // the back end's PumpEvents has run
void RefreshInput(); // PumpEvents, unless it ran at this tick already

// What a joystick port tells without reading the device; the back end
// (joysticks_sdl.cpp or web/joysticks_web.cpp) keeps one in each port's slot.
struct JoystickPort {
    std::string name;
    uint32_t buttons = 0; // one bit per button the device has
};
int JoystickPortCount();                      // ports given out so far, plugged in or not
const JoystickPort* JoystickPortAt(int port); // null outside 0..JoystickPortCount() - 1
