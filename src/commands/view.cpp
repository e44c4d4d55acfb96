// Arithmetic of the view shared by movement, search, undo and jump.
#include "commands/view.h"
#include "core/editor.h"

int64_t view_page_bytes()
{
    return static_cast<int64_t>(editor.rows) * editor.bytes_per_row;
}

int64_t view_end()
{
    return editor.top + view_page_bytes();
}

bool view_shows(int64_t offset)
{
    return offset >= editor.top && offset < view_end();
}

int view_row_of(int64_t offset)
{
    return static_cast<int>((offset - editor.top) / editor.bytes_per_row);
}

void view_set_cursor(int64_t offset)
{
    editor.cursor = offset;
    editor.cursor_row = view_row_of(offset);
}
