// Searches: n (a byte), w (a string), / and ? (a byte pattern forward and
// backward), and r, which repeats the last of them.
#pragma once

#include <cstdint>

// The n command: asks for a byte value and searches for it.
void search_byte_command();
// The w command: asks for a string and searches for it.
void search_string_command();
// The / command: asks for a pattern and searches forward from the cursor.
void search_forward_command();
// The ? command: asks for a pattern and searches backward from the cursor.
void search_backward_command();
// The r command: repeats the last search that was started, in its direction.
void repeat_search();
// Moves the cursor to the next byte after it that equals value.
void search_byte(uint8_t value);
// Moves the cursor to the next match of pattern from the cursor on.
void search_string(const char *pattern);
