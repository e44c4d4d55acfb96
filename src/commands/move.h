// Cursor movement, scrolling by one row, page moves, and the entry-mode switch.
#pragma once

// Left: one digit in hexadecimal mode, one byte in character mode.
void move_left();
// Right: one digit or byte on; also the step after an edit.
void advance_cursor();
// One row up, scrolling at the top row.
void move_up();
// One row down, scrolling at the bottom row.
void move_down();
// One page back.
void page_up();
// One page on.
void page_down();
// To offset 0.
void move_home();
// To the last byte.
void move_end();
// To the first byte of the cursor's row.
void row_start();
// To the last byte of the cursor's row.
void row_end();
// Switches between hexadecimal and character entry.
void toggle_mode();
