// The undo store: old bytes of fills in memory up to a budget, the rest in
// one unlinked temporary file used as a stack (each new spilled copy goes at
// its end, and releasing the newest copy truncates it away). Blocks of zero
// bytes are not written, so they stay holes of the file.
#include "filemap/undo_store.h"
#include "core/alloc.h"
#include "filemap/io.h"

#include <algorithm>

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

// A buffer for the copies the kernel cannot make, released with it.
struct copy_buffer {
    static constexpr int64_t SIZE = 1024 * 1024;
    uint8_t *p = static_cast<uint8_t *>(safe_malloc(SIZE));
    ~copy_buffer() { free(p); }
};

// Copies n bytes from in at in_at to out at out_at through memory; zero
// blocks are skipped when skip_zeros is set (out reads zeros there). Bytes
// past the end of in read as zeros.
int copy_by_reads(int in, int64_t in_at, int out, int64_t out_at, int64_t n, bool skip_zeros)
{
    copy_buffer buf;
    while (n > 0) {
        int64_t step = std::min(n, copy_buffer::SIZE);
        int64_t got = read_fully(in, buf.p, step, in_at);
        if (got < 0)
            return -1;
        memset(buf.p + got, 0, static_cast<size_t>(step - got));
        int r = skip_zeros ? spill_write(buf.p, step, out_at) : write_fully(out, buf.p, step, out_at);
        if (r < 0)
            return -1;
        in_at += step;
        out_at += step;
        n -= step;
    }
    return 0;
}

// Copies n bytes from in at in_at to out at out_at, in the kernel where it
// can (copy_file_range), else through memory.
int copy_data(int in, int64_t in_at, int out, int64_t out_at, int64_t n, bool to_spill)
{
#ifdef __linux__
    while (n > 0) {
        off_t from = in_at, to = out_at;
        ssize_t done =
            copy_file_range(in, &from, out, &to, static_cast<size_t>(std::min<int64_t>(n, 1 << 30)), 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;  // not supported here, or the end of in: copy the rest by hand
        in_at += done;
        out_at += done;
        n -= done;
    }
#endif
    return n > 0 ? copy_by_reads(in, in_at, out, out_at, n, to_spill) : 0;
}

// Start of the next data at or after at in fd, before limit; limit when
// there is none. Without SEEK_DATA everything is data.
int64_t next_data(int fd, int64_t at, int64_t limit)
{
#ifdef SEEK_DATA
    off_t d = lseek(fd, at, SEEK_DATA);
    if (d < 0)
        return errno == ENXIO ? limit : at;
    return std::min<int64_t>(d, limit);
#else
    (void)fd;
    (void)limit;
    return at;
#endif
}

// End of the data that starts at at in fd, at most limit.
int64_t data_end(int fd, int64_t at, int64_t limit)
{
#ifdef SEEK_HOLE
    off_t h = lseek(fd, at, SEEK_HOLE);
    if (h < 0)
        return limit;
    return std::min<int64_t>(std::max<int64_t>(h, at + 1), limit);
#else
    (void)fd;
    (void)at;
    return limit;
#endif
}

}  // namespace

int undo_store_copy_in(undo_copy *c, int64_t pos, int fd, int64_t at, int64_t n)
{
    if (c->mem) {
        int64_t got = read_fully(fd, c->mem + pos, n, at);
        if (got < 0)
            return -1;
        memset(c->mem + pos + got, 0, static_cast<size_t>(n - got));
        return 0;
    }
    // The copy's part of the temporary file is a hole: holes of fd need
    // nothing written.
    int64_t limit = at + n;
    for (int64_t from = next_data(fd, at, limit); from < limit;) {
        int64_t to = data_end(fd, from, limit);
        if (copy_data(fd, from, spill_fd, c->spill_at + pos + (from - at), to - from, true) < 0)
            return -1;
        from = next_data(fd, to, limit);
    }
    return 0;
}

int undo_store_copy_out(const undo_copy *c, int64_t pos, int fd, int64_t at, int64_t n)
{
    if (c->mem)
        return write_fully(fd, c->mem + pos, n, at);
    return copy_data(spill_fd, c->spill_at + pos, fd, at, n, false);
}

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
