// A preloadable library for the end-to-end tests that makes chosen system
// calls fail, so that the editor's handling of failed saves can be seen from
// outside. VEXA_FAULT holds a comma-separated list of:
//   pwrite       every pwrite to a file other than a backup fails with ENOSPC
//   write        every write to a regular file fails with ENOSPC (the
//                terminal and the pipes keep working)
//   backup-write every write or pwrite to a file whose name ends in "~"
//                fails with ENOSPC
//   fsync        every fsync and fdatasync fails with EIO
//   backup-open  opening a path that ends in "~" fails with EACCES
//   mmap         every writable private mapping of a file fails with ENOMEM
//                (the editor's windows; no other mapping is touched)
//   rw-eacces, rw-eperm, rw-erofs, rw-etxtbsy, rw-eio
//                opening a file other than a backup for writing fails with
//                that error (a file the user may not write, an immutable
//                one, a read-only mount, a running program, a failing disk)
//   busy         opening the pretend device below with O_EXCL fails with
//                EBUSY, as a mounted disk does
//   pread        every pread fails with EIO
//   copy_file_range  every copy_file_range fails with EXDEV
//   clone        every FICLONE ioctl fails with EOPNOTSUPP
//   rename       every rename fails with EIO
//   fchown       every fchown fails with EIO
//   slow         every pread, pwrite and copy_file_range on a regular file
//                waits 50 ms and then goes through (or meets the other
//                faults), so that long work can be watched
// A backup here is any file whose name ends in "~", a temporary file named
// "FILE~.XXXXXX", or an unnamed (O_TMPFILE) file; backup-write also fails
// copy_file_range and clone into one, backup-open also an O_TMPFILE open.
// A fault written "name:N" lets its first N calls through and fails the
// rest, e.g. "pwrite:2" or "mmap:1". "name=ERR" fails with another errno
// (EIO, ENOSPC, EXDEV, ENOSYS, EINVAL, EOPNOTSUPP, EPERM, EFBIG), and
// "copy_file_range=0" answers 0 bytes instead of failing; both forms mix,
// as in "pread:3=ENOSPC".
// Without VEXA_FAULT every call goes straight through.
//
// VEXA_FAKE_DEVICE=PATH makes the regular file at PATH pass for a block
// device: stat, lstat and fstat say S_IFBLK (permission bits
// kept) and size 0, and the BLKGETSIZE64 ioctl on it gives its real size.
// VEXA_OPEN_LOG=FILE appends a line "FLAGS PATH" (flags in octal) to FILE
// for every open and open64 call.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

// The errno that "=ERR" names; -1 for "=0" (a zero count).
int errno_named(const char *p, size_t len)
{
    static const struct {
        const char *name;
        int err;
    } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EXDEV", EXDEV},           {"ENOSYS", ENOSYS},
                 {"EINVAL", EINVAL}, {"EPERM", EPERM},   {"EOPNOTSUPP", EOPNOTSUPP}, {"EFBIG", EFBIG},
                 {"0", -1}};
    for (const auto &k : known)
        if (strlen(k.name) == len && strncmp(p, k.name, len) == 0)
            return k.err;
    return 0;
}

// The errno with which the named fault hits this call (dflt unless the
// list says "=ERR"; -1 for a zero count), or 0 when it does not. calls
// counts the calls that the fault applies to, for the "name:N" form.
int fault_errno(const char *name, int dflt, long *calls = nullptr)
{
    const char *list = getenv("VEXA_FAULT");
    if (!list)
        return 0;
    size_t n = strlen(name);
    for (const char *p = list; *p;) {
        const char *end = strchr(p, ',');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        if (len >= n && strncmp(p, name, n) == 0 && (len == n || p[n] == ':' || p[n] == '=')) {
            const char *eq = static_cast<const char *>(memchr(p + n, '=', len - n));
            int err = eq ? errno_named(eq + 1, static_cast<size_t>(p + len - eq - 1)) : dflt;
            if (p[n] != ':')
                return err;
            long spared = strtol(p + n + 1, nullptr, 10);
            return calls && (*calls)++ >= spared ? err : 0;
        }
        if (!end)
            break;
        p = end + 1;
    }
    return 0;
}

// Whether the named fault hits this call.
bool fault_on(const char *name, long *calls = nullptr)
{
    return fault_errno(name, 1, calls) != 0;
}

long pwrite_calls, write_calls, mmap_calls, pread_calls, copy_calls, clone_calls, rename_calls, fchown_calls;

