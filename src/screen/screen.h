// Screen layout, colour pairs, and drawing of rows and of the cursor mark.
#pragma once

#include <cstdint>

// Colour pairs: panes, cursor cells, status lines and questions.
enum { PAIR_NORMAL = 1, PAIR_SELECTED = 2, PAIR_STATUS = 3 };

// Smallest terminal the layout works on.
constexpr int MIN_COLS = 22;
constexpr int MIN_LINES = 3;

// Curses colour number of a colour name; 0 (black) for unknown names.
short color_number(const char *name);
// Bytes on one view row for a terminal of cols columns (even, >= 2).
int layout_bytes_per_row(int cols);
// Top offset of the last page: the row holding the last byte at the bottom.
int64_t layout_last_top(int64_t file_size, int bytes_per_row, int rows);

// Defines the colour pairs from the configuration; a terminal without
// colours turns use_colors off.
void init_colors();
// Creates the three panes for the terminal's size and puts the cursor and
// the view at offset 0.
void init_layout();
// Notes that the terminal changed size (the panes may have been cut).
void layout_mark_stale();
// Whether the terminal changed size since the panes were made.
bool layout_stale();
// Makes the panes again for the terminal's current size, with
// bytes_per_row, rows and last_top; cursor, top and nibble are the
// caller's to set right and the panes are empty until drawn.
void layout_rebuild();
// Draws view row `row` from file offset `offset` in all three panes.
void draw_row(int row, int64_t offset);
// Draws every view row from top.
void redraw_view();
// Marks the cursor's cells in both byte panes.
void highlight_cursor();
// Takes the cursor mark away.
void unhighlight_cursor();

// Prints a byte in both panes at its cells (the offset must be on screen).
void cell_update(int64_t offset, uint8_t value);
