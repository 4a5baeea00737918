// controls.h - the players' controls: input codes, the joystick table,
// held tests, capturing a new binding, input names and the binding button.
//
// Screens never read keys for play directly; they ask ControlHeld(action,
// player), answered through `KeyBinding`. Input codes: 1..255 keys and mouse
// buttons (virtual-key numbers), 250 + 50 * joystick + m for joystick input m.
// Codes that cannot be held (bad slots, absent, unplugged or switched-off
// joysticks) simply answer false; nothing here fails.
#pragma once

#include <array>
#include <string>

constexpr int MaxJoysticks = 4;

extern int JoysticksFound;
// Entries 1..4; entry 0 is unused.
extern std::array<int, MaxJoysticks + 1> JoystickActive;
extern std::array<int, MaxJoysticks + 1> JoystickHatUsable;
extern std::array<unsigned, MaxJoysticks + 1> JoystickButtonMask;
extern std::array<std::string, MaxJoysticks + 1> JoystickLabel;
extern std::array<std::array<double, 6>, MaxJoysticks + 1> JoystickRest; // X Y Z R U V

void SetupJoysticks();
// Joysticks plugged in since: each takes the next entry (a pad pulled out
// keeps its entry and gets it back). Cheap; the held tests call it.
void TakeNewJoysticks();
bool ControlHeld(int action, int player);
bool InputHeld(int code);
int CaptureInput();
std::string InputName(int code);
void BindingButton(int slot, int x, int y);

// A binding's name as its button shows it: in the current font, shrunk to
// fit the button (at most BindingLabelWidth wide, BindingLabelHeight high)
// and, when even the smallest size is too wide, cut with a closing ".." so
// it never runs into the next button. Neighbouring buttons stand 50 apart.
constexpr int BindingLabelWidth = 46;
constexpr int BindingLabelHeight = 20;
struct FittedLabel {
    std::string text;
    double scale = 1;
};
FittedLabel FitBindingLabel(const std::string& name);
// Draws the fitted name centred on (cx, cy); the draw scale is 1 afterwards.
void DrawBindingLabel(int cx, int cy, const std::string& name);
