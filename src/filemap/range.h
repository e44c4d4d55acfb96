// Whole ranges of the file moved between the window cache and the undo
// store, a block at a time, with progress reported through work_poll.
#pragma once

#include "core/editor.h"
#include "filemap/filemap.h"

#include <cstdint>
#include <vector>

// Copies start..end as the editor holds it into c (begun for that many
// bytes), reading through the cache as byte_at would. Returns 0; 1 when
// work_poll asked to stop; -1 with errno set when the store failed.
int range_keep_old_bytes(int64_t start, int64_t end, undo_copy *c);

// Stores the bytes kept in c back over start..end through the cache, as
// set_byte_at would byte by byte; not cancellable. With stop_on_failure
// set, a write to the file that fails stops it: -1 then, with errno set,
// and the part not stored still holds what the file holds. Else 0.
int range_restore(int64_t start, int64_t end, const undo_copy *c, bool stop_on_failure = false);

// Writes the bytes kept in c for the offsets of start..end that lie in
// spans straight to the file, so that what forced write-backs put there is
// taken back on disk too. Returns 0, or -1 with errno set.
int range_write_kept(int64_t start, int64_t end, const undo_copy *c, const std::vector<filemap_span> &spans);
