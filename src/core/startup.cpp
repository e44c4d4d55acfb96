// Start-up: the command line, the configuration, the file, the first window
// and the terminal, in that order; then the main loop.
#include "core/startup.h"
#include "core/editor.h"
#include "core/loop.h"
#include "core/options/options.h"
#include "core/signals.h"
#include "filemap/filemap.h"
#include "filemap/size.h"
#include "pconfig/settings.h"
#include "screen/screen.h"
#include "screen/status.h"
#include "screen/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void set_prog_name(const char *argv0)
{
    const char *slash = strrchr(argv0, '/');
    editor.prog_name = slash ? slash + 1 : argv0;
}

// Opening for writing fails this way on a file the user may only read: a
// file without write permission, an immutable one, one on a read-only
// mount, a program that is running.
bool may_fall_back(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

// Opens path for editing, or read-only when -r asks for it or writing is
// refused; then *reason says why when the user did not ask. A block device
// is claimed exclusively for writing, so that a mounted or busy one is
// only viewed. Returns the descriptor, or -1 with errno set.
int open_for_editing(const char *path, std::string *reason)
{
    if (editor.read_only)
        return open(path, O_RDONLY);
    struct stat st;
    bool block = stat(path, &st) == 0 && S_ISBLK(st.st_mode);
    int fd = open(path, block ? O_RDWR | O_EXCL : O_RDWR);
    if (fd >= 0)
        return fd;
    int err = errno;
    bool busy = block && err == EBUSY;
    if (!busy && !may_fall_back(err))
        return -1;
    fd = open(path, O_RDONLY);
    if (fd < 0)
        return -1;
    editor.read_only = true;
    *reason = busy ? "device is in use" : strerror(err);
    return fd;
}

[[noreturn]] void refuse_file(const char *what, int err)
{
    fprintf(stderr, "%s: %s: %s\n", editor.prog_name.c_str(), what, strerror(err));
    exit(1);
}

// Opens and sizes the file; returns why it is read-only when the user did
// not ask for that, else an empty text.
std::string open_file(const char *path)
{
    const char *name = editor.prog_name.c_str();
    std::string reason;
    editor.fd = open_for_editing(path, &reason);
    if (editor.fd < 0)
        refuse_file("open", errno);
    struct stat st;
    bool block = false;
    int64_t size = fstat(editor.fd, &st) < 0 ? -1 : filemap_file_size(editor.fd, &block);
    if (size < 0) {
        int err = errno;
        close(editor.fd);
        refuse_file("fstat", err);
    }
    if (S_ISDIR(st.st_mode)) {  // only a read-only open gets this far
        close(editor.fd);
        refuse_file("open", EISDIR);
    }
    editor.file_path = path;
    editor.file_size = size;
    editor.is_device = block;
    if (editor.file_size == 0) {
        close(editor.fd);
        fprintf(stderr, "%s: file size of `%s' is 0\n", name, path);
        exit(0);
    }
    return reason;
}

}  // namespace

int vexa_main(int argc, char **argv)
{
    set_prog_name(argv[0] ? argv[0] : "vexa");
    signals_install();
    int operand = options_apply(argc, argv);
    config_step();
    editor.window_size = filemap_window_size_for_page(sysconf(_SC_PAGESIZE));
    std::string read_only_reason = open_file(argv[operand]);
    map_window_at(0);

    terminal_check();
    terminal_setup();
    init_colors();
    init_layout();
    redraw_view();
    highlight_cursor();
    if (!read_only_reason.empty())
        show_result(("Read-only: " + read_only_reason).c_str());
    main_loop();
}
