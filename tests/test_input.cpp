// Input through the real event path: injected events go into SDL's queue and
// come out as virtual-key numbers, typed characters, clicks, logical pointer
// positions and joystick readings.
#include "platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

class Input : public HeadlessTest {};

// KeyWasHit returns the presses since it was last asked and zeroes the count, so two press-release
// pairs read 2 even once the key is up; codes outside the table read 0 or up.
TEST_F(Input, KeyWasHitCountsPressesAndResets)
{
    EXPECT_EQ(KeyWasHit(KeyUp), 0);
    InjectKey(KeyUp, true);
    EXPECT_TRUE(KeyIsDown(KeyUp));
    EXPECT_EQ(KeyWasHit(KeyUp), 1);
    EXPECT_EQ(KeyWasHit(KeyUp), 0); // asked twice in one frame
    InjectKey(KeyUp, false);
    InjectKey(KeyUp, true);
    InjectKey(KeyUp, false);
    InjectKey(KeyUp, true);
    InjectKey(KeyUp, false);
    EXPECT_FALSE(KeyIsDown(KeyUp));
    EXPECT_EQ(KeyWasHit(KeyUp), 2);
    EXPECT_EQ(KeyWasHit(-1), 0);
    EXPECT_EQ(KeyWasHit(999), 0);
    EXPECT_FALSE(KeyIsDown(4096));
}

TEST_F(Input, KeysArriveAsVirtualKeyNumbers)
{
    // Each code the program names must survive the trip through SDL.
    for (int code : {8,   9,   13,  27,  32,  33,  37,  40,  46,  48,  57,  65,  90,  96,  105, 106,
                     111, 112, 123, 160, 161, 162, 163, 164, 165, 186, 191, 192, 219, 222, 223, 226}) {
        // Each code must go down, count exactly one press and come up again.
        InjectKey(code, true);
        EXPECT_TRUE(KeyIsDown(code)) << code;
        EXPECT_EQ(KeyWasHit(code), 1) << code;
        InjectKey(code, false);
        EXPECT_FALSE(KeyIsDown(code)) << code;
    }
    InjectKey(KeyLeftAlt, true); // either Alt holds the generic Alt code
    EXPECT_TRUE(KeyIsDown(18));
    InjectKey(KeyRightAlt, true);
    // With Right Alt still held, releasing Left Alt leaves 18 down; it goes up only when both
    // sides are released.
    InjectKey(KeyLeftAlt, false);
    EXPECT_TRUE(KeyIsDown(18));
    InjectKey(KeyRightAlt, false);
    EXPECT_FALSE(KeyIsDown(18));
}

TEST_F(Input, TypedCharactersQueueUpToTheLimit)
{
    InjectChar('A');
    InjectChar(0xE9); // Latin-1 e acute
    InjectKey(KeyBackspace, true);
    // Characters and the Backspace key come out in arrival order, Backspace as code 8, and 0 marks
    // an empty queue.
    EXPECT_EQ(NextTypedChar(), 'A');
    EXPECT_EQ(NextTypedChar(), 0xE9);
    EXPECT_EQ(NextTypedChar(), 8);
    EXPECT_EQ(NextTypedChar(), 0);
    for (int i = 0; i < 300; ++i) InjectChar('a' + i % 26);
    int count = 0;
    while (NextTypedChar() != 0) ++count;
    // Of the 300 characters typed, only 256 are returned.
    EXPECT_EQ(count, 256);
}

TEST_F(Input, FlushForgetsKeysAndCharactersButNotTheMouse)
{
    InjectKey(KeyZ, true);
    InjectChar('z');
    InjectMouseButton(1, true);
    // Key states, hit counts and the character queue are emptied, but the held mouse button and
    // its click stay.
    FlushInput();
    EXPECT_FALSE(KeyIsDown(KeyZ));
    EXPECT_EQ(KeyWasHit(KeyZ), 0);
    EXPECT_EQ(NextTypedChar(), 0);
    EXPECT_TRUE(MouseIsDown(1));
    EXPECT_EQ(MouseWasHit(1), 1);
}

