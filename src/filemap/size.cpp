// Sizing the edited file. fstat says 0 for a block device, so a device is
// asked for its size: BLKGETSIZE64 on Linux, DIOCGMEDIASIZE on FreeBSD, and
// a seek to its end elsewhere. Every place that needs the size on disk
// (start-up, the changed-size checks, the bus-error handler) asks here.
#include "filemap/size.h"
#include "core/editor.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#elif defined(__FreeBSD__)
#include <sys/disk.h>
#endif

namespace {

int64_t device_size(int fd)
{
#if defined(BLKGETSIZE64)
    uint64_t bytes = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) < 0)
        return -1;
    return static_cast<int64_t>(bytes);
#elif defined(DIOCGMEDIASIZE)
    off_t bytes = 0;
    if (ioctl(fd, DIOCGMEDIASIZE, &bytes) < 0)
        return -1;
    return static_cast<int64_t>(bytes);
#else
    // The descriptor's offset is not used by the editor: every read and
    // write names its own offset.
    off_t end = lseek(fd, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<int64_t>(end);
#endif
}

}  // namespace

int64_t filemap_file_size(int fd, bool *block_device)
{
    struct stat st;
    if (fstat(fd, &st) < 0)
        return -1;
    bool block = S_ISBLK(st.st_mode);
    if (block_device)
        *block_device = block;
    return block ? device_size(fd) : static_cast<int64_t>(st.st_size);
}

bool filemap_size_changed()
{
    int saved = errno;
    int64_t size = filemap_file_size(editor.fd);
    bool changed = size >= 0 && size != editor.file_size;
    errno = saved;
    return changed;
}
