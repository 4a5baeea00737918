// controls.cpp - bindings, joysticks and the binding button.
#include "controls.h"

#include "core/assets.h"
#include "core/draw.h"
#include "core/frame.h"
#include "core/globals.h"

#include "platform.h"
#include "slots.h"

// How many joystick entries have been taken so far, filling entries 1..JoysticksFound.
// TakeNewJoysticks only raises it, and SetupJoysticks sets it back to 0.
int JoysticksFound = 0;
// 0 makes every code of that joystick answer false in InputHeld and keeps it out of CaptureInput.
// TakeJoystick sets it to 1, and the panel's joystick lines toggle it.
std::array<int, MaxJoysticks + 1> JoystickActive{};
// 1 only when the hat read exactly -1 at the moment the joystick was taken (see TakeJoystick);
// otherwise hat inputs are neither held nor captured.
std::array<int, MaxJoysticks + 1> JoystickHatUsable{};
// Holds the number JoystickButtons returned when the joystick was taken. CaptureJoystick uses it
// as an exclusive bound on button numbers.
std::array<unsigned, MaxJoysticks + 1> JoystickButtonMask{};
std::array<std::string, MaxJoysticks + 1> JoystickLabel;
// Each joystick's axis readings at the moment it was taken, indexed by the platform's axis number.
// Held tests measure movement from these values, not from 0.
std::array<std::array<double, 6>, MaxJoysticks + 1> JoystickRest{};

