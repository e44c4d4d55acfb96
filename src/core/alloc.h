// Ending the process: die with a message, the allocators that die when
// memory runs out, and the hooks through which the terminal module (a
// higher layer) gets the terminal back before any such end.
#pragma once

#include <cstddef>

// Restores the terminal and ends the process with status 1 and the
// formatted message on standard error.
[[noreturn]] void die(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// malloc that dies when memory runs out.
void *safe_malloc(size_t size);
// realloc that dies when memory runs out.
void *safe_realloc(void *block, size_t size);
// strdup that dies when memory runs out.
char *safe_strdup(const char *text);

// Set by whoever owns the terminal: put it back as the user had it. The
// plain form may call anything; the safe form only async-signal-safe calls
// and is used from signal handlers. Both are idempotent; null when there
// is nothing to restore.
extern void (*restore_hook)();
extern void (*restore_hook_safe)();
// Calls restore_hook when one is set.
void restore_terminal();
// Calls restore_hook_safe when one is set; async-signal-safe.
void restore_terminal_safe();

// Writes all of s to standard error with write(2); async-signal-safe.
void write_stderr(const char *s, size_t n);
