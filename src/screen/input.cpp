// Waiting for keys, and telling a wait that was only interrupted from input
// that is gone for good.
#include "screen/input.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "core/work.h"
#include "pconfig/pconfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>

static_assert(K_NONE == ERR && K_DOWN == KEY_DOWN && K_UP == KEY_UP && K_LEFT == KEY_LEFT &&
              K_RIGHT == KEY_RIGHT && K_HOME == KEY_HOME && K_NPAGE == KEY_NPAGE &&
              K_PPAGE == KEY_PPAGE && K_END == KEY_END);

namespace {

// Whether standard input has nothing more to give: hung up, or readable
// with no byte waiting, which is the end of a file or pipe. A terminal
// that is merely quiet is not ready at all.
bool input_gone()
{
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0)
        return r < 0 && errno != EINTR;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    int waiting = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

}  // namespace

void input_check(int key)
{
    if (key != ERR || !input_gone())
        return;
    restore_terminal();
    pconfig_free();
    fprintf(stderr, "%s: no more input from the terminal, exiting.\n", editor.prog_name.c_str());
    exit(1);
}

int input_wait_key()
{
    work_check();  // one that came while the screen was drawn
    int key = wgetch(stdscr);
    work_check();
    input_check(key);
    return key;
}

void input_discard()
{
    flushinp();
}
