// Byte patterns for the / and ? searches: hexadecimal byte pairs, ?? for
// any one byte, and text in double quotes taken byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Longest pattern, in bytes.
constexpr size_t PATTERN_MAX = 256;

// A pattern of 1 to PATTERN_MAX bytes; fixed[i] is false where byte i may
// be anything (its value in bytes is then 0). At least one byte is fixed.
struct search_pattern {
    std::vector<uint8_t> bytes;
    std::vector<bool> fixed;
};

enum pattern_status { PATTERN_OK, PATTERN_EMPTY, PATTERN_INVALID };

// Reads text into *out. PATTERN_EMPTY for text of nothing but spaces,
// PATTERN_INVALID for anything that is not a pattern; *out is set only on
// PATTERN_OK.
pattern_status pattern_parse(std::string_view text, search_pattern *out);

// Start and length of the longest run of fixed bytes (the first of equal
// ones); the pattern must hold a fixed byte.
void pattern_longest_run(const search_pattern &p, size_t *start, size_t *length);
