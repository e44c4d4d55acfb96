// The texts of the value inspector: what the bytes at the cursor read as,
// as integers, floats and times in both byte orders. No terminal here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One inspector row. A value of one byte has only the little-endian text;
// big is then empty.
struct inspect_row {
    std::string label;
    std::string little;
    std::string big;
};

// Longest value text a row can hold ("-2.2250738585072014e-308").
constexpr int INSPECT_VALUE_WIDTH = 24;

// The rows for bytes[0 .. avail): avail is how many bytes the file holds
// from the cursor on, clipped to 8; a value wider than avail reads "-".
// Rows come in a fixed order: binary, int8, uint8, int16 ... time64.
std::vector<inspect_row> inspect_rows(const uint8_t *bytes, int avail);

// Seconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ" (UTC) from 1970-01-01T00:00:00Z
// to 2100-12-31T23:59:59Z inclusive, "-" outside that span.
std::string inspect_time_text(int64_t seconds);
