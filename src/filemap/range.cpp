// Moving a range between the window cache and the undo store: the cache
// takes the steps of the byte-by-byte path (see sweep.h), while the bytes
// move in large blocks, between files in the kernel where it can, so that
// time and memory do not grow with the bytes moved one at a time.
#include "filemap/range.h"
#include "filemap/sweep.h"
#include "filemap/undo_store.h"

#include <algorithm>
#include <cerrno>

namespace {

struct keep_state {
    int64_t start;
    undo_copy *copy;
    int status;  // 0, or -1 once the store failed (errno kept in err)
    int err;
};

// Keeps from..to as the editor holds it: from mapped windows where a
// window holds the bytes, from the file elsewhere (the cache has written
// back every window it let go of).
int keep_chunk(int64_t from, int64_t to, void *ctx)
{
    auto *k = static_cast<keep_state *>(ctx);
    for (int64_t at = from; at <= to;) {
        int64_t ws = editor.window_size;
        int64_t last = std::min(at - at % ws + ws - 1, to);
        int index = filemap_find_window(at);
        int r;
        if (index >= 0 && editor.windows[index].data) {
            const map_window &w = editor.windows[index];
            r = undo_store_put(k->copy, at - k->start, w.data + (at - w.offset), last - at + 1);
        } else {
            // Join the following windows the cache does not map.
            while (last < to) {
                int next = filemap_find_window(last + 1);
                if (next >= 0 && editor.windows[next].data)
                    break;
                last = std::min(last + ws, to);
            }
            r = undo_store_copy_in(k->copy, at - k->start, editor.fd, at, last - at + 1);
        }
        if (r < 0) {
            k->status = -1;
            k->err = errno;
            return -1;
        }
        at = last + 1;
    }
    return 0;
}

}  // namespace

int range_keep_old_bytes(int64_t start, int64_t end, undo_copy *c)
{
    keep_state k{start, c, 0, 0};
    int64_t stop = sweep_range(start, end, nullptr, true, keep_chunk, &k);
    if (k.status < 0) {
        errno = k.err;
        return -1;
    }
    return stop <= end ? 1 : 0;
}

int range_restore(int64_t start, int64_t end, const undo_copy *c, bool stop_on_failure)
{
    sweep_source src{0, c};
    sweep_range(start, end, &src, stop_on_failure, nullptr, nullptr);
    if (stop_on_failure && filemap_write_error) {
        errno = filemap_write_error > 0 ? filemap_write_error : EIO;
        return -1;
    }
    return 0;
}

int range_write_kept(int64_t start, int64_t end, const undo_copy *c, const std::vector<filemap_span> &spans)
{
    for (const filemap_span &s : spans) {
        int64_t from = std::max(s.start, start);
        int64_t to = std::min(s.end - 1, end);
        if (from <= to && undo_store_copy_out(c, from - start, editor.fd, from, to - from + 1) < 0)
            return -1;
    }
    return 0;
}
