// Byte entry, range fill and undo.
#pragma once

#include "core/editor.h"

#include <cstdint>

// In read-only mode shows "File is read-only" until the next key and
// returns true: the calling command must then change nothing.
bool edit_refused();
// Pushes one change on the undo stack; saved (old bytes of a range, empty
// for one byte) is owned by the entry from then on.
void push_undo(int64_t start, int64_t end, uint8_t old_byte, undo_copy saved);
// Character mode: stores the typed byte under the cursor, moves on.
void enter_character(int key);
// Hexadecimal mode: replaces the cursor's half of the byte with a typed
// hexadecimal digit; any other key does nothing.
void enter_hex_digit(int key);
// The l command: asks for a range and a value, then fills.
void fill_range();
// How fill_apply ended.
enum fill_outcome { FILL_DONE, FILL_CANCELLED, FILL_NO_UNDO_COPY, FILL_WRITE_FAILED };
// Fills start..end (inclusive, inside the file, start < end) with value,
// keeping the old bytes on the undo stack; draws nothing. Unless it is
// FILL_DONE, the range, the undo stack and the modified mark are as they
// were (FILL_NO_UNDO_COPY leaves errno set; FILL_WRITE_FAILED leaves
// filemap_write_error set).
fill_outcome fill_apply(int64_t start, int64_t end, uint8_t value);
// The u command: takes back the newest change.
void undo_last();
