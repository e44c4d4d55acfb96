// The help screen laid over the panes, and the overlay it is shown in.
#pragma once

#include "core/editor.h"

// The h command: the list of keys until any key is pressed.
void show_help();

// Writes text on a line of an overlay from column col, cut at the right
// edge so that nothing wraps onto the next line; a line below the window
// is left out.
void overlay_line(WINDOW *win, int line, int col, const char *text);

// Lays a window without colours over the three panes, lets fill write into
// it, waits for one key (which is not passed on), then removes the window
// and has the next update send the panes again in full.
void show_overlay(void (*fill)(WINDOW *win));
