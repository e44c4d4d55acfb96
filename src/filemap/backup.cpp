// The backup copy made before a save: the file as it is on disk (not the
// windows) copied beside it under a temporary name, given the file's owner
// and permission bits, flushed, and only then renamed to the file's path
// with "~" appended. Until that rename the previous backup is untouched, and
// whatever stands at the backup's name (a symbolic link, another link to
// some file) is replaced by the rename, never written through.
//
// Where the system has O_TMPFILE the copy is made in an unnamed file, so a
// killed editor leaves nothing behind; it gets a name only once it is
// complete. Elsewhere the temporary file is named from the start. Either
// way the name is kept here so that a failure, or a signal that ends the
// editor, removes it.
#include "filemap/save.h"
#include "core/editor.h"
#include "filemap/copy.h"
#include "filemap/filemap.h"
#include "filemap/io.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file's name while one exists on disk; empty otherwise.
char temp_name[PATH_MAX + 32];
volatile sig_atomic_t temp_named = 0;

struct backup_temp {
    int fd = -1;
    bool unnamed = false;  // O_TMPFILE: no name until it is linked
};

std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Picks a fresh name "FILE~.XXXXXX" beside the backup and records it.
bool pick_temp_name(const std::string &backup, unsigned attempt)
{
    unsigned long tag = static_cast<unsigned long>(getpid()) * 2654435761ul ^
                        static_cast<unsigned long>(time(nullptr)) ^ (attempt * 40503ul);
    int n = snprintf(temp_name, sizeof temp_name, "%s.%06lx", backup.c_str(), tag & 0xffffff);
    return n > 0 && static_cast<size_t>(n) < sizeof temp_name;
}

// Creates a named temporary file with O_EXCL; the name stays recorded.
int open_named_temp(const std::string &backup)
{
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        if (!pick_temp_name(backup, attempt)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = open(temp_name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp_named = 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

backup_temp open_temp(const std::string &backup)
{
    backup_temp t;
#ifdef O_TMPFILE
    // The unnamed file is named later through /proc/self/fd.
    if (access("/proc/self/fd", X_OK) == 0) {
        t.fd = open(dir_of(backup).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (t.fd >= 0) {
            t.unnamed = true;
            return t;
        }
    }
#endif
    t.fd = open_named_temp(backup);
    return t;
}

// The file's owner and group when the process may set them (root, or a
// group the user belongs to), then its permission bits without setuid,
// setgid and sticky, exactly (no umask).
int copy_owner_and_mode(int out, const struct stat &st)
{
    if (fchown(out, st.st_uid, st.st_gid) < 0) {
        if (errno != EPERM)
            return -1;
        if (fchown(out, static_cast<uid_t>(-1), st.st_gid) < 0 && errno != EPERM)
            return -1;
    }
    return fchmod(out, st.st_mode & 0777);
}

// Gives an unnamed temporary file its temporary name.
int link_temp(const backup_temp &t, const std::string &backup)
{
    if (!t.unnamed)
        return 0;
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", t.fd);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        if (!pick_temp_name(backup, attempt)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (linkat(AT_FDCWD, proc, AT_FDCWD, temp_name, AT_SYMLINK_FOLLOW) == 0) {
            temp_named = 1;
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The rename is made durable too; a directory that cannot be flushed does
// not undo a backup that is in place.
void flush_directory(const std::string &backup)
{
    int dir = open(dir_of(backup).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        flush_fully(dir);
        close(dir);
    }
}

int fill_temp(int out, const struct stat &st)
{
    if (copy_owner_and_mode(out, st) < 0)
        return -1;
    if (copy_sparse(editor.fd, out, editor.file_size) < 0)
        return -1;
    return flush_fully(out);
}

}  // namespace

void backup_discard_temp()
{
    if (temp_named) {
        unlink(temp_name);
        temp_named = 0;
    }
}

int make_backup_copy()
{
    struct stat st;
    if (fstat(editor.fd, &st) < 0)
        return -1;
    std::string backup = editor.file_path + "~";
    backup_temp t = open_temp(backup);
    if (t.fd < 0)
        return -1;
    int rc = fill_temp(t.fd, st);
    if (rc == 0)
        rc = link_temp(t, backup);
    int err = errno;
    if (close(t.fd) < 0 && rc == 0) {
        rc = -1;
        err = errno;
    }
    if (rc == 0 && rename(temp_name, backup.c_str()) < 0) {
        rc = -1;
        err = errno;
    }
    if (rc == 0) {
        temp_named = 0;
        flush_directory(backup);
    } else {
        backup_discard_temp();
    }
    errno = err;
    return rc;
}
