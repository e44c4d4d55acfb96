// Forward and backward scans for a byte, a byte string or a pattern with
// any-byte positions, over the bytes the editor holds.
// The file is read block by block with pread into one buffer that lives for
// the whole run, and the bytes of dirty windows are copied over what the
// file says, so a scan sees exactly what byte_at would return without
// mapping anything. Blocks end on multiples of the block size; a block also
// reads the n - 1 bytes after its end, so a match that starts in it and
// crosses into the next block (or into another window) is still found.
// Backward scans take the blocks from the end down, each read the same way.
// Within a block the fast finder looks for the longest run of fixed bytes
// of the pattern, and each place it finds is then checked in full.
#include "filemap/scan.h"
#include "filemap/find.h"
#include "filemap/filemap.h"
#include "filemap/io.h"
#include "filemap/pattern.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "core/work.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t DEFAULT_BLOCK = 256 * 1024;
constexpr size_t BUFFER_ALIGN = 4096;

size_t block_size = DEFAULT_BLOCK;
uint8_t *buffer = nullptr;
size_t buffer_size = 0;

// The buffer starts on a page boundary and every block is read from a file
// offset that is a multiple of the block size, so the kernel copies between
// equally aligned addresses. Into a buffer misaligned against the page
// cache the copy runs several times slower on some processors.
void reserve(size_t bytes)
{
    if (bytes <= buffer_size)
        return;
    free(buffer);
    void *p = nullptr;
    int err = posix_memalign(&p, BUFFER_ALIGN, bytes);
    if (err)
        die("malloc failed: %s", strerror(err));
    buffer = static_cast<uint8_t *>(p);
    buffer_size = bytes;
}

// Reads len file bytes from pos into the buffer. The end of the file
// before pos + len means it shrank on disk under us, which ends the
// process. A read error returns -1 with errno set: the scan stops rather
// than look at bytes it never read.
int read_file(int64_t pos, size_t len)
{
    int64_t got = read_fully(editor.fd, buffer, static_cast<int64_t>(len), pos);
    if (got < 0)
        return -1;
    if (got < static_cast<int64_t>(len))
        filemap_file_changed_size();
    return 0;
}

// Lays the changed bytes of every dirty window over [pos, pos + len).
void overlay_dirty(int64_t pos, size_t len)
{
    int64_t end = pos + static_cast<int64_t>(len);
    for (const map_window &w : editor.windows) {
        if (!w.dirty)
            continue;
        int64_t from = std::max(pos, w.offset);
        int64_t to = std::min(end, w.offset + w.length);
        if (from < to)
            memcpy(buffer + (from - pos), w.data + (from - w.offset), static_cast<size_t>(to - from));
    }
}

int load(int64_t pos, size_t len)
{
    if (read_file(pos, len) < 0)
        return -1;
    overlay_dirty(pos, len);
    return 0;
}

// A pattern ready for the block search: bytes with mask (0xFF where a
// byte must be equal, 0 where any will do; null when every byte must), and
// the run of fixed bytes the finder looks for.
struct matcher {
    const uint8_t *bytes;
    const uint8_t *mask;
    size_t n;
    size_t run_start;
    size_t run_len;
};

bool matches_at(const uint8_t *p, const matcher &m)
{
    if (m.run_len == m.n)
        return true;
    for (size_t i = 0; i < m.n; i++)
        if ((p[i] ^ m.bytes[i]) & m.mask[i])
            return false;
    return true;
}

// First start c in hay with c + n <= len where m matches, or null.
const uint8_t *find_first(const uint8_t *hay, size_t len, const matcher &m)
{
    const uint8_t *run = m.bytes + m.run_start;
    for (size_t off = 0; off + m.n <= len;) {
        const uint8_t *q = scan_find(hay + off + m.run_start, len - off - m.n + m.run_len, run, m.run_len);
        if (!q)
            return nullptr;
        const uint8_t *c = q - m.run_start;
        if (matches_at(c, m))
            return c;
        off = static_cast<size_t>(c - hay) + 1;
    }
    return nullptr;
}

