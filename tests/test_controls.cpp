// Controls: held tests through the bindings, capturing a new binding, input
// names, joysticks through SDL's virtual joysticks, and the binding button.
#include "test_support.h"

#include "core/frame.h"
#include "core/globals.h"
#include "settings/controls.h"

#include <gtest/gtest.h>

namespace {

class Controls : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetBindingDefaults();
        SetupJoysticks();
    }
    // A pad on the next free port, taken into the joystick table.
    int AttachPad(const char* name)
    {
        int port = AttachVirtualJoystick(name, 6, 12, 1);
        SetupJoysticks();
        return port;
    }
};

TEST_F(Controls, KeysAreHeldThroughTheBindings)
{
    EXPECT_FALSE(ControlHeld(ActionButton1, 1));
    InjectKey(KeyZ, true);
    EXPECT_TRUE(ControlHeld(ActionButton1, 1));
    EXPECT_FALSE(ControlHeld(ActionButton1, 2)); // player 2 has no default binding
    KeyBinding[20 + ActionUp] = 9;               // Tab: capturable, never held
    InjectKey(KeyTab, true);
    EXPECT_FALSE(ControlHeld(ActionUp, 2));
    EXPECT_FALSE(InputHeld(1));      // codes below 10 never count
    EXPECT_FALSE(ControlHeld(0, 9)); // players beyond the table
}

TEST_F(Controls, CaptureTakesTheLowestHeldCodeAndNeverScreenshotOrOverlayKeys)
{
    EXPECT_EQ(CaptureInput(), 0);
    InjectKey(KeyZ, true);
    InjectKey(KeyX, true);
    EXPECT_EQ(CaptureInput(), 88);
    InjectKey(KeyF12, true);
    EXPECT_EQ(CaptureInput(), 0);
    InjectKey(KeyF12, false);
    InjectKey(KeyTab, true);
    EXPECT_EQ(CaptureInput(), 9);
}

TEST_F(Controls, NamesEveryKindOfInput)
{
    struct Case {
        int code;
        const char* name;
    };
    for (Case c : {Case{1, "Left Mousebutton"},
                   Case{13, "Return"},
                   Case{33, "Page Up"},
                   Case{48, "0"},
                   Case{57, "9"},
                   Case{65, "A"},
                   Case{90, "Z"},
                   Case{96, "0"},
                   Case{105, "9"},
                   Case{107, "+"},
                   Case{112, "F1"},
                   Case{123, "F12"},
                   Case{164, "LAlt"},
                   Case{175, "Volume Up"},
                   Case{192, "'"},
                   Case{222, "#"},
                   Case{223, "`"},
                   Case{226, "\\"},
                   Case{300, "Y-"},
                   Case{311, "R+"},
                   Case{384, "4"},
                   Case{373, "Left"},
                   Case{320, "Up"},
                   Case{475, "Right"},
                   Case{478, "Down"},
                   Case{330, "0"}})
        EXPECT_EQ(InputName(c.code), c.name) << c.code;
}

TEST_F(Controls, JoystickAxesHatAndButtonsCountAgainstTheirRest)
{
    int before = JoysticksFound;
    if (before >= MaxJoysticks) GTEST_SKIP() << "this process already has four pads";
    int port = AttachPad("Test Pad");
    ASSERT_GE(port, 0);
    int j = port + 1, base = 250 + 50 * j;
    EXPECT_EQ(JoysticksFound, before + 1);
    EXPECT_EQ(JoystickLabel[static_cast<size_t>(j)], "Test Pad");
    EXPECT_EQ(JoystickHatUsable[static_cast<size_t>(j)], 1);
    EXPECT_FALSE(InputHeld(base + 1));
    InjectJoystickAxis(port, JoyAxisY, 0.5);
    EXPECT_TRUE(InputHeld(base + 1)); // Y above rest + 0.3
    EXPECT_EQ(CaptureInput(), base + 1);
    InjectJoystickAxis(port, JoyAxisY, 0.2);
    EXPECT_FALSE(InputHeld(base + 1));
    InjectJoystickAxis(port, JoyAxisY, 0);
    InjectJoystickHat(port, 0.125); // a diagonal holds both neighbours...
    EXPECT_TRUE(InputHeld(base + 20));
    EXPECT_TRUE(InputHeld(base + 25));
    EXPECT_FALSE(InputHeld(base + 28));
    EXPECT_EQ(CaptureInput(), 0); // ...but is never captured
    InjectJoystickHat(port, 0.75);
    EXPECT_EQ(CaptureInput(), base + 23);
    InjectJoystickHat(port, -1);
    InjectJoystickButton(port, 4, true);
    EXPECT_TRUE(InputHeld(base + 34));
    EXPECT_EQ(CaptureInput(), base + 34);

    // Switched off on the settings panel: neither held nor captured.
    JoystickActive[static_cast<size_t>(j)] = 0;
    EXPECT_FALSE(InputHeld(base + 34));
    EXPECT_EQ(CaptureInput(), 0);
    InjectJoystickButton(port, 4, false);
}

TEST_F(Controls, RestPositionIsReadAtSetUp)
{
    if (JoysticksFound >= MaxJoysticks) GTEST_SKIP() << "this process already has four pads";
    int port = AttachVirtualJoystick("Drifting Pad", 6, 4, 0);
    ASSERT_GE(port, 0);
    InjectJoystickAxis(port, JoyAxisX, 0.5); // held off-centre while the table is taken
    SetupJoysticks();
    int base = 250 + 50 * (port + 1);
    EXPECT_FALSE(InputHeld(base + 3));
    InjectJoystickAxis(port, JoyAxisX, 0.9);
    EXPECT_TRUE(InputHeld(base + 3));
    InjectJoystickAxis(port, JoyAxisX, 0.1);
    EXPECT_TRUE(InputHeld(base + 2));   // below its rest of 0.5
    EXPECT_FALSE(InputHeld(base + 20)); // no hat: hat codes never count
}

TEST_F(Controls, OnlyFourJoysticksAreTaken)
{
    while (JoystickCount() < MaxJoysticks + 1) ASSERT_GE(AttachVirtualJoystick("Extra Pad", 2, 2, 0), 0);
    SetupJoysticks();
    EXPECT_EQ(JoysticksFound, MaxJoysticks);
}

TEST_F(Controls, BindingButtonCapturesWhileHoveredAndBackspaceClears)
{
    PanelOffset = PanelRestOffset;
    CursorX = 110;
    CursorY = 110;
    InjectKey('A', true); // A while the pointer rests on the button
    BindingButton(ActionButton1, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton1], 65);
    InjectKey('A', false);
    InjectKey(KeyBackspace, true);
    BindingButton(ActionButton1, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton1], 0);
    InjectKey(KeyBackspace, false);
    InjectMouseButton(1, true); // the pointer's own buttons are never taken
    BindingButton(ActionButton1, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton1], 0);
    InjectMouseButton(1, false);

    CursorX = 200; // not hovered: nothing captured
    InjectKey('B', true);
    BindingButton(ActionButton1, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton1], 0);
    PanelOffset = -10; // still sliding in: nothing captured either
    CursorX = 110;
    BindingButton(ActionButton1, 100, 100);
    EXPECT_EQ(KeyBinding[ActionButton1], 0);
    InjectKey('B', false);
    PanelOffset = PanelHiddenOffset;
}

} // namespace
