// Keys from the terminal: the codes of the keys the commands know, and the
// waits for one key. Every key is decoded here from the bytes the terminal
// sends, so that an escape sequence the program does not know is swallowed
// whole and never reaches a command.
#pragma once

// Codes of the special keys (the terminal library's own values); printable
// keys and control keys come as their byte value.
enum {
    K_NONE = -1,  // no key: a wait ended by a signal or a size change
    K_DOWN = 0402,
    K_UP = 0403,
    K_LEFT = 0404,
    K_RIGHT = 0405,
    K_HOME = 0406,
    K_DC = 0512,  // Delete
    K_IC = 0513,  // Insert
    K_NPAGE = 0522,
    K_PPAGE = 0523,
    K_END = 0550,
    K_UNKNOWN = 0777,  // an escape sequence that names no key the program knows
    K_ESC = 27,
};

// Waits for one key; K_NONE when a signal or size change ended the wait.
// A pending signal is taken before and after the wait (work_check), and
// input that is gone for good ends the process. Unknown escape sequences
// are read to their end and dropped; the wait then goes on.
int input_wait_key();

// One key that was already typed, without waiting for a new one (the bytes
// after an ESC still get the Esc delay); K_NONE when none is waiting.
// Unknown escape sequences are dropped.
int input_poll_key();

// Called with the result of a wait. When it is K_NONE and standard input
// is gone for good (end of file, or a hang-up that was ignored), waiting
// again would spin, so the process ends with status 1 and a message, with
// the terminal restored. One from a signal or a size change is let be.
void input_check(int key);

// Drops every key typed so far and not yet read, without waiting.
void input_discard();

// Decodes one key from the bytes of an escape sequence, ESC included
// (seq[0] == 27): the key's code, K_ESC for ESC alone or ESC ESC, or
// K_UNKNOWN. No terminal here except the database strings of the current
// terminal, which are looked at once set-up has read them.
int input_decode(const unsigned char *seq, int len);
