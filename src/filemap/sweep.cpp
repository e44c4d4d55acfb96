// The sweep: the cache's own code runs over the range with
// filemap_unmapped_windows set, so every choice it makes (which window to
// drop, which to write back, last_window) is the one the byte-by-byte path
// makes. A window recorded but not mapped holds the file's bytes with the
// swept part of the range replaced by the source, so writing it back means
// writing only that part; consecutive write-backs join into one large
// write. Windows that were mapped before are changed in memory as usual.
#include "filemap/sweep.h"
#include "core/alloc.h"
#include "filemap/filemap.h"
#include "filemap/io.h"
#include "filemap/size.h"
#include "filemap/undo_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t FLUSH_AT = 8 * 1024 * 1024;  // largest pending write
constexpr int64_t CHUNK = 4 * 1024 * 1024;     // read sweeps report this often
constexpr int64_t FILL_BLOCK = 1024 * 1024;

struct sweep {
    int64_t start = 0, end = 0;
    const sweep_source *src = nullptr;
    int64_t pend_from = 0, pend_to = 0;  // pending write [from, to)
    uint8_t *fill_buf = nullptr;         // FILL_BLOCK bytes of the value
    // Offsets of the windows mapped before the sweep that lie in the range,
    // in increasing order, and the next one the walk can meet: only those
    // can hold an offset the walk reaches, since it records each of its
    // own windows once, behind it.
    std::vector<int64_t> before;
    size_t next_before = 0;
};

// Whether a window mapped before the sweep may hold the window at wo.
bool maybe_held(sweep &s, int64_t wo)
{
    while (s.next_before < s.before.size() && s.before[s.next_before] < wo)
        s.next_before++;
    return s.next_before < s.before.size() && s.before[s.next_before] == wo;
}

sweep *active = nullptr;

// Writes the value over [from, to) in blocks.
int write_value(sweep &s, int64_t from, int64_t to)
{
    if (!s.fill_buf) {
        s.fill_buf = static_cast<uint8_t *>(safe_malloc(FILL_BLOCK));
        memset(s.fill_buf, s.src->value, FILL_BLOCK);
    }
    for (int64_t at = from; at < to; at += FILL_BLOCK) {
        if (write_fully(editor.fd, s.fill_buf, std::min(FILL_BLOCK, to - at), at) < 0)
            return -1;
    }
    return 0;
}

// Writes the pending span; a failure is kept in filemap_write_error.
void flush(sweep &s)
{
    int64_t from = s.pend_from, to = s.pend_to;
    s.pend_from = s.pend_to = 0;
    if (to <= from)
        return;
    if (filemap_size_changed()) {
        filemap_write_error = FILEMAP_SIZE_CHANGED;
        return;
    }
    int r = s.src->copy ? undo_store_copy_out(s.src->copy, from - s.start, editor.fd, from, to - from)
                        : write_value(s, from, to);
    if (r < 0)
        filemap_write_error = errno;
}

// The part of window w that the sweep has stored into: its bytes within
// the range and the file.
void stored_part(const sweep &s, const map_window &w, int64_t *from, int64_t *to)
{
    *from = std::max(w.offset, s.start);
    *to = std::min({w.offset + w.length, s.end + 1, editor.file_size});
}

// The cache writes back an unmapped window: its stored part joins the
// pending write (a span that does not continue it flushes it first).
void unmapped_write(const map_window &w)
{
    sweep &s = *active;
    int64_t from, to;
    stored_part(s, w, &from, &to);
    if (to <= from)
        return;
    if (from != s.pend_to || s.pend_to - s.pend_from >= FLUSH_AT)
        flush(s);
    if (s.pend_to <= s.pend_from)
        s.pend_from = from;
    s.pend_to = to;
}

// Puts the source's bytes for [from, to) into memory at p.
void put_source(const sweep &s, uint8_t *p, int64_t from, int64_t to)
{
    if (!s.src->copy) {
        memset(p, s.src->value, static_cast<size_t>(to - from));
        return;
    }
    if (undo_store_get(s.src->copy, from - s.start, p, to - from) < 0)
        filemap_write_error = errno;
}

// One window's step of a store at offset at (last the window's last byte
// in the range), as set_byte_at over those bytes would take it.
void store_step(sweep &s, int64_t at, int64_t last)
{
    int index = maybe_held(s, at - at % editor.window_size) ? filemap_find_window(at) : -1;
    if (index < 0)
        index = map_window_at(at);
    map_window &w = editor.windows[index];
    if (w.data)
        put_source(s, w.data + (at - w.offset), at, last + 1);
    w.dirty = 1;
    editor.modified = 1;
}

// Maps the windows that are still only recorded, with what was stored in
// them up to stop.
void map_recorded(sweep &s, int64_t stop)
{
    for (map_window &w : editor.windows) {
        if (w.data)
            continue;
        w.data = filemap_map(w.offset);
        if (!w.dirty || !s.src)
            continue;
        int64_t from, to;
        stored_part(s, w, &from, &to);
        to = std::min(to, stop);
        if (from < to)
            put_source(s, w.data + (from - w.offset), from, to);
    }
}

}  // namespace

int64_t sweep_range(int64_t start, int64_t end, const sweep_source *src, bool stoppable, sweep_chunk_fn chunk,
                    void *ctx)
{
    sweep s;
    s.start = start;
    s.end = end;
    s.src = src;
    for (const map_window &w : editor.windows) {
        if (w.offset + w.length > start && w.offset <= end)
            s.before.push_back(w.offset);
    }
    std::sort(s.before.begin(), s.before.end());
    active = &s;
    filemap_unmapped_windows = true;
    filemap_unmapped_write = unmapped_write;
    int64_t ws = editor.window_size, stop = end + 1, chunk_from = start;
    for (int64_t at = start; at <= end;) {
        bool go_on = filemap_poll(at - start, end - start + 1);
        if (stoppable && (!go_on || (src && filemap_write_error))) {
            stop = at;
            break;
        }
        int64_t last = std::min(at - at % ws + ws - 1, end);
        if (src)
            store_step(s, at, last);
        else if (maybe_held(s, at - at % ws))
            window_index_for(at);
        else
            editor.last_window = map_window_at(at);
        at = last + 1;
        if (chunk && (at - chunk_from >= CHUNK || at > end)) {
            int r = chunk(chunk_from, at - 1, ctx);
            chunk_from = at;
            if (r != 0 && stoppable) {
                stop = at;
                break;
            }
        }
    }
    flush(s);
    filemap_unmapped_windows = false;
    map_recorded(s, stop);
    free(s.fill_buf);
    active = nullptr;
    return stop;
}
