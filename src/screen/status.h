// The two status lines, and the result message that stands on the bottom
// line in place of the lower status line until the next key.
#pragma once

// Draws the top line (file, size, position, mode) and the bottom line (the
// cursor's offset and the value b of its byte, or the standing result).
void draw_status_lines(unsigned char b);

// Shows text on the bottom line from the next frame on, until the next key
// (the main loop clears it and then handles that key as usual).
void show_result(const char *text);
// Takes the standing result away.
void clear_result();
// The standing result, or null when there is none.
const char *standing_result();
