// Whole ranges walked through the window cache without mapping every
// window: the cache takes exactly the steps byte_at or set_byte_at would
// take over the range in increasing offset order, but windows new to it
// are only recorded; those it writes back are written straight to the file
// in large blocks, and only those still held at the end are mapped.
#pragma once

#include "core/editor.h"

#include <cstdint>

// What a store puts into the range: the bytes of an undo copy (position 0
// at the range's start) when copy is set, else value at every offset.
struct sweep_source {
    uint8_t value;
    const undo_copy *copy;
};

// Called during a read sweep for each walked part from..to (inclusive), in
// order, once the cache holds what it would after reading it; returns 0 to
// go on, anything else to stop.
typedef int (*sweep_chunk_fn)(int64_t from, int64_t to, void *ctx);

// Walks start..end: storing src when it is set (as set_byte_at, marking
// windows dirty and the file modified), else reading (as byte_at, with
// chunk called on the way). Progress goes through filemap_poll per window.
// With stoppable set, stops before a window when work_poll asks to, when a
// write failed (filemap_write_error set) or when chunk returned non-zero.
// Returns one past the last byte walked: end + 1 when all of it was.
int64_t sweep_range(int64_t start, int64_t end, const sweep_source *src, bool stoppable, sweep_chunk_fn chunk,
                    void *ctx);
