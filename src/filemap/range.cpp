// Moving a range between the cache and the undo store in blocks of
// BLOCK bytes, so that memory stays bounded whatever the range's size.
#include "filemap/range.h"
#include "core/alloc.h"
#include "filemap/io.h"
#include "filemap/undo_store.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t BLOCK = 1024 * 1024;

// A block buffer released when it goes out of scope.
struct block_buffer {
    uint8_t *p = static_cast<uint8_t *>(safe_malloc(BLOCK));
    ~block_buffer() { free(p); }
};

}  // namespace

int range_keep_old_bytes(int64_t start, int64_t end, undo_copy *c)
{
    block_buffer buf;
    for (int64_t at = start; at <= end; at += BLOCK) {
        int64_t last = std::min(end, at + BLOCK - 1);
        copy_bytes(at, last, buf.p);
        if (undo_store_put(c, at - start, buf.p, last - at + 1) < 0)
            return -1;
        if (!filemap_poll(last - start + 1, end - start + 1))
            return 1;
    }
    return 0;
}

int range_restore(int64_t start, int64_t end, const undo_copy *c)
{
    block_buffer buf;
    for (int64_t at = start; at <= end; at += BLOCK) {
        int64_t last = std::min(end, at + BLOCK - 1);
        if (undo_store_get(c, at - start, buf.p, last - at + 1) < 0)
            return -1;
        store_bytes(at, last, buf.p);
    }
    return 0;
}

int range_write_kept(int64_t start, int64_t end, const undo_copy *c, const std::vector<filemap_span> &spans)
{
    block_buffer buf;
    for (const filemap_span &s : spans) {
        int64_t from = std::max(s.start, start);
        int64_t to = std::min(s.end - 1, end);
        for (int64_t at = from; at <= to; at += BLOCK) {
            int64_t n = std::min(to, at + BLOCK - 1) - at + 1;
            if (undo_store_get(c, at - start, buf.p, n) < 0 || write_fully(editor.fd, buf.p, n, at) < 0)
                return -1;
        }
    }
    return 0;
}
