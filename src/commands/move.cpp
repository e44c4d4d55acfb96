// Cursor movement: by digit, byte, row and page, to the ends of a row and
// of the file, with the panes scrolled by one row at the view's edges; and
// the switch between hexadecimal and character entry.
#include "commands/move.h"
#include "core/editor.h"
#include "commands/view.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace {

int64_t bpr()
{
    return editor.bytes_per_row;
}

int64_t page()
{
    return view_page_bytes();
}

void scroll_panes(int n)
{
    terminal_scroll_panes(n);
}

// Shifts the panes up one row, then advances top so the new bottom row is drawn from the new top;
// with rows 20 and 16 bytes per row, top 0 becomes 16 and row 19 shows offset 320.
void scroll_forward()
{
    scroll_panes(1);
    editor.top += bpr();
    draw_row(editor.rows - 1, editor.top + (editor.rows - 1) * bpr());
}

// Moves the view back one row and draws only the row that comes into view at the top.
void scroll_back()
{
    scroll_panes(-1);
    editor.top -= bpr();
    draw_row(0, editor.top);
}

}  // namespace

void row_start()
{
    // Column of the cursor in its row; for example, cursor 37 with 16 bytes per row gives column 5
    // and moves to 32.
    int64_t col = editor.cursor % bpr();
    if (col == 0)
        return;
    unhighlight_cursor();
    editor.cursor -= col;
    highlight_cursor();
}

void row_end()
{
    if ((editor.cursor + 1) % bpr() == 0)
        return;
    unhighlight_cursor();
    // For cursor 37 with 16 bytes per row this is 47; on a short last row of a 40-byte file it is
    // cut back to 39.
    int64_t last = editor.cursor - editor.cursor % bpr() + bpr() - 1;
    editor.cursor = last < editor.file_size - 1 ? last : editor.file_size - 1;
    highlight_cursor();
}

void move_up()
{
    // Stops only on the first row of the file; on the top row of the view the view scrolls and
    // cursor_row stays 0.
    if (editor.cursor_row == 0 && editor.top == 0)
        return;
    unhighlight_cursor();
    if (editor.cursor_row > 0)
        editor.cursor_row--;
    else
        scroll_back();
    editor.cursor -= bpr();
    highlight_cursor();
}

void move_down()
{
    // Stops only when no byte lies a row below and the view already shows the last page.
    if (editor.cursor + bpr() >= editor.file_size && editor.top == editor.last_top)
        return;
    unhighlight_cursor();
    if (editor.cursor_row < editor.rows - 1) {
        editor.cursor += bpr();
        editor.cursor_row++;
    } else {
        scroll_forward();
        // After scrolling, the cursor moves only if a byte exists one row down; otherwise it keeps
        // its offset, and its row drops by one to match the new top.
        if (editor.cursor + bpr() < editor.file_size)
            editor.cursor += bpr();
        else
            editor.cursor_row--;
    }
    highlight_cursor();
}

void move_left()
{
    // At offset 0, only the low digit in hexadecimal mode can still move left.
    if (editor.cursor == 0 && (editor.text_mode || editor.nibble == 0))
        return;
    unhighlight_cursor();
    if (!editor.text_mode && editor.nibble == 1) {
        editor.nibble = 0;
    } else {
        // Stepping back a byte lands on its low digit in hexadecimal mode, so left walks every
        // digit.
        editor.nibble = editor.text_mode ? 0 : 1;
        if (editor.cursor % bpr() == 0) {
            if (editor.cursor_row > 0)
                editor.cursor_row--;
            else
                scroll_back();
        }
        editor.cursor--;
    }
    highlight_cursor();
}

void advance_cursor()
{
    // Right stops on the last byte, except on its high digit in hexadecimal mode.
    if (editor.cursor == editor.file_size - 1 && (editor.text_mode || editor.nibble == 1))
        return;
    unhighlight_cursor();
    if (!editor.text_mode && editor.nibble == 0) {
        editor.nibble = 1;
    } else {
        editor.cursor++;
        editor.nibble = 0;
        if (editor.cursor % bpr() == 0) {
            if (editor.cursor_row == editor.rows - 1)
                scroll_forward();
            else
                editor.cursor_row++;
        }
    }
    highlight_cursor();
}

void move_home()
{
    if (editor.cursor == 0)
        return;
    unhighlight_cursor();
    // The view is redrawn only when it must move.
    if (editor.top != 0) {
        editor.top = 0;
        redraw_view();
    }
    editor.cursor = 0;
    editor.cursor_row = 0;
    highlight_cursor();
}

void move_end()
{
    if (editor.cursor == editor.file_size - 1)
        return;
    unhighlight_cursor();
    if (editor.top != editor.last_top) {
        editor.top = editor.last_top;
        redraw_view();
    }
    view_set_cursor(editor.file_size - 1);
    highlight_cursor();
}

void page_down()
{
    if (editor.top == editor.last_top && editor.cursor == editor.file_size - 1)
        return;
    // Top and cursor move by the same page, so cursor_row is unchanged; near the end, both go to
    // the last page and the last byte.
    if (editor.top + page() < editor.last_top) {
        editor.top += page();
        editor.cursor += page();
    } else {
        editor.top = editor.last_top;
        view_set_cursor(editor.file_size - 1);
    }
    redraw_view();
    highlight_cursor();
}

void page_up()
{
    if (editor.top == 0 && editor.cursor == 0)
        return;
    if (editor.top - page() >= 0) {
        editor.top -= page();
        editor.cursor -= page();
    } else {
        editor.top = 0;
        editor.cursor = 0;
        editor.cursor_row = 0;
    }
    redraw_view();
    highlight_cursor();
}

void toggle_mode()
{
    // Flips between 0 and 1, so text_mode must hold one of them.
    editor.text_mode = 1 - editor.text_mode;
}
