// The main loop: status lines, one terminal update, one key, one command.
#include "core/loop.h"
#include "core/editor.h"
#include "core/signals.h"
#include "commands/edit.h"
#include "commands/jump.h"
#include "commands/move.h"
#include "commands/save_quit.h"
#include "commands/search.h"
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

// The terminal changed size. The layout stays as it was set up; the next
// update sends the whole screen again, so it is right once the terminal
// has its old size back.
void repaint_after_resize()
{
    terminal_repaint_all();
    redraw_view();
    highlight_cursor();
}

// Waits for a key; a size change ends the wait with K_NONE, which dispatch
// ignores. One noted since the last repaint would otherwise wait for the
// next key. A key ends any standing result message.
int wait_key()
{
    signal_resize_interrupts(true);
    int key = signal_resize_pending() ? K_NONE : input_wait_key();
    signal_resize_interrupts(false);
    if (key != K_NONE)
        clear_result();
    return key;
}

}  // namespace

void main_loop()
{
    for (;;) {
        signal_check();
        if (signal_take_resize())
            repaint_after_resize();
        report_write_error();
        report_first_forced_write();
        terminal_send_frame(byte_at(editor.cursor));
        dispatch(wait_key());
    }
}
