// Conversions between whole numbers and their text.
#pragma once

#include <string>
#include <string_view>

// Reads a decimal or "$"/"x"/"0x" hexadecimal integer after optional leading spaces;
// throws EConvertError when the text is no such number.
int StrToInt(std::string_view text);

// Writes value in decimal: an optional "-" and digits without leading zeros.
std::string IntToStr(int value);
