// The two status lines: file, size, position and mode above; the cursor's
// offset and the value of its byte below, or a result message that stands
// there until the next key.
#include "screen/status.h"
#include "core/editor.h"
#include "screen/screen.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <curses.h>

namespace {

std::string result;
bool have_result = false;

int position_percent()
{
    int64_t divisor = editor.last_top ? editor.last_top : 1;
    return static_cast<int>(editor.top * 100 / divisor);
}

// Stands right after the file name on the top line.
const char *read_only_marker()
{
    return editor.read_only ? " [RO]" : "";
}

void paint_line(int line)
{
    if (use_colors)
        mvwchgat(stdscr, line, 0, -1, A_NORMAL, PAIR_STATUS, nullptr);
    else
        mvwchgat(stdscr, line, 0, -1, A_STANDOUT, 0, nullptr);
}

const char HELP_HINT[] = "Press 'h' for help";
constexpr int HELP_HINT_COL_FROM_RIGHT = 19;

// The top line's text with the parts asked for. The path is shown from
// its last path_keep characters behind "..." when path_keep is smaller
// than the path (-1: whole).
std::string top_text(bool label, int path_keep, bool size, bool percent)
{
    const std::string &path = editor.file_path;
    std::string t = label ? " File: " : " ";
    if (path_keep < 0 || static_cast<size_t>(path_keep) >= path.size())
        t += path;
    else
        t += "..." + path.substr(path.size() - static_cast<size_t>(path_keep));
    t += read_only_marker();
    t += editor.modified ? '*' : ' ';
    char buf[64];
    if (size) {
        snprintf(buf, sizeof buf, "  size = %" PRId64 " bytes", editor.file_size);
        t += buf;
    }
    if (percent) {
        snprintf(buf, sizeof buf, "  %3d%%", position_percent());
        t += buf;
    }
    t += editor.text_mode ? "  [A]" : "  [H]";
    return t;
}

// What fits in width columns, dropping in this order: the size, the
// percentage; then the path is shortened from the left to "..." and at
// least its last 8 characters; on the narrowest terminals the label goes
// and the path keeps what room is left. The marks (read-only, modified,
// mode) always stay.
std::string fitted_top_text(int width)
{
    const bool parts[][2] = {{true, true}, {false, true}, {false, false}};
    for (const auto &p : parts) {
        std::string t = top_text(true, -1, p[0], p[1]);
        if (static_cast<int>(t.size()) <= width)
            return t;
    }
    int fixed = static_cast<int>(top_text(true, 0, false, false).size());  // "..." included
    if (width - fixed >= 8)
        return top_text(true, width - fixed, false, false);
    fixed = static_cast<int>(top_text(false, 0, false, false).size());
    return top_text(false, width - fixed > 0 ? width - fixed : 0, false, false);
}

// The top line never wraps; the last column stays free, as it does when
// the help hint is shown, which needs a blank before it.
void draw_top_line()
{
    int width = COLS - 1;
    std::string text = fitted_top_text(width);
    bool hint = static_cast<int>(text.size()) < COLS - HELP_HINT_COL_FROM_RIGHT &&
                static_cast<int>(top_text(true, -1, true, true).size()) == static_cast<int>(text.size());
    mvwaddnstr(stdscr, 0, 0, text.c_str(), width);
    wclrtoeol(stdscr);
    if (hint)
        mvwaddstr(stdscr, 0, COLS - HELP_HINT_COL_FROM_RIGHT, HELP_HINT);
}

// The cursor line, with its tab stop written out so that it can be cut.
std::string cursor_text(unsigned char b)
{
    bool printable = b >= 32 && b <= 126;
    char head[64], tail[64];
    snprintf(head, sizeof head, " offset: 0x%-8" PRIX64 " (%10" PRId64 ")  char: %c",
             static_cast<uint64_t>(editor.cursor), editor.cursor, printable ? b : '?');
    snprintf(tail, sizeof tail, " hex = 0x%-2X dec = %-3d oct = %-8o", b, b, b);
    std::string t = head;
    t.resize((t.size() / 8 + 1) * 8, ' ');
    return t + tail;
}

}  // namespace

void draw_status_lines(unsigned char b)
{
    draw_top_line();
    std::string bottom = have_result ? " " + result : cursor_text(b);
    // Not the last column: a character in the bottom right corner could
    // scroll the terminal.
    mvwaddnstr(stdscr, LINES - 1, 0, bottom.c_str(), COLS - 1);
    wclrtoeol(stdscr);

    paint_line(0);
    paint_line(LINES - 1);
}

void show_result(const char *text)
{
    result = text;
    have_result = true;
}

void clear_result()
{
    have_result = false;
}

const char *standing_result()
{
    return have_result ? result.c_str() : nullptr;
}
