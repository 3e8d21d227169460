// Keys as a screen reader expects them from a toolkit: the text a key types when that is a
// visible character, else the key's name ("Escape", "Return", "Shift_L"), with the modifiers as
// GDK's mask, as GTK hands them to the bridge; a button's shortcut as ATK writes it ("<Alt>o").
// The names are X keysym names, kept here so the module needs no X library.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace accessibility {

struct KeysymName {
    unsigned keysym;
    const char* name;
};

// Every keysym this module names, in ascending order: the keys that type no visible character.
std::span<const KeysymName> KeysymNames();

// The name of a key that types no visible character, as GDK gives it: from the table, else
// "U+XXXX" for a keysym that encodes a Unicode character, else the keysym's number ("0x1234");
// empty for no keysym at all.
std::string KeyName(unsigned keysym);

// The string a key event carries: `text` (what the key typed, valid UTF-8) when it starts with
// a visible character, else the visible character the keysym stands for, else its name. So
// Ctrl+A gives "a", not the control character the key types, and a release, which types
// nothing, gives what its press gave.
std::string KeyEventString(unsigned keysym, std::string_view text);

// The layer's modifier flags (contract.h) as the modifier mask GDK and the bridge carry.
unsigned ModifierMask(unsigned modifiers);

// The key binding of a control pressed with Alt and this letter ("<Alt>o"); empty for none.
std::string KeyBinding(char accelerator);

} // namespace accessibility