bool regular_file(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool window_mapping(int prot, int flags, int fd)
{
    return fd >= 0 && (prot & PROT_WRITE) && (flags & MAP_PRIVATE);
}

// Whether the last component of path names a backup or its temporary file.
bool backup_name(const char *path, size_t n)
{
    const char *slash = static_cast<const char *>(memrchr(path, '/', n));
    const char *base = slash ? slash + 1 : path;
    size_t len = static_cast<size_t>(path + n - base);
    return len > 0 && (base[len - 1] == '~' || memmem(base, len, "~.", 2) != nullptr);
}

// Whether fd is open on a backup, its temporary file, or an unnamed file
// (O_TMPFILE: "/dir/#123 (deleted)").
bool backup_fd(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    const char *slash = strrchr(path, '/');
    const char *deleted = " (deleted)";
    size_t dn = strlen(deleted);
    bool unnamed =
        slash && slash[1] == '#' && static_cast<size_t>(n) > dn && strcmp(path + n - dn, deleted) == 0;
    return unnamed || backup_name(path, static_cast<size_t>(n));
}

// The "slow" fault: a pause before a call on a regular file.
void maybe_slow(int fd)
{
    if (fault_on("slow") && regular_file(fd)) {
        struct timespec pause = {0, 50 * 1000 * 1000};
        while (nanosleep(&pause, &pause) < 0 && errno == EINTR) {
        }
    }
}

bool backup_write_fails(int fd)
{
    return fault_on("backup-write") && backup_fd(fd);
}

bool backup_open_fails(const char *path, int flags)
{
    size_t n = path ? strlen(path) : 0;
#ifdef O_TMPFILE
    bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
#else
    bool unnamed = false;
    (void)flags;
#endif
    return (unnamed || (n > 0 && backup_name(path, n))) && fault_on("backup-open");
}

// Sets errno for a fault hit (err from fault_errno) and returns -1.
int fail(int err)
{
    errno = err;
    return -1;
}

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t mode_arg(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// The real path of VEXA_FAKE_DEVICE, or "" when it is not set.
const char *fake_device()
{
    static char real[4096];
    static bool done;
    if (!done) {
        const char *p = getenv("VEXA_FAKE_DEVICE");
        if (!p || !realpath(p, real))
            real[0] = 0;
        done = true;
    }
    return real;
}

bool is_fake_path(const char *path)
{
    char real[4096];
    const char *dev = fake_device();
    return *dev && path && realpath(path, real) && strcmp(real, dev) == 0;
}

bool is_fake_fd(int fd)
{
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0 || !*fake_device())
        return false;
    path[n] = 0;
    return strcmp(path, fake_device()) == 0;
}

// What stat says of a block device: its mode, and no size.
template <typename Stat>
int as_device(int rc, Stat *st)
{
    if (rc == 0) {
        st->st_mode = S_IFBLK | (st->st_mode & 07777);
        st->st_size = 0;
    }
    return rc;
}

void log_open(const char *path, int flags)
{
    const char *log = getenv("VEXA_OPEN_LOG");
    if (!log || !path)
        return;
    auto real_open = next<int (*)(const char *, int, ...)>("open");
    int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[4200];
    int n = snprintf(line, sizeof line, "%o %s\n", static_cast<unsigned>(flags), path);
    next<ssize_t (*)(int, const void *, size_t)>("write")(fd, line, static_cast<size_t>(n));
    close(fd);
}

// Checks an open of path before it is made: false with errno set when a
// fault refuses it.
bool open_allowed(const char *path, int flags)
{
    log_open(path, flags);
    if (backup_open_fails(path, flags)) {
        errno = EACCES;
        return false;
    }
    static const struct {
        const char *name;
        int err;
    } write_refusals[] = {{"rw-eacces", EACCES},
                          {"rw-eperm", EPERM},
                          {"rw-erofs", EROFS},
                          {"rw-etxtbsy", ETXTBSY},
                          {"rw-eio", EIO}};
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    for (const auto &r : write_refusals) {
        if (writing && fault_on(r.name)) {
            errno = r.err;
            return false;
        }
    }
    if ((flags & O_EXCL) && !(flags & O_CREAT) && fault_on("busy") && is_fake_path(path)) {
        errno = EBUSY;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at)
{
    maybe_slow(fd);
    if (backup_write_fails(fd) || (!backup_fd(fd) && fault_on("pwrite", &pwrite_calls))) {
        errno = ENOSPC;
        return -1;
    }
    return next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite")(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at)
{
    maybe_slow(fd);
    if (backup_write_fails(fd) || (!backup_fd(fd) && fault_on("pwrite", &pwrite_calls))) {
        errno = ENOSPC;
        return -1;
    }
    return next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite64")(fd, buf, n, at);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    if (backup_write_fails(fd) || (regular_file(fd) && fault_on("write", &write_calls))) {
        errno = ENOSPC;
        return -1;
    }
    return next<ssize_t (*)(int, const void *, size_t)>("write")(fd, buf, n);
}

void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t at)
{
    if (window_mapping(prot, flags, fd) && fault_on("mmap", &mmap_calls)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap")(addr, len, prot, flags, fd, at);
}

void *mmap64(void *addr, size_t len, int prot, int flags, int fd, off_t at)
{
    if (window_mapping(prot, flags, fd) && fault_on("mmap", &mmap_calls)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return next<void *(*)(void *, size_t, int, int, int, off_t)>("mmap64")(addr, len, prot, flags, fd, at);
}

int fsync(int fd)
{
    if (fault_on("fsync")) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd)
{
    if (fault_on("fsync")) {
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fdatasync")(fd);
}

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    if (!open_allowed(path, flags))
        return -1;
    return next<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    if (!open_allowed(path, flags))
        return -1;
    return next<int (*)(const char *, int, ...)>("open64")(path, flags, mode);
}

int fstat(int fd, struct stat *st)
{
    int rc = next<int (*)(int, struct stat *)>("fstat")(fd, st);
    return is_fake_fd(fd) ? as_device(rc, st) : rc;
}

int fstat64(int fd, struct stat64 *st)
{
    int rc = next<int (*)(int, struct stat64 *)>("fstat64")(fd, st);
    return is_fake_fd(fd) ? as_device(rc, st) : rc;
}

int stat(const char *path, struct stat *st)
{
    int rc = next<int (*)(const char *, struct stat *)>("stat")(path, st);
    return is_fake_path(path) ? as_device(rc, st) : rc;
}

int stat64(const char *path, struct stat64 *st)
{
    int rc = next<int (*)(const char *, struct stat64 *)>("stat64")(path, st);
    return is_fake_path(path) ? as_device(rc, st) : rc;
}

int lstat(const char *path, struct stat *st)
{
    int rc = next<int (*)(const char *, struct stat *)>("lstat")(path, st);
    return is_fake_path(path) ? as_device(rc, st) : rc;
}

int lstat64(const char *path, struct stat64 *st)
{
    int rc = next<int (*)(const char *, struct stat64 *)>("lstat64")(path, st);
    return is_fake_path(path) ? as_device(rc, st) : rc;
}

ssize_t pread(int fd, void *buf, size_t n, off_t at)
{
    maybe_slow(fd);
    if (int err = fault_errno("pread", EIO, &pread_calls))
        return fail(err);
    return next<ssize_t (*)(int, void *, size_t, off_t)>("pread")(fd, buf, n, at);
}

ssize_t pread64(int fd, void *buf, size_t n, off_t at)
{
    maybe_slow(fd);
    if (int err = fault_errno("pread", EIO, &pread_calls))
        return fail(err);
    return next<ssize_t (*)(int, void *, size_t, off_t)>("pread64")(fd, buf, n, at);
}

ssize_t copy_file_range(int in, off_t *in_at, int out, off_t *out_at, size_t n, unsigned flags)
{
    maybe_slow(out);
    if (backup_write_fails(out))
        return fail(ENOSPC);
    if (int err = fault_errno("copy_file_range", EXDEV, &copy_calls))
        return err < 0 ? 0 : fail(err);
    return next<ssize_t (*)(int, off_t *, int, off_t *, size_t, unsigned)>("copy_file_range")(
        in, in_at, out, out_at, n, flags);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (request == BLKGETSIZE64 && is_fake_fd(fd)) {
        struct stat st;
        if (next<int (*)(int, struct stat *)>("fstat")(fd, &st) < 0)
            return -1;
        *static_cast<uint64_t *>(arg) = static_cast<uint64_t>(st.st_size);
        return 0;
    }
#ifdef FICLONE
    if (request == FICLONE) {
        if (backup_write_fails(fd))
            return fail(ENOSPC);
        if (int err = fault_errno("clone", EOPNOTSUPP, &clone_calls))
            return fail(err);
    }
#endif
    return next<int (*)(int, unsigned long, void *)>("ioctl")(fd, request, arg);
}

int rename(const char *from, const char *to)
{
    if (int err = fault_errno("rename", EIO, &rename_calls))
        return fail(err);
    return next<int (*)(const char *, const char *)>("rename")(from, to);
}

int fchown(int fd, uid_t uid, gid_t gid)
{
    if (int err = fault_errno("fchown", EIO, &fchown_calls))
        return fail(err);
    return next<int (*)(int, uid_t, gid_t)>("fchown")(fd, uid, gid);
}

}  // extern "C"
