// The main loop: status lines, one terminal update, one key, one command.
#include "core/loop.h"
#include "core/editor.h"
#include "core/signals.h"
#include "commands/edit.h"
#include "commands/jump.h"
#include "commands/move.h"
#include "commands/save_quit.h"
#include "commands/search.h"
#include "commands/view.h"
#include "filemap/filemap.h"
#include "screen/help.h"
#include "screen/input.h"
#include "screen/inspect.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/status.h"
#include "screen/terminal.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool run_movement_key(int key)
{
    switch (key) {
    case K_LEFT: move_left(); return true;
    case K_RIGHT: advance_cursor(); return true;
    case K_UP: move_up(); return true;
    case K_DOWN: move_down(); return true;
    case K_PPAGE: page_up(); return true;
    case K_NPAGE: page_down(); return true;
    case K_HOME: move_home(); return true;
    case K_END: move_end(); return true;
    }
    return false;
}

// Letter and sign commands; only reached in hexadecimal mode, since in
// character mode every printable key is typed into the file.
bool run_command_key(int key)
{
    switch (key) {
    case '<': row_start(); return true;
    case '>': row_end(); return true;
    case 'h': show_help(); return true;
    case 'i': show_inspector(); return true;
    case 'j': jump_command(); return true;
    case 'l': fill_range(); return true;
    case 'n': search_byte_command(); return true;
    case 'r': repeat_search(); return true;
    case 'w': search_string_command(); return true;
    case '/': search_forward_command(); return true;
    case '?': search_backward_command(); return true;
    case 'u': undo_last(); return true;
    case 's': save_command(); return true;
    case 'q': quit_question(); return true;
    }
    return false;
}

void dispatch(int key)
{
    if (key == '\t') {
        toggle_mode();
        return;
    }
    bool single = key >= 0 && key <= 255;
    if (editor.text_mode && single && isprint(key)) {
        enter_character(key);
        return;
    }
    if (run_movement_key(key))
        return;
    if (editor.text_mode)
        return;
    if (run_command_key(single ? tolower(key) : key))
        return;
    enter_hex_digit(key);
}

// A forced write-back of the window cache failed since the last pass: say so
// once; the window stays dirty in the cache.
void report_write_error()
{
    if (!filemap_write_error)
        return;
    char msg[256];
    snprintf(msg, sizeof msg, "Write-back failed: %s", filemap_error_text(filemap_write_error));
    filemap_write_error = 0;
    show_message_pause(msg);
}

// The first forced write-back of the run: tell the user, once, that changes
// reach the file before any save. A result the command left standing goes
// first; this one then follows the next command.
void report_first_forced_write()
{
    static bool told = false;
    if (told || filemap_forced_writes == 0 || standing_result())
        return;
    told = true;
    show_result("Cache full: unsaved changes are being written to the file");
}

// The terminal's size is not the one the panes were made for: the panes
// are made again, and the view is placed as j to the cursor's offset would
// place it, with nibble, mode and any standing result kept. Whole screen.
void follow_new_size()
{
    layout_rebuild();
    const int64_t page = view_page_bytes();
    const int64_t v = editor.cursor;
    editor.top = v > editor.last_top ? editor.last_top : v - v % page;
    editor.cursor_row = view_row_of(v);
    redraw_view();
    highlight_cursor();
    terminal_repaint_all();
}

// Waits for a key; a size change ends the wait with K_NONE, which dispatch
// ignores. One noted since the last look at the size would otherwise wait
// for the next key. A key ends any standing result message.
int wait_key()
{
    int key = signal_resize_pending() ? K_NONE : input_wait_key();
    if (key != K_NONE)
        clear_result();
    return key;
}

// Takes a new terminal size, or a size change at all. False while the terminal is too small to
// work in: it then says so, and keys are ignored until it grows again.
bool size_ok()
{
    // A change and a change back may come as one signal with no change of
    // size; the terminal may have lost what it showed all the same.
    if (signal_take_resize())
        layout_mark_stale();
    terminal_follow_size();
    if (terminal_too_small()) {
        terminal_show_too_small();
        return false;
    }
    if (layout_stale())
        follow_new_size();
    return true;
}

}  // namespace

void main_loop()
{
    for (;;) {
        signal_check();
        if (!size_ok()) {
            input_wait_key();
            continue;
        }
        report_write_error();
        report_first_forced_write();
        terminal_send_frame(byte_at(editor.cursor));
        dispatch(wait_key());
    }
}
