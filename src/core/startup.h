// Start-up: the command line, the configuration, the file, the first window
// and the terminal, in that order; then the main loop.
#pragma once

// The program: runs until quit or a fatal end; returns only in tests.
int vexa_main(int argc, char **argv);
