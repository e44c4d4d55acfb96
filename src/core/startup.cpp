// Start-up: the command line, the configuration, the file, the first window
// and the terminal, in that order; then the main loop.
#include "core/startup.h"
#include "core/editor.h"
#include "core/loop.h"
#include "core/options/options.h"
#include "core/signals.h"
#include "filemap/filemap.h"
#include "pconfig/settings.h"
#include "screen/screen.h"
#include "screen/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void set_prog_name(const char *argv0)
{
    const char *slash = strrchr(argv0, '/');
    editor.prog_name = slash ? slash + 1 : argv0;
}

void open_file(const char *path)
{
    const char *name = editor.prog_name.c_str();
    editor.fd = open(path, O_RDWR);
    if (editor.fd < 0) {
        fprintf(stderr, "%s: open: %s\n", name, strerror(errno));
        exit(1);
    }
    struct stat st;
    if (fstat(editor.fd, &st) < 0) {
        int err = errno;
        fprintf(stderr, "%s: fstat: %s\n", name, strerror(err));
        close(editor.fd);
        exit(1);
    }
    editor.file_path = path;
    editor.file_size = st.st_size;
    if (editor.file_size == 0) {
        close(editor.fd);
        fprintf(stderr, "%s: file size of `%s' is 0\n", name, path);
        exit(0);
    }
}

}  // namespace

int vexa_main(int argc, char **argv)
{
    set_prog_name(argv[0] ? argv[0] : "vexa");
    signals_install();
    int operand = options_apply(argc, argv);
    config_step();
    editor.window_size = filemap_window_size_for_page(sysconf(_SC_PAGESIZE));
    open_file(argv[operand]);
    map_window_at(0);

    terminal_setup();
    init_colors();
    init_layout();
    redraw_view();
    highlight_cursor();
    main_loop();
}
