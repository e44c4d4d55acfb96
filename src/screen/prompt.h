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
// 30 characters. 0 with *where set, or -1 for a faulty, cancelled or
// failed answer.
int prompt_number(const char *question, int64_t *where);
// Asks question and waits for one key; letters come lower-case.
int prompt_key(const char *question);
// Asks question and reads a line of at most max characters into buffer.
// Returns 0, or -1 when the read failed or was cancelled (buffer empty).
int prompt_line(const char *question, char *buffer, int max);
// The w question: reads the search string into search_input.
void prompt_string();