namespace {

// An axis counts as held only past 0.3 from its rest reading. For example, with rest 0.05 the plus
// side is held above 0.35 and the minus side below -0.25.
constexpr double AxisMargin = 0.3;
// Joystick codes are 250 + 50 * j + m, so joystick 1 spans 300..349 and joystick 4 spans 450..499.
constexpr int FirstJoystickCode = 300, LastJoystickCode = 499;
// Capture takes buttons 0..18 only, which are m = 30..48, the same range JoystickInputHeld answers
// for.
constexpr int LastCapturedButton = 18;

// Joystick input m of an axis pair: the platform's axis and which side.
struct AxisInput {
    int axis;
    const char* minus;
    const char* plus;
};
// Pairs m = 0/1, 2/3, ... 10/11 in code order: Y, X, Z, U, V, R.
constexpr std::array<AxisInput, 6> AxisInputs = {{{JoyAxisY, "Y-", "Y+"},
                                                  {JoyAxisX, "X-", "X+"},
                                                  {JoyAxisZ, "Z-", "Z+"},
                                                  {JoyAxisU, "U-", "U+"},
                                                  {JoyAxisV, "V-", "V+"},
                                                  {JoyAxisR, "R-", "R+"}}};

// j is 1-based here and 0-based on the platform, hence j - 1. When above is true it tests the plus
// side.
bool AxisBeyondRest(int j, int axis, bool above)
{
    double value = JoystickAxis(axis, j - 1);
    double rest = At(At(JoystickRest, j), axis);
    return above ? value > rest + AxisMargin : value < rest - AxisMargin;
}

// m 20, 25, 28 and 23 are up, right, down and left. The bands overlap, so a reading of 0.35 holds
// both right and down. Up wraps around 1.0: 0.85 and 0.1 both hold it. A reading below 0 holds
// nothing.
bool HatHeld(int j, int m)
{
    if (At(JoystickHatUsable, j) != 1) return false;
    double hat = JoystickHat(j - 1);
    switch (m) {
    case 20: return hat > 0.8 || (hat >= 0 && hat < 0.2);
    case 25: return hat > 0.1 && hat < 0.4;
    case 28: return hat > 0.3 && hat < 0.7;
    case 23: return hat > 0.6 && hat < 0.9;
    default: return false;
    }
}

// An unplugged pad reads as released whatever its rest position was.
bool JoystickInputHeld(int j, int m)
{
    if (!JoystickConnected(j - 1)) return false;
    // Axis inputs pair up as m / 2, with the odd m the plus side. For example, m = 3 reads
    // AxisInputs[1], the X axis, above its rest.
    if (m < 12) return AxisBeyondRest(j, At(AxisInputs, m / 2).axis, m % 2 == 1);
    // Of 20..29 only 20, 23, 25 and 28 can answer true; HatHeld rejects the rest.
    if (m >= 20 && m < 30) return HatHeld(j, m);
    if (m >= 30 && m <= 48) return JoystickButtonDown(m - 30, j - 1);
    return false;
}

// The generic Shift, Control and Alt codes are held along with either side;
// a binding names the side that was really pressed.
bool SidedKeyHeld(int code)
{
    // Each generic code maps to a left/right pair starting at FirstSided. Code 17 tests
    // KeyLeftShift + 2 and KeyLeftShift + 3.
    constexpr int FirstGeneric = 16, LastGeneric = 18, FirstSided = KeyLeftShift;
    if (code < FirstGeneric || code > LastGeneric) return false;
    int left = FirstSided + 2 * (code - FirstGeneric);
    return KeyIsDown(left) || KeyIsDown(left + 1);
}

// Returns the first held input in order: axes, then hat, then buttons. Returns 0 when the joystick
// is unplugged or nothing is held. For j = 2 the base is 350.
int CaptureJoystick(int j)
{
    if (!JoystickConnected(j - 1)) return 0;
    int base = 250 + 50 * j;
    for (int m = 0; m < 12; ++m)
        if (JoystickInputHeld(j, m)) return base + m;
    if (At(JoystickHatUsable, j) == 1) {
        double hat = JoystickHat(j - 1);
        // Capture needs the hat exactly on one of the four readings, while HatHeld later accepts a
        // band around each.
        if (hat == 0) return base + 20;
        if (hat == 0.25) return base + 25;
        if (hat == 0.5) return base + 28;
        if (hat == 0.75) return base + 23;
    }
    // Stops at button 18 or at the joystick's button count, whichever comes first. With 12
    // buttons, only 0..11 are tried.
    for (unsigned b = 0; b <= LastCapturedButton && b < At(JoystickButtonMask, j); ++b)
        if (JoystickButtonDown(static_cast<int>(b), j - 1)) return base + 30 + static_cast<int>(b);
    return 0;
}

// Names for codes InputName does not build itself. nullptr makes InputName show "#" and the
// number.
const char* KeyName(int code)
{
    switch (code) {
    case 1: return "Left Mousebutton";
    case 2: return "Right Mousebutton";
    case 3: return "Middle Mousebutton";
    case 8: return "Backspace";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Return";
    case 19: return "Pause";
    case 20: return "CapsLock";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Execute";
    case 44: return "Screen";
    case 45: return "Insert";
    case 46: return "Delete";
    case 91: return "Sys Left";
    case 92: return "Sys Right";
    case 106: return "*";
    case 107: return "+";
    case 109: return "-";
    case 110: return ".";
    case 111: return "/";
    case 144: return "NumLock";
    case 145: return "ScrollLock";
    case 160: return "LShift";
    case 161: return "RShift";
    case 162: return "LControl";
    case 163: return "RControl";
    case 164: return "LAlt";
    case 165: return "RAlt";
    case 173: return "Mute";
    case 174: return "Volume Down";
    case 175: return "Volume Up";
    case 186: return ";";
    case 187: return "=";
    case 188: return ",";
    case 189: return "-";
    case 190: return ".";
    case 191: return "/";
    case 192: return "'";
    case 219: return "[";
    case 220: return "\\";
    case 221: return "]";
    case 222: return "#";
    case 223: return "`";
    case 226: return "\\";
    default: return nullptr;
    }
}

// m is code % 50. Values that name no input, such as 12..19, give an empty name.
std::string JoystickInputName(int m)
{
    if (m < 12) return m % 2 == 0 ? At(AxisInputs, m / 2).minus : At(AxisInputs, m / 2).plus;
    if (m == 20) return "Up";
    if (m == 25) return "Right";
    if (m == 28) return "Down";
    if (m == 23) return "Left";
    if (m >= 30) return std::to_string(m - 30);
    return "";
}

} // namespace

