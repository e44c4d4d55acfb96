// Character classes of the C locale, which the program always runs in:
// bytes from 0x80 up belong to no class.
#pragma once

// Blank, tab, newline, vertical tab, form feed or carriage return.
constexpr bool c_isspace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
