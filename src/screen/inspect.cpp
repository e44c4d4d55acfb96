// The value inspector: the rows of inspect_rows for the bytes at the
// cursor, in a window laid over the panes like the help screen.
#include "screen/inspect.h"
#include "core/editor.h"
#include "filemap/filemap.h"
#include "screen/help.h"
#include "screen/inspect_format.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <curses.h>

namespace {

constexpr int TITLE_LINE = 1;
constexpr int HEADER_LINE = 3;
constexpr int LABEL_COL = 1;
constexpr int LITTLE_COL = 12;
constexpr int BIG_COL = LITTLE_COL + INSPECT_VALUE_WIDTH + 4;

// One row of the table: the label in its 10 columns, then the values in
// their columns.
std::string table_line(const std::string &label, const std::string &little, const std::string &big)
{
    std::string s = label;
    s.resize(LITTLE_COL - LABEL_COL, ' ');
    s += little;
    if (!big.empty()) {
        s.resize(std::max(s.size() + 1, size_t{BIG_COL - LABEL_COL}), ' ');
        s += big;
    }
    return s;
}

void fill_inspector(WINDOW *win)
{
    int64_t at = editor.cursor;
    int avail = static_cast<int>(std::min<int64_t>(8, editor.file_size - at));
    uint8_t bytes[8] = {};
    for (int i = 0; i < avail; i++)
        bytes[i] = byte_at(at + i);

    char title[80];
    snprintf(title, sizeof title, "Values at offset 0x%llX (%lld)", static_cast<unsigned long long>(at),
             static_cast<long long>(at));
    overlay_line(win, TITLE_LINE, LABEL_COL, title);
    overlay_line(win, HEADER_LINE, LABEL_COL, table_line("", "little-endian", "big-endian").c_str());
    int line = HEADER_LINE + 1;
    for (const inspect_row &row : inspect_rows(bytes, avail))
        overlay_line(win, line++, LABEL_COL, table_line(row.label, row.little, row.big).c_str());
}

}  // namespace

void show_inspector()
{
    show_overlay(fill_inspector);
}
