// The help screen: a temporary window with the list of keys, laid over the
// three panes until any key is pressed; other screens are laid over the
// panes the same way.
#include "screen/help.h"
#include "core/editor.h"
#include "screen/input.h"

#include <cstdio>

#include <curses.h>

namespace {

struct help_row {
    const char *key;
    const char *what;
    int line = 0;  // window line; 0: the line under the row before
};

const help_row HELP_ROWS[] = {
    {"left (right)", "move to previous (next) byte"},
    {"up (down)", "move to previous (next) line"},
    {"<", "move to beginning of line"},
    {">", "move to end of line"},
    {"page up", "move 1 page up"},
    {"page down", "move 1 page down"},
    {"home", "move to beginning of file"},
    {"end", "move to end of file"},
    {"h", "display this help screen"},
    {"j", "jump to offset"},
    {"n (w)", "search for byte (string)"},
    {"r", "repeat last search"},
    {"l", "fill range with byte"},
    {"tab", "toggle between hex and ascii editing modes"},
    {"u", "undo"},
    {"s", "save file"},
    {"q", "quit"},
    {"/ (?)", "search forward (backward) for bytes", 20},
    {"i", "show values at cursor", 21},
};

constexpr int FIRST_ROW_LINE = 3;
constexpr int CLOSING_LINE = 22;

void fill_help(WINDOW *win)
{
    overlay_line(win, 1, COLS / 2 - 2, "Help");
    int line = FIRST_ROW_LINE;
    for (const help_row &row : HELP_ROWS) {
        if (row.line)
            line = row.line;
        char text[80];
        snprintf(text, sizeof text, "%-14s %s", row.key, row.what);
        overlay_line(win, line++, 1, text);
    }
    overlay_line(win, CLOSING_LINE, 1, "Press any key to exit this help screen.");
}

// Marks every line of a pane as spoiled so the next update sends it whole.
void spoil_pane(WINDOW *win)
{
    wredrawln(win, 0, getmaxy(win));
}

}  // namespace

void overlay_line(WINDOW *win, int line, int col, const char *text)
{
    if (line >= getmaxy(win) || col >= getmaxx(win))
        return;
    mvwaddnstr(win, line, col, text, getmaxx(win) - col);
}

void show_overlay(void (*fill)(WINDOW *win))
{
    WINDOW *win = newwin(LINES - 2, COLS, 1, 0);
    werase(win);
    fill(win);
    wrefresh(win);
    // A wait that a signal or a size change ended is no key; a new size
    // is taken once the window is gone.
    while (input_wait_key() == K_NONE) {
    }
    delwin(win);
    spoil_pane(editor.offset_win);
    spoil_pane(editor.hex_win);
    spoil_pane(editor.text_win);
}

void show_help()
{
    show_overlay(fill_help);
}
