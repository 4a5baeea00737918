// input_state.cpp - the input tables and the queries that read them, shared
// by the desktop's and the browser's input (see input_state.h).
#include "internal.h"
#include "input_state.h"
#include "slots.h"

#include <deque>

namespace {

// Key codes run from 1 to 255, and code 0 is never stored.
constexpr int KeyCodes = 256;
// Characters typed once the queue holds this many are dropped.
constexpr size_t TypedQueueSize = 256;

std::array<bool, KeyCodes> KeyHeld{};
// Presses counted since KeyWasHit last read and cleared them.
std::array<int, KeyCodes> KeyHits{};
// Slot 0 is unused, as in MouseHits.
std::array<bool, 4> MouseDown{}; // index 1..3
std::array<int, 4> MouseHits{};
std::deque<int> TypedChars;
// The pointer is kept in window pixels and scaled to logical units only when read.
double PointerAtX = 0, PointerAtY = 0; // window pixels
// These are kept at 1 or more, so the conversion in PointerX and PointerY never divides by zero.
double LogicalW = 1, LogicalH = 1;
int WindowW = 1, WindowH = 1;
bool CloseFlag = false;
// Together with PumpNeeded, limits RefreshInput to at most one pump per millisecond tick.
int32_t LastPumpTick = -1;
bool PumpNeeded = true;

// The generic Shift/Control/Alt codes are held while either side is.
int GenericCode(int code)
{
    // Any other code answers 0, meaning it has no generic key.
    if (code == KeyLeftShift || code == KeyRightShift) return 16;
    if (code == KeyLeftControl || code == KeyRightControl) return 17;
    if (code == KeyLeftAlt || code == KeyRightAlt) return 18;
    return 0;
}

} // namespace

void PushTyped(int c)
{
    if (TypedChars.size() < TypedQueueSize) TypedChars.push_back(c);
}

void SetKey(int code, bool down)
{
    if (code <= 0 || code >= KeyCodes) return;
    // A press is counted only on the change from up to down, so repeated downs while the key is
    // held add nothing.
    if (down && !At(KeyHeld, code)) ++At(KeyHits, code);
    At(KeyHeld, code) = down;
}

void OnKeyChange(int code, bool down)
{
    SetKey(code, down);
    if (int generic = GenericCode(code)) {
        // Each side's partner is the code next to it: code+1 for an even code, code-1 for an odd
        // one.
        int other = code % 2 == 0 ? code + 1 : code - 1;
        // The generic key stays held while either side is down.
        SetKey(generic, down || At(KeyHeld, other));
    }
    // These control keys also enter the typed queue as their own codes.
    if (down && (code == KeyBackspace || code == KeyTab || code == KeyEnter || code == KeyEscape)) PushTyped(code);
}

void SetMouseButton(int button, bool down)
{
    if (button < 1 || button > 3) return;
    if (down && !At(MouseDown, button)) ++At(MouseHits, button);
    At(MouseDown, button) = down;
    SetKey(button, down); // mouse buttons also answer as key codes 1..3
}

void SetPointer(double windowX, double windowY)
{
    PointerAtX = windowX;
    PointerAtY = windowY;
}

double PointerWindowX() { return PointerAtX; }
double PointerWindowY() { return PointerAtY; }
void RequestClose() { CloseFlag = true; }
void ClearCloseRequest() { CloseFlag = false; }

void NotePumped()
{
    LastPumpTick = TickMillis();
    PumpNeeded = false;
}

void RefreshInput()
{
    // ResetInputState sets PumpNeeded, which forces the next query to pump even within the same
    // tick.
    if (!PumpNeeded && TickMillis() == LastPumpTick) return;
    PumpEvents();
}

void ResetInputState()
{
    KeyHeld.fill(false);
    KeyHits.fill(0);
    MouseDown.fill(false);
    MouseHits.fill(0);
    TypedChars.clear();
    PumpNeeded = true;
}

void OnWindowOpened(double logicalW, double logicalH, int pixelW, int pixelH)
{
    LogicalW = logicalW > 0 ? logicalW : 1;
    LogicalH = logicalH > 0 ? logicalH : 1;
    WindowW = pixelW > 0 ? pixelW : 1;
    WindowH = pixelH > 0 ? pixelH : 1;
}

int KeyWasHit(int keyCode)
{
    if (keyCode <= 0 || keyCode >= KeyCodes) return 0;
    RefreshInput();
    // Reading clears the count, so a second call answers 0 until the key is pressed again.
    int hits = At(KeyHits, keyCode);
    At(KeyHits, keyCode) = 0;
    return hits;
}

bool KeyIsDown(int keyCode)
{
    if (keyCode <= 0 || keyCode >= KeyCodes) return false;
    RefreshInput();
    return At(KeyHeld, keyCode);
}

int NextTypedChar()
{
    RefreshInput();
    if (TypedChars.empty()) return 0;
    int c = TypedChars.front();
    TypedChars.pop_front();
    return c;
}

void FlushInput()
{
    RefreshInput();
    // Mouse buttons answer as key codes 1..3 too; flushing keys leaves them.
    for (int k = 4; k < KeyCodes; ++k) {
        At(KeyHeld, k) = false;
        At(KeyHits, k) = 0;
    }
    TypedChars.clear();
}

int MouseWasHit(int button)
{
    if (button < 1 || button > 3) return 0;
    RefreshInput();
    int hits = At(MouseHits, button);
    At(MouseHits, button) = 0;
    return hits;
}

bool MouseIsDown(int button)
{
    if (button < 1 || button > 3) return false;
    RefreshInput();
    return At(MouseDown, button);
}

double PointerX()
{
    RefreshInput();
    // A pointer at x 960 in a 1920-pixel window with a logical width of 640 reads as 320.
    return PointerAtX * LogicalW / WindowW;
}

double PointerY()
{
    RefreshInput();
    return PointerAtY * LogicalH / WindowH;
}

bool CloseRequested()
{
    RefreshInput();
    // The request is consumed: only the first call after a close answers true.
    bool was = CloseFlag;
    CloseFlag = false;
    return was;
}

int JoystickCount()
{
    RefreshInput();
    return JoystickPortCount();
}

std::string JoystickName(int port)
{
    RefreshInput();
    const JoystickPort* p = JoystickPortAt(port);
    return p ? p->name : "";
}

uint32_t JoystickButtons(int port)
{
    RefreshInput();
    const JoystickPort* p = JoystickPortAt(port);
    return p ? p->buttons : 0;
}