TEST_F(Input, MouseButtonsAndClicks)
{
    for (int button : {1, 2, 3}) {
        InjectMouseButton(button, true);
        EXPECT_TRUE(MouseIsDown(button));
        EXPECT_TRUE(KeyIsDown(button)); // buttons are key codes 1..3 as well
        InjectMouseButton(button, false);
        InjectMouseButton(button, true);
        InjectMouseButton(button, false);
        EXPECT_FALSE(MouseIsDown(button));
        // As with keys, clicks are counted between readings and cleared by reading; buttons 0 and
        // 4 are outside 1..3.
        EXPECT_EQ(MouseWasHit(button), 2);
        EXPECT_EQ(MouseWasHit(button), 0);
    }
    EXPECT_FALSE(MouseIsDown(4));
    EXPECT_EQ(MouseWasHit(0), 0);
}

TEST_F(Input, PointerReadsInLogicalUnits)
{
    InjectPointer(400, 300);
    // Pixel (400, 300) reads as (640, 480), a factor of 1.6 on both axes; after the resolution
    // change (800, 600) reads as (1600, 900), 2 across and 1.5 down, so each axis scales on its
    // own.
    EXPECT_DOUBLE_EQ(PointerX(), 640);
    EXPECT_DOUBLE_EQ(PointerY(), 480);
    SetVirtualResolution(1600, 900);
    InjectPointer(800, 600);
    EXPECT_DOUBLE_EQ(PointerX(), 1600);
    EXPECT_DOUBLE_EQ(PointerY(), 900);
}

TEST_F(Input, CloseRequestIsReportedOnce)
{
    EXPECT_FALSE(CloseRequested());
    InjectCloseRequest();
    // A close request reads true once and is cleared by being read.
    EXPECT_TRUE(CloseRequested());
    EXPECT_FALSE(CloseRequested());
}

TEST_F(Input, JoystickAxesHatAndButtons)
{
    int before = JoystickCount();
    int port = AttachVirtualJoystick("Test Pad", 6, 12, 1);
    ASSERT_GE(port, 0);
    EXPECT_EQ(JoystickCount(), before + 1);
    EXPECT_EQ(JoystickName(port), "Test Pad");
    // 0xFFF has one bit for each of the 12 buttons given when the pad was attached.
    EXPECT_EQ(JoystickButtons(port), 0xFFFu);
    InjectJoystickAxis(port, JoyAxisX, -1);
    InjectJoystickAxis(port, JoyAxisV, 0.5);
    EXPECT_DOUBLE_EQ(JoystickAxis(JoyAxisX, port), -1);
    // -1 comes back exactly, 0.5 only within 1e-4; axis 7 reads 0.
    EXPECT_NEAR(JoystickAxis(JoyAxisV, port), 0.5, 1e-4);
    EXPECT_EQ(JoystickAxis(7, port), 0);
    // Before any hat is injected it reads -1; each injected position, 0.125 included, then reads
    // back unchanged.
    EXPECT_EQ(JoystickHat(port), -1);
    for (double hat : {0.0, 0.25, 0.5, 0.75, 0.125}) {
        InjectJoystickHat(port, hat);
        EXPECT_DOUBLE_EQ(JoystickHat(port), hat);
    }
    InjectJoystickButton(port, 11, true);
    EXPECT_TRUE(JoystickButtonDown(11, port));
    // Button 12 is past the pad's buttons 0..11 and port + 5 has no pad, so both read up; port -1
    // has an empty name.
    EXPECT_FALSE(JoystickButtonDown(12, port));
    EXPECT_FALSE(JoystickButtonDown(0, port + 5));
    EXPECT_EQ(JoystickName(-1), "");
}

} // namespace
