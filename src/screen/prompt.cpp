// The bottom line taken over for a moment: messages, and questions answered
// by a number, one key or a line of text. The main loop's next pass draws
// the status line over whatever is left here.
//
// Line answers are read by a small line editor of our own, so that their
// length limits hold at every width: the cursor stays at the end of the
// answer, and question and answer scroll together as one line so that the
// end stays in view.
#include "screen/prompt.h"
#include "core/editor.h"
#include "core/work.h"
#include "screen/input.h"
#include "screen/number.h"
#include "screen/screen.h"
#include "screen/terminal.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <curses.h>

char search_input[1024];

namespace {

const char STRING_QUESTION[] = "Enter string to search for: ";
constexpr int NUMBER_MAX = 30;

constexpr int CTRL_U = 21;

bool cancelled = false;

// Writes text from column 1 of the bottom line, cut to the width, paints
// the whole line in the status look, and leaves the cursor right after the
// text. A text wider than the line shows its end when tail is set, its
// beginning otherwise.
void paint_bottom_line(const std::string &text, bool tail)
{
    int line = LINES - 1;
    int room = COLS - 2;  // the cursor's column after the text stays on the line
    if (room < 0)
        room = 0;
    int n = static_cast<int>(text.size());
    int from = tail && n > room ? n - room : 0;
    int shown = n - from < room ? n - from : room;
    wmove(stdscr, line, 0);
    wclrtoeol(stdscr);
    mvwaddnstr(stdscr, line, 1, text.c_str() + from, shown);
    wclrtoeol(stdscr);
    if (wmove(stdscr, line, 0) != ERR) {
        if (use_colors)
            wchgat(stdscr, -1, A_NORMAL, PAIR_STATUS, nullptr);
        else
            wchgat(stdscr, -1, A_STANDOUT, 0, nullptr);
    }
    wmove(stdscr, line, shown + 1);
    wrefresh(stdscr);
}

// The question with the answer so far, bytes from 128 on shown as '.'.
std::string shown_line(const char *question, const std::string &answer)
{
    std::string s = question;
    for (char c : answer)
        s += static_cast<unsigned char>(c) >= 128 ? '.' : c;
    return s;
}

// Reads a line of at most max characters after question. True with the
// answer for Enter; false with an empty answer for Esc.
bool edit_line(const char *question, std::string &answer, int max)
{
    answer.clear();
    for (;;) {
        terminal_follow_size();  // after a size change, painted at the new width
        paint_bottom_line(shown_line(question, answer), true);
        int key = input_wait_key();
        if (key == K_NONE) {
            // Maybe a size change, maybe one and back: the whole screen
            // goes again with the next paint.
            clearok(curscr, TRUE);
            continue;
        }
        if (key == '\r' || key == '\n') {
            // The cursor leaves the answer, as after a typed line: the work
            // the answer starts shows that it was taken.
            wmove(stdscr, LINES - 1, 0);
            wrefresh(stdscr);
            return true;
        } else if (key == K_ESC) {
            answer.clear();
            return false;
        } else if (key == 8 || key == 127) {
            if (!answer.empty())
                answer.pop_back();
        } else if (key == CTRL_U)
            answer.clear();
        else if (key >= 32 && key <= 255 && key != 127 && static_cast<int>(answer.size()) < max)
            answer += static_cast<char>(key);
    }
}

}  // namespace

void show_message(const char *text)
{
    paint_bottom_line(text, false);
}

// The pause goes on after a signal that only interrupted it, such as a size
// change or a stop and continue.
void show_message_pause(const char *text)
{
    show_message(text);
    struct timespec left = {1, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        work_check();
    work_check();
}

int prompt_number(const char *question, int64_t *where)
{
    std::string answer;
    cancelled = !edit_line(question, answer, NUMBER_MAX);
    if (cancelled)
        return -1;
    return parse_number(answer.c_str(), where);
}

// A wait that a signal or a size change ended asks again, at the new width.
int prompt_key(const char *question)
{
    int key;
    for (;;) {
        terminal_follow_size();
        paint_bottom_line(question, false);
        key = input_wait_key();  // the save questions ask until they get an answer
        if (key != K_NONE)
            break;
        clearok(curscr, TRUE);  // as in edit_line
    }
    if (key >= 0 && key < 256)
        return tolower(key);
    return key;
}

int prompt_line(const char *question, char *buffer, int max)
{
    std::string answer;
    cancelled = !edit_line(question, answer, max);
    memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
    return cancelled ? -1 : 0;
}

bool prompt_cancelled()
{
    return cancelled;
}

void prompt_string()
{
    prompt_line(STRING_QUESTION, search_input, sizeof search_input - 1);
}
