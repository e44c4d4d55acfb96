// Reading and storing ranges of bytes a window at a time. Each function
// makes the same cache calls as byte_at or set_byte_at would for every
// offset in increasing order: within one window the byte-by-byte path finds
// the window again without mapping anything, so only the first byte of each
// window can change the cache, and that is where these functions call it.
// A range may span gigabytes, so every window is a point where the work
// reports progress (and a pending signal can end the process).
#include "filemap/filemap.h"
#include "core/editor.h"
#include "core/work.h"
#include "filemap/sweep.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t frame_base = 0;
int64_t frame_total = 0;

// Bytes from offset up to the end of its window, but not past end.
int64_t span_in_window(const map_window &w, int64_t offset, int64_t end)
{
    return std::min(w.offset + w.length - 1, end) - offset + 1;
}

// Reports done bytes of the range start..end; false when asked to stop.
bool poll(int64_t done, int64_t start, int64_t end)
{
    return filemap_poll(done, end - start + 1);
}

// Runs put(window, position in the window, bytes) over [start, end], one
// window at a time, marking each window dirty as set_byte_at would. With
// stoppable set, stops before a window when work_poll asks to or a forced
// write-back failed. Returns one past the last byte stored.
template <typename Put>
int64_t store_spans(int64_t start, int64_t end, bool stoppable, Put put)
{
    for (int64_t at = start; at <= end;) {
        if (!poll(at - start, start, end) && stoppable)
            return at;
        map_window &w = filemap_window_for_store(at);
        if (stoppable && filemap_write_error)
            return at;
        int64_t n = span_in_window(w, at, end);
        put(w.data + (at - w.offset), static_cast<size_t>(n));
        w.dirty = 1;
        editor.modified = 1;
        at += n;
    }
    return end + 1;
}

}  // namespace

void filemap_progress_frame(int64_t base, int64_t total)
{
    frame_base = base;
    frame_total = total;
}

bool filemap_poll(int64_t done, int64_t total)
{
    if (frame_total > 0)
        return work_poll(frame_base + done, frame_total);
    return work_poll(done, total);
}

void copy_bytes(int64_t start, int64_t end, uint8_t *dst)
{
    for (int64_t at = start; at <= end;) {
        poll(at - start, start, end);
        const map_window &w = editor.windows[window_index_for(at)];
        int64_t n = span_in_window(w, at, end);
        memcpy(dst, w.data + (at - w.offset), static_cast<size_t>(n));
        dst += n;
        at += n;
    }
}

int64_t fill_bytes(int64_t start, int64_t end, uint8_t value)
{
    sweep_source src{value, nullptr};
    return sweep_range(start, end, &src, true, nullptr, nullptr);
}

void store_bytes(int64_t start, int64_t end, const uint8_t *src)
{
    store_spans(start, end, false, [&src](uint8_t *to, size_t n) {
        memcpy(to, src, n);
        src += n;
    });
}
