// The u command: takes back the newest change on the undo stack, a single
// byte or a whole filled range, and repaints what of it is in view. Putting
// back a large range shows its progress and cannot be cancelled.
#include "commands/edit.h"
#include "commands/view.h"
#include "core/editor.h"
#include "filemap/filemap.h"
#include "filemap/range.h"
#include "filemap/undo_store.h"
#include "screen/progress.h"
#include "screen/screen.h"

#include <cstring>
#include <vector>

namespace {

// Prints the restored bytes of start..end that are in view, read from the
// kept copy rather than through the cache.
void repaint_range(const undo_entry &e)
{
    int64_t from = e.start > editor.top ? e.start : editor.top;
    int64_t to = e.end < view_end() - 1 ? e.end : view_end() - 1;
    if (to < from)
        return;
    std::vector<uint8_t> shown(static_cast<size_t>(to - from + 1));
    if (undo_store_get(&e.saved, from - e.start, shown.data(), to - from + 1) < 0)
        return;
    for (int64_t at = from; at <= to; at++)
        cell_update(at, shown[static_cast<size_t>(at - from)]);
}

void undo_byte(const undo_entry &e)
{
    set_byte_at(e.start, e.old_byte);
    if (!view_shows(e.start))
        return;
    unhighlight_cursor();
    view_set_cursor(e.start);
    cell_update(e.start, e.old_byte);
    highlight_cursor();
}

// A range whose start is in view also takes the cursor to its start; one
// that starts above the view only has its visible bytes repainted. A write
// to the file that fails on the way stops the undo: the entry stays, the
// view shows what the editor holds, and the main loop reports the failure,
// so u can be tried again. False then.
bool undo_range(const undo_entry &e)
{
    progress_begin("Undoing", false);
    int rc = range_restore(e.start, e.end, &e.saved, true);
    progress_end();
    editor.modified = 1;
    if (rc < 0) {
        unhighlight_cursor();
        redraw_view();
        highlight_cursor();
        return false;
    }
    if (view_shows(e.start)) {
        unhighlight_cursor();
        repaint_range(e);
        view_set_cursor(e.start);
        highlight_cursor();
    } else if (e.start < editor.top && e.end >= editor.top) {
        unhighlight_cursor();
        repaint_range(e);
        highlight_cursor();
    }
    return true;
}

}  // namespace

void undo_last()
{
    if (edit_refused())
        return;
    if (editor.undo.empty())
        return;
    undo_entry e = editor.undo.back();
    if (e.end == 0)
        undo_byte(e);
    else if (!undo_range(e))
        return;
    undo_store_release(&e.saved);
    editor.undo.pop_back();
}
