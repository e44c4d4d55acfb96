// The copy engine of the backup: the whole file cloned where the filesystem
// can share its blocks, else each data region copied inside the kernel, else
// read and written in large blocks. Holes are never written, so they stay
// holes in the copy.
#pragma once

#include <cstdint>

// The ways copy_sparse may take; tests narrow them to reach each fallback.
enum copy_way { COPY_CLONE = 1, COPY_KERNEL = 2, COPY_READ_WRITE = 4, COPY_ANY = 7 };
// Bit set of copy_way; COPY_ANY unless a test narrowed it. Reads and
// writes are always allowed as the last resort.
extern int copy_ways;

// Copies the first size bytes of in to out, an empty regular file, leaving
// out exactly size bytes long with the holes of in unwritten. Calls
// work_poll(done, size) between blocks. Returns 0, or -1 with errno set
// (out then holds a partial copy).
int copy_sparse(int in, int out, int64_t size);