namespace {

// Reads the platform's state once, at the moment of taking. A stick held off centre while being
// taken sets that position as its rest.
void TakeJoystick(int j)
{
    At(JoystickButtonMask, j) = JoystickButtons(j - 1);
    At(JoystickLabel, j) = JoystickName(j - 1);
    // Rest readings are taken only for axis numbers JoyAxisX through JoyAxisV. Any other entry
    // keeps the 0 that SetupJoysticks left.
    for (int axis = JoyAxisX; axis <= JoyAxisV; ++axis) At(At(JoystickRest, j), axis) = JoystickAxis(axis, j - 1);
    At(JoystickActive, j) = 1;
    At(JoystickHatUsable, j) = JoystickHat(j - 1) == -1 ? 1 : 0;
}

} // namespace

// Clears every table before taking what is plugged in now. Later calls to TakeNewJoysticks only
// add entries.
void SetupJoysticks()
{
    JoysticksFound = 0;
    JoystickActive.fill(0);
    JoystickHatUsable.fill(0);
    JoystickButtonMask.fill(0);
    JoystickLabel.fill("");
    for (auto& rest : JoystickRest) rest.fill(0);
    TakeNewJoysticks();
}

void TakeNewJoysticks()
{
    // The count is clamped to 0..4, and only entries above JoysticksFound are taken. With 2 found
    // and 3 present, only joystick 3 is taken. A falling count leaves JoysticksFound as it was.
    const int count = std::clamp(JoystickCount(), 0, MaxJoysticks);
    for (int j = JoysticksFound + 1; j <= count; ++j) TakeJoystick(j);
    JoysticksFound = std::max(JoysticksFound, count);
}

bool ControlHeld(int action, int player)
{
    // Players are 1-based. Player 2's action a is slot ActionsPerPlayer + a; anything outside the
    // table answers false.
    int slot = (player - 1) * ActionsPerPlayer + action;
    if (slot < 0 || slot >= BindingSlots) return false;
    return InputHeld(At(KeyBinding, slot));
}

bool InputHeld(int code)
{
    // Refreshed on every test, so a pad plugged in mid-game answers at once.
    TakeNewJoysticks();
    // Only codes 10..254 are tested on the keyboard. Code 0, for unbound, falls through and
    // answers false.
    if (code >= 10 && code <= 254 && KeyIsDown(code)) return true;
    if (code < FirstJoystickCode || code > LastJoystickCode) return false;
    // Decodes the code into joystick and input. Code 367 gives j = 7 - 5 = 2 and m = 17.
    int j = code / 50 - 5, m = code % 50;
    if (At(JoystickActive, j) == 0) return false;
    return JoystickInputHeld(j, m);
}

int CaptureInput()
{
    TakeNewJoysticks();
    // While F11 or F12 is down, nothing is captured.
    if (KeyIsDown(KeyF11) || KeyIsDown(KeyF12)) return 0;
    // The lowest held code wins. The generic modifier codes are skipped so the sided code that
    // really went down is returned instead.
    for (int code = 1; code <= 255; ++code)
        if (KeyIsDown(code) && !SidedKeyHeld(code)) return code;
    // Joysticks are scanned only after the keyboard, and only active ones.
    for (int j = 1; j <= JoysticksFound; ++j)
        if (At(JoystickActive, j) == 1)
            if (int code = CaptureJoystick(j)) return code;
    return 0;
}

std::string InputName(int code)
{
    // Digits and letters show as their own character, numpad 96..105 as 0..9, and 112..123 as
    // F1..F12. For example, 113 gives "F2".
    if (code >= 48 && code <= 57) return std::string(1, static_cast<char>(code));
    if (code >= 65 && code <= 90) return std::string(1, static_cast<char>(code));
    if (code >= 96 && code <= 105) return std::string(1, static_cast<char>('0' + code - 96));
    if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
    // Named by m alone, so a hand-edited code past joystick 4 still reads well.
    if (code >= FirstJoystickCode) return JoystickInputName(code % 50);
    const char* name = KeyName(code);
    // Unbound or unlisted codes show as their number, so the player sees something.
    return name ? name : code == 0 ? "?!" : "#" + std::to_string(code);
}

