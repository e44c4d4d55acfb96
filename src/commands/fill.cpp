// The l command: fills an inclusive range of offsets with one byte value,
// after asking for the range and the value, and keeps the old bytes on the
// undo stack (in the undo store, so memory stays bounded). Long fills show
// their progress; Esc or a failed forced write-back stops the fill and puts
// the changed part back as it was.
#include "commands/edit.h"
#include "core/editor.h"
#include "filemap/filemap.h"
#include "filemap/range.h"
#include "filemap/undo_store.h"
#include "screen/progress.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Asks for start, end and value; shows the first failed check's message.
bool ask_fill(int64_t *start, int64_t *end, int64_t *value)
{
    const char *fault = nullptr;
    if (prompt_number("Enter start offset: ", start) < 0 || *start < 0)
        fault = "Invalid starting offset!";
    else if (*start >= editor.file_size)
        fault = "Starting offset is beyond the end of file!";
    else if (prompt_number("Enter end offset: ", end) < 0 || *end < 0)
        fault = "Invalid end offset!";
    else if (*end >= editor.file_size)
        fault = "End offset is beyond the end of file!";
    else if (*end <= *start)
        fault = "End offset is less than or equal to starting offset!";
    else if (prompt_number("Fill with byte: ", value) < 0 || *value < 0 || *value > 255)
        fault = "Wrong byte value (must be in [0, 255]).";
    if (fault && !prompt_cancelled())  // Esc: nothing happens, nothing said
        show_message_pause(fault);
    return fault == nullptr;
}

// Draws every view row from the first one that shows a byte of the range
// (which may be row 0 when the range starts above the view) to the last.
void redraw_from(int64_t start)
{
    int64_t bpr = editor.bytes_per_row;
    int64_t first = start > editor.top ? start : editor.top;
    int64_t row = (first - editor.top) / bpr;
    for (int64_t r = row; r < editor.rows; r++)
        draw_row(static_cast<int>(r), editor.top + r * bpr);
}

// Puts start..stop-1 back from the copy: in the cache, and on disk where
// forced write-backs put filled bytes (the log is kept while the bytes are
// put back, since that too forces filled windows out).
void take_back(int64_t start, int64_t stop, const undo_copy *c, const std::vector<filemap_span> &written)
{
    if (stop <= start)
        return;
    range_restore(start, stop - 1, c);
    range_write_kept(start, stop - 1, c, written);
}

void report_outcome(fill_outcome r, int err)
{
    char msg[256];
    if (r == FILL_CANCELLED) {
        show_result("Fill cancelled");
    } else if (r == FILL_NO_UNDO_COPY) {
        snprintf(msg, sizeof msg, "Cannot keep the old bytes for undo: %s", strerror(err));
        show_message_pause(msg);
    }
}

}  // namespace

fill_outcome fill_apply(int64_t start, int64_t end, uint8_t value)
{
    int64_t n = end - start + 1;
    undo_copy saved;
    if (undo_store_begin(&saved, n) < 0)
        return FILL_NO_UNDO_COPY;
    filemap_progress_frame(0, 2 * n);
    int kept = range_keep_old_bytes(start, end, &saved);
    if (kept != 0) {
        int err = errno;
        filemap_progress_frame(0, 0);
        undo_store_release(&saved);
        errno = err;
        return kept < 0 ? FILL_NO_UNDO_COPY : FILL_CANCELLED;
    }
    uint8_t was_modified = editor.modified;
    std::vector<filemap_span> written;
    filemap_log_forced_writes(&written);
    filemap_progress_frame(n, 2 * n);
    int64_t stop = fill_bytes(start, end, value);
    filemap_progress_frame(0, 0);
    // A write that failed after the last window (the cache's writes are
    // joined into large ones) stops the fill as well.
    if (stop <= end || filemap_write_error) {
        int write_error = filemap_write_error;
        progress_relabel("Undoing", false);
        take_back(start, stop, &saved, written);
        filemap_log_forced_writes(nullptr);
        undo_store_release(&saved);
        editor.modified = was_modified;
        filemap_write_error = write_error;
        return write_error ? FILL_WRITE_FAILED : FILL_CANCELLED;
    }
    filemap_log_forced_writes(nullptr);
    push_undo(start, end, 0, saved);
    editor.modified = 1;
    return FILL_DONE;
}

void fill_range()
{
    int64_t start, end, value;
    if (edit_refused() || !ask_fill(&start, &end, &value))
        return;
    progress_begin("Filling", true);
    fill_outcome r = fill_apply(start, end, static_cast<uint8_t>(value));
    int err = errno;
    progress_end();
    unhighlight_cursor();
    if (end >= editor.top)
        redraw_from(start);
    highlight_cursor();
    report_outcome(r, err);
}