// Last start c in hay with c + n <= len where m matches, or null.
const uint8_t *find_last(const uint8_t *hay, size_t len, const matcher &m)
{
    if (len < m.n)
        return nullptr;
    const uint8_t *run = m.bytes + m.run_start;
    const uint8_t *region = hay + m.run_start;
    // Starts below `starts` are still candidates.
    for (size_t starts = len - m.n + 1; starts > 0;) {
        const uint8_t *q = scan_find_last(region, starts - 1 + m.run_len, run, m.run_len);
        if (!q)
            return nullptr;
        const uint8_t *c = q - m.run_start;
        if (matches_at(c, m))
            return c;
        starts = static_cast<size_t>(c - hay);
    }
    return nullptr;
}

int64_t forward(int64_t from, const matcher &m)
{
    const int64_t size = editor.file_size;
    const int64_t block = static_cast<int64_t>(block_size);
    const int64_t tail = static_cast<int64_t>(m.n) - 1;
    if (m.n == 0 || from < 0)
        return -1;
    reserve(block_size + m.n - 1);
    // Candidate starts of one block: [pos, next), read from the block's
    // start (only the first block starts before pos) up to next + n - 1.
    for (int64_t pos = from; pos + tail < size;) {
        if (!work_poll(pos - from, size - from))
            return SCAN_CANCELLED;
        int64_t first = pos - pos % block;
        int64_t next = first + block;
        int64_t end = std::min(next + tail, size);
        if (load(first, static_cast<size_t>(end - first)) < 0)
            return SCAN_READ_ERROR;
        const uint8_t *start = buffer + (pos - first);
        if (const uint8_t *hit = find_first(start, static_cast<size_t>(end - pos), m))
            return pos + (hit - start);
        pos = next;
    }
    return -1;
}

int64_t backward(int64_t before, const matcher &m)
{
    const int64_t size = editor.file_size;
    const int64_t block = static_cast<int64_t>(block_size);
    const int64_t tail = static_cast<int64_t>(m.n) - 1;
    if (m.n == 0)
        return -1;
    reserve(block_size + m.n - 1);
    // Candidate starts of one block: [first, hi), read up to hi + n - 1.
    for (int64_t hi = std::min(before, size - tail); hi > 0;) {
        if (!work_poll(before - hi, before))
            return SCAN_CANCELLED;
        int64_t first = (hi - 1) - (hi - 1) % block;
        int64_t end = hi + tail;
        if (load(first, static_cast<size_t>(end - first)) < 0)
            return SCAN_READ_ERROR;
        if (const uint8_t *hit = find_last(buffer, static_cast<size_t>(end - first), m))
            return first + (hit - buffer);
        hi = first;
    }
    return -1;
}

matcher plain_matcher(const uint8_t *pat, size_t n)
{
    return {pat, nullptr, n, 0, n};
}

// The matcher of p; its mask lives in mask_store.
matcher pattern_matcher(const search_pattern &p, std::vector<uint8_t> *mask_store)
{
    mask_store->resize(p.bytes.size());
    for (size_t i = 0; i < p.bytes.size(); i++)
        (*mask_store)[i] = p.fixed[i] ? 0xFF : 0;
    matcher m{p.bytes.data(), mask_store->data(), p.bytes.size(), 0, 0};
    pattern_longest_run(p, &m.run_start, &m.run_len);
    return m;
}

}  // namespace

void scan_set_block_size(size_t bytes)
{
    block_size = bytes ? bytes : 1;
}

size_t scan_block_size()
{
    return block_size;
}

int64_t scan_string(int64_t from, const uint8_t *pat, size_t n)
{
    return forward(from, plain_matcher(pat, n));
}

int64_t scan_byte(int64_t from, uint8_t value)
{
    return scan_string(from, &value, 1);
}

int64_t scan_pattern_forward(int64_t from, const search_pattern &p)
{
    std::vector<uint8_t> mask;
    return forward(from, pattern_matcher(p, &mask));
}

int64_t scan_pattern_backward(int64_t before, const search_pattern &p)
{
    std::vector<uint8_t> mask;
    return backward(before, pattern_matcher(p, &mask));
}
