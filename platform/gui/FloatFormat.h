#pragma once
// Number formatting with masks such as "##0", "##0.0" or "0.00;-0.00":
// "0" is a forced digit, "#" an optional digit, "." the decimal point, ","
// groups thousands, ";" separates the positive section from the negative one
// (which shows the absolute value), text in quotes and any other character is
// copied. Digits are rounded half away from zero on the exact decimal value.

#include <string>
#include <string_view>

namespace platform {

std::string FormatFloat(std::string_view mask, double value);

}  // namespace platform
