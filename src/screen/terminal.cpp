// The terminal: set-up, restore, frames and scrolling. The restore comes in
// two forms. The plain one goes through the terminal library. The safe one,
// for signal handlers, only writes the exit strings prepared at set-up and
// puts back the terminal modes saved before the library changed them.
#include "screen/terminal.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "screen/screen.h"
#include "screen/status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace {

bool active = false;
// Given back for a suspend, to be taken over again by terminal_resume.
bool suspended = false;

// Saved at set-up for the safe restore.
struct termios saved_modes;
bool have_saved_modes = false;
char exit_strings[256];
size_t exit_strings_len = 0;

void append_cap(const char *cap)
{
    if (!cap || cap == reinterpret_cast<const char *>(-1))
        return;
    size_t n = strlen(cap);
    if (exit_strings_len + n >= sizeof exit_strings)
        return;
    memcpy(exit_strings + exit_strings_len, cap, n);
    exit_strings_len += n;
}

// The strings that leave the full-screen mode: attributes off, cursor on
// the last line and visible, keypad back to local, alternate screen off.
void prepare_exit_strings()
{
    exit_strings_len = 0;
    append_cap(tigetstr(const_cast<char *>("sgr0")));
    const char *cup = tigetstr(const_cast<char *>("cup"));
    if (cup && cup != reinterpret_cast<const char *>(-1))
        append_cap(tiparm(cup, LINES - 1, 0));
    append_cap(tigetstr(const_cast<char *>("cnorm")));
    append_cap(tigetstr(const_cast<char *>("rmkx")));
    append_cap(tigetstr(const_cast<char *>("rmcup")));
    append_cap("\r\n");
}

// Writes a string of the terminal database straight to the terminal, after
// whatever the library has buffered.
void send_cap(const char *name)
{
    const char *cap = tigetstr(const_cast<char *>(name));
    if (!cap || cap == reinterpret_cast<const char *>(-1))
        return;
    fflush(stdout);
    ssize_t w = write(STDOUT_FILENO, cap, strlen(cap));
    (void)w;
}

void restore_safe()
{
    if (!active)
        return;
    active = false;
    ssize_t w = write(STDOUT_FILENO, exit_strings, exit_strings_len);
    (void)w;
    if (have_saved_modes)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
}

}  // namespace

bool terminal_active()
{
    return active;
}

void terminal_restore()
{
    if (!active)
        return;
    active = false;
    scrollok(stdscr, FALSE);
    wrefresh(stdscr);
    send_cap("rmkx");
    endwin();
}

void terminal_check()
{
    const char *name = editor.prog_name.c_str();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        fprintf(stderr, "%s: standard input and output must be a terminal\n", name);
        exit(1);
    }
    const char *term = getenv("TERM");
    int err = 0;
    bool ok = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
    if (ok) {
        const char *cup = tigetstr(const_cast<char *>("cup"));
        ok = cup && cup != reinterpret_cast<const char *>(-1) && tigetflag(const_cast<char *>("hc")) <= 0;
        del_curterm(cur_term);
    }
    if (!ok) {
        fprintf(stderr, "%s: terminal '%s' cannot move the cursor\n", name, term ? term : "");
        exit(1);
    }
}

void terminal_setup()
{
    have_saved_modes = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    initscr();
    active = true;
    restore_hook = terminal_restore;
    restore_hook_safe = restore_safe;
    // Keys are decoded from the raw bytes (screen/input.cpp); the terminal
    // is still put in the keypad mode its database describes.
    keypad(stdscr, FALSE);
    noecho();
    cbreak();
    if (COLS < MIN_COLS || LINES < MIN_LINES) {
        endwin();
        active = false;
        fprintf(stderr, "%s: terminal too small (need at least %d columns and %d lines)\n",
                editor.prog_name.c_str(), MIN_COLS, MIN_LINES);
        exit(1);
    }
    prepare_exit_strings();
    send_cap("smkx");
}

void terminal_suspend()
{
    if (!active)
        return;
    wrefresh(stdscr);
    send_cap("rmkx");
    endwin();
    active = false;
    suspended = true;
}

void terminal_resume()
{
    if (!suspended && !active)
        return;
    suspended = false;
    active = true;
    reset_prog_mode();
    clearok(curscr, TRUE);
    wrefresh(curscr);
    send_cap("smkx");
}

bool terminal_follow_size()
{
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    if (ws.ws_row == LINES && ws.ws_col == COLS)
        return false;
    resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    layout_mark_stale();
    return true;
}

bool terminal_too_small()
{
    return COLS < MIN_COLS || LINES < MIN_LINES;
}

void terminal_show_too_small()
{
    static const char text[] = "Terminal too small (need 22x3)";
    static_assert(MIN_COLS == 22 && MIN_LINES == 3, "the text names the smallest size");
    layout_mark_stale();
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, text, COLS - 1 > 0 ? COLS - 1 : 1);
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

void terminal_close()
{
    if (!active)
        return;
    scrollok(stdscr, FALSE);
    wrefresh(stdscr);
    delwin(editor.hex_win);
    delwin(editor.offset_win);
    delwin(editor.text_win);
    putchar('\n');
    terminal_restore();
}

namespace {

void place_terminal_cursor()
{
    int col = static_cast<int>(editor.cursor % editor.bytes_per_row);
    if (editor.text_mode) {
        wmove(editor.text_win, editor.cursor_row, col);
        wnoutrefresh(editor.text_win);
    } else {
        wmove(editor.hex_win, editor.cursor_row, 3 * col + editor.nibble);
        wnoutrefresh(editor.hex_win);
    }
}

}  // namespace

void terminal_send_frame(unsigned char cursor_byte)
{
    draw_status_lines(cursor_byte);
    wnoutrefresh(stdscr);
    wnoutrefresh(editor.offset_win);
    wnoutrefresh(editor.hex_win);
    wnoutrefresh(editor.text_win);
    place_terminal_cursor();
    doupdate();
}

void terminal_repaint_all()
{
    clearok(curscr, TRUE);
}

void terminal_scroll_panes(int n)
{
    wscrl(editor.offset_win, n);
    wscrl(editor.hex_win, n);
    wscrl(editor.text_win, n);
}
