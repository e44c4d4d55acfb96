// The main loop.
#pragma once

// Runs forever: status lines, one terminal update, one key, one command.
[[noreturn]] void main_loop();
