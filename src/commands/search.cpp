// Searches for a byte value (n), a byte string (w) and a byte pattern (/
// forward, ? backward), and r, which repeats the last search that was
// started. The scans themselves run over large blocks in the filemap
// module; this file keeps the search state, shows the progress of a long
// scan, and places the cursor and the view on what was found. A search that
// finds nothing says "Not found"; one stopped with Esc says "Search
// cancelled"; neither moves anything.
#include "commands/search.h"
#include "commands/view.h"
#include "core/editor.h"
#include "filemap/pattern.h"
#include "filemap/scan.h"
#include "screen/progress.h"
#include "screen/prompt.h"
#include "screen/screen.h"
#include "screen/status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

enum { SEARCH_NONE = -1, SEARCH_BYTE = 0, SEARCH_STRING = 1, SEARCH_FORWARD = 2, SEARCH_BACKWARD = 3 };

const char FORWARD_QUESTION[] = "Search forward (hex bytes, ?? or \"text\"): ";
const char BACKWARD_QUESTION[] = "Search backward (hex bytes, ?? or \"text\"): ";
const char INVALID_PATTERN[] = "Invalid pattern!";

// What r repeats.
int search_kind = SEARCH_NONE;
// Offset of the last string match; a string search that starts there
// begins one byte further on.
int64_t last_match = -1;
// The last pattern of / or ?; have_pattern once there is one.
search_pattern last_pattern;
bool have_pattern = false;

// The match's row becomes the top row of the view, except on the last page,
// where the view stops at last_top. Every row is drawn.
void place_view_on(int64_t p)
{
    const int64_t bpr = editor.bytes_per_row;
    int64_t row_start = p - p % bpr;
    editor.top = row_start < editor.last_top ? row_start : editor.last_top;
    editor.cursor_row = view_row_of(p);
    redraw_view();
}

// Moves the cursor onto a string or pattern match and the view with it.
void go_to_match(int64_t p)
{
    unhighlight_cursor();
    editor.cursor = p;
    place_view_on(p);
    highlight_cursor();
}

// Says why a scan gave no offset: nothing there, stopped, or unreadable.
// True when p is a match.
bool report_miss(int64_t p)
{
    if (p >= 0)
        return true;
    if (p == SCAN_CANCELLED) {
        show_result("Search cancelled");
    } else if (p == SCAN_READ_ERROR) {
        char msg[160];
        snprintf(msg, sizeof msg, "Read error: %s", strerror(errno));
        show_message_pause(msg);
    } else {
        show_result("Not found");
    }
    return false;
}

// Runs a scan with its progress on the bottom line; Esc stops it.
template <typename Scan>
int64_t run_scan(Scan scan)
{
    progress_begin("Searching", true);
    int64_t p = scan();
    progress_end();
    return p;
}

// Forward: the first match after the cursor. Backward: the nearest match
// that starts before it.
void search_pattern_from_cursor(const search_pattern &p, bool backward)
{
    int64_t from = editor.cursor;
    int64_t at = run_scan(
        [&] { return backward ? scan_pattern_backward(from, p) : scan_pattern_forward(from + 1, p); });
    if (report_miss(at))
        go_to_match(at);
}

// The / and ? questions. An empty answer searches again for the last
// pattern, in the direction asked now.
void pattern_command(bool backward)
{
    char answer[1024];
    if (prompt_line(backward ? BACKWARD_QUESTION : FORWARD_QUESTION, answer, sizeof answer - 1) < 0)
        return;
    search_pattern p;
    pattern_status status = pattern_parse(answer, &p);
    if (status == PATTERN_INVALID || (status == PATTERN_EMPTY && !have_pattern)) {
        show_message_pause(INVALID_PATTERN);
        return;
    }
    if (status == PATTERN_OK) {
        last_pattern = std::move(p);
        have_pattern = true;
    }
    search_kind = backward ? SEARCH_BACKWARD : SEARCH_FORWARD;
    search_pattern_from_cursor(last_pattern, backward);
}

}  // namespace

// The byte under the cursor is never examined. A match inside the view only
// moves the cursor; one outside it moves the view too.
void search_byte(uint8_t value)
{
    int64_t from = editor.cursor + 1;
    int64_t p = run_scan([&] { return scan_byte(from, value); });
    if (!report_miss(p))
        return;
    unhighlight_cursor();
    editor.cursor = p;
    if (view_shows(p))
        editor.cursor_row = view_row_of(p);
    else
        place_view_on(p);
    highlight_cursor();
}

// A new search includes the byte under the cursor; a search from the last
// match starts one byte further, so r steps through overlapping matches.
void search_string(const char *pattern)
{
    size_t n = strlen(pattern);
    int64_t start = editor.cursor == last_match ? editor.cursor + 1 : editor.cursor;
    if (n == 0 || start + static_cast<int64_t>(n) > editor.file_size) {
        show_result("Not found");
        return;
    }
    int64_t p = run_scan([&] { return scan_string(start, reinterpret_cast<const uint8_t *>(pattern), n); });
    if (!report_miss(p))
        return;
    last_match = p;
    go_to_match(p);
}

void search_byte_command()
{
    int64_t v;
    if (prompt_number("Enter byte to search for: ", &v) < 0 || v < 0 || v > 255) {
        if (!prompt_cancelled())
            show_message_pause("Wrong byte value (must be in [0, 255]).");
        return;
    }
    search_kind = SEARCH_BYTE;
    editor.last_search_byte = static_cast<int>(v);
    search_byte(static_cast<uint8_t>(v));
}

void search_string_command()
{
    prompt_string();
    if (search_input[0] == '\0')
        return;
    editor.last_search_string = search_input;
    editor.have_search_string = true;
    search_kind = SEARCH_STRING;
    search_string(search_input);
}

void search_forward_command()
{
    pattern_command(false);
}

void search_backward_command()
{
    pattern_command(true);
}

void repeat_search()
{
    switch (search_kind) {
    case SEARCH_STRING:
        if (editor.have_search_string)
            search_string(editor.last_search_string.c_str());
        break;
    case SEARCH_BYTE: search_byte(static_cast<uint8_t>(editor.last_search_byte)); break;
    case SEARCH_FORWARD: search_pattern_from_cursor(last_pattern, false); break;
    case SEARCH_BACKWARD: search_pattern_from_cursor(last_pattern, true); break;
    }
}
