// The help screen laid over the panes, and the overlay it is shown in.
#pragma once

#include "core/editor.h"

// The h command: the list of keys until any key is pressed.
void show_help();

// Lays a window without colours over the three panes, lets fill write into
// it, waits for one key (which is not passed on), then removes the window
// and has the next update send the panes again in full.
void show_overlay(void (*fill)(WINDOW *win));
