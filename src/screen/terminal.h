// The terminal: taking it over at start-up, giving it back on every way
// out (one idempotent restore, plus an async-signal-safe form for signal
// handlers), sending a frame, and scrolling the panes.
#pragma once

// Before anything is changed: ends the process with status 1 and a
// message when standard input or output is not a terminal, or when the
// terminal cannot move its cursor (TERM=dumb, or a type the database does
// not know).
void terminal_check();

// Takes the terminal over: curses, keypad transmit mode, no echo, cbreak.
// Ends the process with status 1 and a message when the terminal is
// smaller than the layout needs. Installs the restore hooks.
void terminal_setup();

// Gives the terminal back for a stop (Ctrl-Z); the screen is kept.
void terminal_suspend();
// Takes the terminal over again after a stop, or after a continue that
// found it still ours, and sends the whole screen as it was, an open
// question with its answer included.
void terminal_resume();

// Reads the terminal's size; when it is not the library's, the library
// takes it (the next update sends everything). True when it changed.
bool terminal_follow_size();
// Whether the terminal is smaller than the layout needs.
bool terminal_too_small();
// Clears the screen and says that the terminal is too small.
void terminal_show_too_small();

// True while the program owns the terminal.
bool terminal_active();

// Gives the terminal back as the user had it; does nothing when it is not
// ours. Every ordinary way out calls it (through restore_terminal).
void terminal_restore();

// The quit sequence's part: deletes the panes, gives the terminal back and
// leaves the shell prompt on a fresh line.
void terminal_close();

// Sends the frame: status lines for the byte under the cursor, the panes,
// and the terminal cursor in the pane being edited; one update.
void terminal_send_frame(unsigned char cursor_byte);

// Makes the next frame send the whole screen again.
void terminal_repaint_all();

// Scrolls the three panes by n rows (up for n > 0).
void terminal_scroll_panes(int n);
