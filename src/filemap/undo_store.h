// The undo store: the old bytes of filled ranges, kept so that undo can put
// them back. Up to UNDO_MEMORY_BUDGET bytes in all stay in memory; larger
// copies go to one shared temporary file, unlinked as soon as it is made,
// where runs of zero bytes are left as holes. Copies are released newest
// first, as the undo stack pops them.
#pragma once

#include "core/editor.h"

#include <cstdint>

constexpr int64_t UNDO_MEMORY_BUDGET = 1024 * 1024;

// Makes room for a copy of length bytes: in memory while the budget allows,
// else at the end of the temporary file (made on first need in $TMPDIR, or
// /tmp). Returns 0, or -1 with errno set and *c left empty.
int undo_store_begin(undo_copy *c, int64_t length);

// Writes n bytes at position pos of the copy. Returns 0, or -1 with errno.
int undo_store_put(undo_copy *c, int64_t pos, const uint8_t *p, int64_t n);

// Reads n bytes at position pos of the copy into p. Returns 0, or -1 with
// errno set.
int undo_store_get(const undo_copy *c, int64_t pos, uint8_t *p, int64_t n);

// Copies n bytes of the file fd at offset at into position pos of the
// copy: in the kernel where it can, holes of fd left as holes. Bytes past
// the end of fd read as zeros. Returns 0, or -1 with errno set.
int undo_store_copy_in(undo_copy *c, int64_t pos, int fd, int64_t at, int64_t n);

// Writes n bytes at position pos of the copy to the file fd at offset at,
// in the kernel where it can. Returns 0, or -1 with errno set.
int undo_store_copy_out(const undo_copy *c, int64_t pos, int fd, int64_t at, int64_t n);

// Releases the copy, which must be the newest one still kept; its space in
// memory or in the temporary file is given back.
void undo_store_release(undo_copy *c);

// Bytes of old copies held in memory, and bytes the temporary file spans
// (its holes included); for tests and benchmarks.
int64_t undo_store_memory_used();
int64_t undo_store_spill_size();
// Bytes of disk the temporary file takes (0 before it is made).
int64_t undo_store_spill_allocated();
