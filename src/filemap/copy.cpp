// The copy engine of the backup. A clone (a reflink) shares the file's
// blocks and is done at once. Otherwise the file is walked region by region
// with SEEK_DATA and SEEK_HOLE; each data region is copied with
// copy_file_range, and a region where the kernel cannot (another
// filesystem, no such call, a zero count) is finished with reads and writes
// of large blocks. The copy is first given the file's size, so the holes
// that are skipped stay holes. The disk starts writing each copied block
// at once, so the flush that follows the copy has little left to wait for.
#include "filemap/copy.h"
#include "core/alloc.h"
#include "core/work.h"
#include "filemap/io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

int copy_ways = COPY_ANY;

namespace {

constexpr int64_t RW_BLOCK = 1 << 20;     // one read/write buffer
constexpr int64_t KERNEL_STEP = 8 << 20;  // one copy_file_range call

// Starts writing [at, at + len) of out to disk without waiting for it. Only
// a head start: the caller's flush still waits for every block, and reports
// any error, so a failure here is ignored.
void start_writeback(int out, int64_t at, int64_t len)
{
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    sync_file_range(out, at, len, SYNC_FILE_RANGE_WRITE);
#else
    (void)out;
    (void)at;
    (void)len;
#endif
}

bool clone_whole(int in, int out)
{
#ifdef FICLONE
    return (copy_ways & COPY_CLONE) && ioctl(out, FICLONE, in) == 0;
#else
    (void)in;
    (void)out;
    return false;
#endif
}

// The next data region at or after at: [*start, *end). False when only a
// hole is left. Where the system cannot tell holes from data, everything
// counts as data.
bool next_region(int fd, int64_t at, int64_t size, int64_t *start, int64_t *end)
{
    *start = at;
    *end = size;
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0)
        return errno != ENXIO;  // ENXIO: no data after at
    off_t hole = lseek(fd, data, SEEK_HOLE);
    *start = std::min<int64_t>(data, size);
    *end = hole < 0 ? size : std::min<int64_t>(hole, size);
#else
    (void)fd;
#endif
    return *start < *end;
}

// Copies [at, end) inside the kernel. Returns the offset it got to: end, or
// less where the kernel cannot copy this region (the rest is left to reads
// and writes); -1 with errno for a real failure.
int64_t kernel_copy(int in, int out, int64_t at, int64_t end, int64_t size)
{
#ifdef __linux__
    if (!(copy_ways & COPY_KERNEL))
        return at;
    while (at < end) {
        work_poll(at, size);
        off_t from = at, to = at;
        size_t n = static_cast<size_t>(std::min(end - at, KERNEL_STEP));
        ssize_t r = copy_file_range(in, &from, out, &to, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return at;
        if (r < 0)
            return -1;
        if (r == 0)
            return at;
        start_writeback(out, at, r);
        at += r;
    }
#else
    (void)in;
    (void)out;
    (void)size;
#endif
    return at;
}

// Copies [at, end) through buf (RW_BLOCK bytes). A file that ends early
// has shrunk under the copy: EIO.
int rw_copy(int in, int out, int64_t at, int64_t end, int64_t size, uint8_t *buf)
{
    while (at < end) {
        work_poll(at, size);
        int64_t n = std::min(end - at, RW_BLOCK);
        int64_t got = read_fully(in, buf, n, at);
        if (got < 0)
            return -1;
        if (got < n) {
            errno = EIO;
            return -1;
        }
        if (write_fully(out, buf, got, at) < 0)
            return -1;
        start_writeback(out, at, got);
        at += got;
    }
    return 0;
}

int copy_regions(int in, int out, int64_t size)
{
    uint8_t *buf = nullptr;
    int rc = 0;
    int64_t start, end;
    for (int64_t at = 0; rc == 0 && next_region(in, at, size, &start, &end); at = end) {
        int64_t got = kernel_copy(in, out, start, end, size);
        if (got < 0) {
            rc = -1;
        } else if (got < end) {
            if (!buf)
                buf = static_cast<uint8_t *>(safe_malloc(RW_BLOCK));
            rc = rw_copy(in, out, got, end, size, buf);
        }
    }
    int err = errno;
    free(buf);
    errno = err;
    return rc;
}

}  // namespace

int copy_sparse(int in, int out, int64_t size)
{
    if (clone_whole(in, out)) {
        if (ftruncate(out, size) < 0)  // the file may have grown since
            return -1;
        work_poll(size, size);
        return 0;
    }
    while (ftruncate(out, size) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return copy_regions(in, out, size);
}
