// Messages and questions on the bottom line.
#pragma once

#include <cstdint>

// The answer of the last w question.
extern char search_input[1024];

// Writes text on the bottom line in the status look and shows it now.
void show_message(const char *text);
// Shows text for about a second; the caller's state is left as it was.
void show_message_pause(const char *text);
// Asks question and reads a number (decimal, 0 octal, 0x hex) of at most
// 30 characters. 0 with *where set, or -1 for a faulty or cancelled answer
// (prompt_cancelled tells which).
int prompt_number(const char *question, int64_t *where);
// Asks question and waits for one key; letters come lower-case. Asks again
// when a signal or a size change ended the wait; Esc comes back as K_ESC.
int prompt_key(const char *question);
// Asks question and reads a line of at most max characters into buffer.
// Returns 0, or -1 when Esc cancelled it (buffer empty). Keys 32 to 255
// are added (128 to 255 shown as '.'), Backspace takes the last one back,
// Ctrl-U clears, Enter accepts; other keys are ignored.
int prompt_line(const char *question, char *buffer, int max);
// Whether Esc cancelled the last prompt_number or prompt_line.
bool prompt_cancelled();
// The w question: reads the search string into search_input.
void prompt_string();
