// Arithmetic of the view that several commands share: the page, the rows,
// and where an offset stands in the view.
#pragma once

#include <cstdint>

// Bytes on one screen of rows.
int64_t view_page_bytes();
// One past the last offset the view shows (may pass the file's end).
int64_t view_end();
// Whether offset is among the bytes the view shows.
bool view_shows(int64_t offset);
// View row of offset for the current top (offset must be in view).
int view_row_of(int64_t offset);
// Puts the cursor on offset, which must be in view, and sets its row.
void view_set_cursor(int64_t offset);
