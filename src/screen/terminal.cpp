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
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace {

bool active = false;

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
    endwin();
}

void terminal_setup()
{
    have_saved_modes = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    initscr();
    active = true;
    restore_hook = terminal_restore;
    restore_hook_safe = restore_safe;
    keypad(stdscr, TRUE);
    noecho();
    cbreak();
    set_escdelay(50);
    if (COLS < MIN_COLS || LINES < MIN_LINES) {
        endwin();
        active = false;
        fprintf(stderr, "%s: terminal too small (need at least %d columns and %d lines)\n",
                editor.prog_name.c_str(), MIN_COLS, MIN_LINES);
        exit(1);
    }
    prepare_exit_strings();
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
