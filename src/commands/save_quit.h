// The s and q keys: the save question, the quit question, and quitting.
#pragma once

// s: asks before saving a modified file, then saves and reports.
void save_command();
// q: asks to save a modified file (y/n/c), then quits unless cancelled or
// the save failed.
void quit_question();
// Restores the terminal, releases everything and exits with status 0.
[[noreturn]] void quit_editor();