namespace {

// Below this the panel's small font stops being legible; longer names are cut.
constexpr double SmallestLabelScale = 0.6;
constexpr const char* CutMarker = "..";

} // namespace

FittedLabel FitBindingLabel(const std::string& name)
{
    const int height = FontLineHeight();
    // Small windows load enlarged fonts; their lines are brought back to the
    // panel's line pitch first.
    double scale = height > BindingLabelHeight ? static_cast<double>(BindingLabelHeight) / height : 1.0;
    auto fits = [&](const std::string& text, double s) { return StringWidth(text) * s <= BindingLabelWidth; };
    // A name of width 0 returns here, so the division below never meets 0.
    if (fits(name, scale)) return {name, scale};
    const int width = StringWidth(name);
    // The name is shrunk to exactly fill the width if that keeps at least 60% of the base scale.
    // At base scale 1, a 60-wide name is drawn whole at about 0.77. A 100-wide name would need
    // 0.46, so it is cut instead.
    const double shrunk = static_cast<double>(BindingLabelWidth) / width;
    if (shrunk >= SmallestLabelScale * scale) return {name, shrunk};
    scale *= SmallestLabelScale;
    std::string cut = name;
    while (!cut.empty() && !fits(cut + CutMarker, scale)) cut.pop_back();
    return {cut + CutMarker, scale};
}

void DrawBindingLabel(int cx, int cy, const std::string& name)
{
    // Centred by hand: the aligned drawing measures the text unscaled.
    const FittedLabel label = FitBindingLabel(name);
    SetScaleXY(label.scale);
    const int x = cx - static_cast<int>(StringWidth(label.text) * label.scale / 2);
    const int y = cy - static_cast<int>(FontLineHeight() * label.scale / 2);
    DrawTextAligned(x, y, label.text, 0, 0);
    SetScaleXY(1);
}

void BindingButton(int slot, int x, int y)
{
    if (slot < 0 || slot >= BindingSlots) return;
    int& binding = At(KeyBinding, slot);
    // The icon and label position follow the binding from before this frame's capture, while the
    // label text shows the new binding.
    int old = binding;
    double lit = 0;
    // Capture only runs while the pointer is over the 48-square button and the panel has fully
    // slid in.
    if (PointerInRect(x, y, 48, 48) && PanelOffset >= 0) {
        lit = 1;
        int code = CaptureInput();
        // Codes above KeyBackspace replace the binding and KeyBackspace clears it. Lower codes,
        // including 0 for nothing held, leave it unchanged.
        if (code > KeyBackspace) binding = code;
        if (code == KeyBackspace) binding = 0;
    }
    // The button also glows while its bound input is held, so a press can be tested on the panel.
    if (InputHeld(binding)) lit = 1;
    auto icon = [&](int frame) {
        SetScaleXY(3);
        DrawGlowing(Icons, x, y, frame, IconsGlow, 1.1, lit);
        SetScaleXY(1);
    };
    // Keyboard codes 9..254 use icon 3 centred. Codes 1..8, 255 and 256..299 draw nothing.
    if (old == 0) {
        icon(3);
        DrawBindingLabel(x + 24, y + 24, "?!");
    } else if (old > 8 && old < 255) {
        icon(3);
        DrawBindingLabel(x + 24, y + 24, InputName(binding));
    } else if (old >= 300) {
        // Axis and hat labels are centred on the button's corner (x, y) and button labels on its
        // middle. m 12..19 draws nothing.
        int m = old % 50;
        if (m < 12) icon(9), DrawBindingLabel(x, y, InputName(binding));
        else if (m >= 20 && m < 30) icon(8), DrawBindingLabel(x, y, InputName(binding));
        else if (m >= 30) icon(10), DrawBindingLabel(x + 24, y + 24, InputName(binding));
    }
}
