// The calls through which lower layers let the program above them act
// during waits and long work: end the process on a pending SIGINT or
// SIGTERM, take a suspend, show progress, notice Esc. The top layer
// installs the hooks; without them the calls do nothing.
#pragma once

#include <cstdint>

// Called right before and after every blocking wait for a key.
extern void (*work_check_hook)();
// Called between the blocks of long work with how far it got; returns
// false when the user asked to stop it.
extern bool (*work_progress_hook)(int64_t done, int64_t total);

// Runs work_check_hook.
void work_check();
// Runs work_progress_hook; true (go on) when none is set.
bool work_poll(int64_t done, int64_t total);
