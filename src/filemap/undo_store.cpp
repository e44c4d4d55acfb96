// The undo store: old bytes of fills in memory up to a budget, the rest in
// one unlinked temporary file used as a stack (each new spilled copy goes at
// its end, and releasing the newest copy truncates it away). Blocks of zero
// bytes are not written, so they stay holes of the file.
#include "filemap/undo_store.h"
#include "core/alloc.h"
#include "filemap/io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int spill_fd = -1;
int64_t spill_top = 0;    // end of the newest spilled copy
int64_t memory_used = 0;  // bytes of copies held in memory

constexpr int64_t ZERO_BLOCK = 64 * 1024;

// Opens the temporary file and unlinks it at once. Returns 0 or -1.
int open_spill_file()
{
    const char *dir = getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    path += "/vexa-undo-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        return -1;
    unlink(path.c_str());
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    spill_fd = fd;
    return 0;
}

bool all_zero(const uint8_t *p, int64_t n)
{
    return n == 0 || (p[0] == 0 && memcmp(p, p + 1, static_cast<size_t>(n - 1)) == 0);
}

// Writes p[0..n) at file offset at, skipping blocks of zeros (the file was
// extended with ftruncate, so they read back as zeros from the hole).
int spill_write(const uint8_t *p, int64_t n, int64_t at)
{
    while (n > 0) {
        int64_t step = ZERO_BLOCK - at % ZERO_BLOCK;
        if (step > n)
            step = n;
        if (!all_zero(p, step) && write_fully(spill_fd, p, step, at) < 0)
            return -1;
        p += step;
        at += step;
        n -= step;
    }
    return 0;
}

}  // namespace

int undo_store_begin(undo_copy *c, int64_t length)
{
    *c = {nullptr, 0, 0};
    if (memory_used + length <= UNDO_MEMORY_BUDGET) {
        c->mem = static_cast<uint8_t *>(safe_malloc(static_cast<size_t>(length)));
        c->length = length;
        memory_used += length;
        return 0;
    }
    if (spill_fd < 0 && open_spill_file() < 0)
        return -1;
    if (ftruncate(spill_fd, spill_top + length) < 0)
        return -1;
    c->spill_at = spill_top;
    c->length = length;
    spill_top += length;
    return 0;
}

int undo_store_put(undo_copy *c, int64_t pos, const uint8_t *p, int64_t n)
{
    if (c->mem) {
        memcpy(c->mem + pos, p, static_cast<size_t>(n));
        return 0;
    }
    return spill_write(p, n, c->spill_at + pos);
}

int undo_store_get(const undo_copy *c, int64_t pos, uint8_t *p, int64_t n)
{
    if (c->mem) {
        memcpy(p, c->mem + pos, static_cast<size_t>(n));
        return 0;
    }
    int64_t got = read_fully(spill_fd, p, n, c->spill_at + pos);
    if (got < 0)
        return -1;
    if (got < n)
        memset(p + got, 0, static_cast<size_t>(n - got));
    return 0;
}

void undo_store_release(undo_copy *c)
{
    if (c->mem) {
        free(c->mem);
        memory_used -= c->length;
    } else if (c->length > 0 && c->spill_at + c->length == spill_top) {
        spill_top = c->spill_at;
        if (ftruncate(spill_fd, spill_top) < 0) {
            // The space stays taken until the next release or the end of
            // the run; the stack offsets are still right.
        }
    }
    *c = {nullptr, 0, 0};
}

int64_t undo_store_memory_used()
{
    return memory_used;
}

int64_t undo_store_spill_size()
{
    return spill_top;
}

int64_t undo_store_spill_allocated()
{
    struct stat st;
    if (spill_fd < 0 || fstat(spill_fd, &st) < 0)
        return 0;
    return static_cast<int64_t>(st.st_blocks) * 512;
}
