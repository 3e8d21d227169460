// Keys for the accessibility bridge: the string a screen reader gets with each key, the module's
// own table of key names, checked against the X library's, and the layer's modifiers and
// accelerators as the bridge writes them.
#include "accessibility/contract.h"
#include "accessibility/keys.h"

#include <gtest/gtest.h>

#include <string>

// After GoogleTest: X's headers define None.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using accessibility::KeyBinding;
using accessibility::KeyEventString;
using accessibility::KeyName;
using accessibility::ModifierMask;

TEST(AccessKeys, EveryNameIsTheXName)
{
    unsigned previous = 0;
    for (const accessibility::KeysymName& entry : accessibility::KeysymNames()) {
        SCOPED_TRACE(entry.name);
        EXPECT_GT(entry.keysym, previous); // ascending, for the look-up
        previous = entry.keysym;
        // GDK names the vendor keys of media keyboards without X's "XF86", and two of them
        // otherwise, where the short name is a core key's.
        std::string xName = entry.name;
        if (xName == "WindowClear")
            xName = "Clear";
        if (xName == "SelectButton")
            xName = "Select";
        if (entry.keysym >= 0x10080000)
            xName = "XF86" + xName;
        EXPECT_EQ(XStringToKeysym(xName.c_str()), entry.keysym);
        EXPECT_EQ(KeyName(entry.keysym), entry.name);
    }
}

TEST(AccessKeys, AKeyGivesWhatItTypesOrItsName)
{
    struct Row {
        unsigned keysym;
        std::string text, expected;
    };
    for (const Row& row : {
             Row { XK_a, "a", "a" },
             Row { XK_A, "A", "A" },
             Row { XK_a, "\x01", "a" }, // Ctrl+A types a control character
             Row { XK_a, "", "a" }, // a release types nothing
             Row { XK_adiaeresis, "\xC3\xA4", "\xC3\xA4" },
             Row { XK_adiaeresis, "", "\xC3\xA4" },
             Row { XK_e, "\xC3\xA9", "\xC3\xA9" }, // what an input method made of the key
             Row { 0x010020AC, "", "\xE2\x82\xAC" }, // a keysym that encodes U+20AC
             Row { XK_Escape, "\x1B", "Escape" },
             Row { XK_Return, "\r", "Return" },
             Row { XK_KP_Enter, "\r", "KP_Enter" },
             Row { XK_Tab, "\t", "Tab" },
             Row { XK_ISO_Left_Tab, "", "ISO_Left_Tab" }, // Shift+Tab
             Row { XK_BackSpace, "\b", "BackSpace" },
             Row { XK_Delete, "\x7F", "Delete" },
             Row { XK_space, " ", "space" },
             Row { XK_nobreakspace, "\xC2\xA0", "nobreakspace" },
             Row { XK_Shift_L, "", "Shift_L" },
             Row { XK_Insert, "", "Insert" }, // the screen reader's own modifier
             Row { XK_Page_Up, "", "Page_Up" }, // GDK's name of the two X gives it
             Row { XK_F1, "", "F1" },
             Row { XK_KP_1, "1", "1" },
             Row { XK_Num_Lock, "", "Num_Lock" },
             Row { 0x01000007, "", "U+0007" }, // an encoded control character
             Row { 0x12345, "", "0x12345" }, // a keysym nobody named
             Row { 0, "", "" },
         }) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(KeyEventString(row.keysym, row.text), row.expected);
    }
}

TEST(AccessKeys, TheLayersModifiersAndAcceleratorsAreWrittenAsTheBridgeTakesThem)
{
    using namespace accessibility;
    struct Row {
        unsigned modifiers, mask;
    };
    for (const Row& r : {
             Row { 0, 0 },
             Row { Shift, ShiftMask },
             Row { CapsLock, LockMask },
             Row { Ctrl, ControlMask },
             Row { Alt, Mod1Mask },
             Row { NumLock, Mod2Mask },
             Row { Mod3, Mod3Mask },
             Row { Super, Mod4Mask },
             Row { AltGr, Mod5Mask },
             Row { Shift | Ctrl | Alt, ShiftMask | ControlMask | Mod1Mask },
         }) {
        SCOPED_TRACE(r.modifiers);
        EXPECT_EQ(ModifierMask(r.modifiers), r.mask);
    }
    EXPECT_EQ(KeyBinding('O'), "<Alt>o");
    EXPECT_EQ(KeyBinding('7'), "<Alt>7");
    EXPECT_EQ(KeyBinding(0), "");
}
