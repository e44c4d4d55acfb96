// Signal handling. The SIGINT and SIGTERM handler only notes the signal;
// every blocking wait and long work check for it (through the work hooks
// it installs), which ends the process with the terminal restored.
#pragma once

// Installs every handler and the work hooks.
void signals_install();
// The pending SIGINT or SIGTERM, 0 when none.
int signal_pending();
// Ends the process when a SIGINT or SIGTERM is pending; takes a noted
// Ctrl-Z (stop, then the terminal and the screen back) and a continue.
void signal_check();
// Restores the terminal, says which signal came and exits with its number.
[[noreturn]] void signal_exit(int sig);

// Terminal size changes: the handler notes them and ends a blocked read.
// signal_resize_pending tells whether one came that was not taken yet;
// signal_take_resize also takes it.
int signal_resize_pending();
int signal_take_resize();
