// Waiting for keys and decoding them from the terminal's bytes, and telling
// a wait that was only interrupted from input that is gone for good.
//
// The terminal library's keypad translation is off: every byte comes here
// as it was sent. A sequence that begins with ESC is read to its end by the
// shape of the sequence (CSI: ESC [ up to a byte from 0x40 to 0x7E; SS3:
// ESC O and one more byte; anything else: ESC and one byte), each byte
// after the ESC waited for at most the Esc delay. The sequence is then
// looked up among the common forms of the keys the program knows and among
// the strings the terminal database gives for them; anything else is
// dropped whole.
#include "screen/input.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "core/work.h"
#include "pconfig/pconfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

static_assert(K_NONE == ERR && K_DOWN == KEY_DOWN && K_UP == KEY_UP && K_LEFT == KEY_LEFT &&
              K_RIGHT == KEY_RIGHT && K_HOME == KEY_HOME && K_NPAGE == KEY_NPAGE && K_PPAGE == KEY_PPAGE &&
              K_END == KEY_END && K_DC == KEY_DC && K_IC == KEY_IC);

namespace {

// Longest sequence kept for the lookup; longer ones are read to their end
// all the same, and never name a key.
constexpr int SEQ_MAX = 32;
// Bytes after an ESC that arrive later than this end the sequence.
constexpr int ESC_DELAY_MS = 50;

// Whether standard input has nothing more to give: hung up, or readable
// with no byte waiting, which is the end of a file or pipe. A terminal
// that is merely quiet is not ready at all.
bool input_gone()
{
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0)
        return r < 0 && errno != EINTR;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    int waiting = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

// One byte, waiting at most timeout_ms (-1: no limit); ERR when none came.
int read_byte(int timeout_ms)
{
    wtimeout(stdscr, timeout_ms);
    int c = wgetch(stdscr);
    wtimeout(stdscr, -1);
    return c;
}

bool is_final(int c)
{
    return c >= 0x40 && c <= 0x7E;
}

// The keys of the terminal database that the program knows.
struct db_key {
    const char *cap;
    int key;
};
const db_key DB_KEYS[] = {
    {"kcuu1", K_UP}, {"kcud1", K_DOWN}, {"kcub1", K_LEFT}, {"kcuf1", K_RIGHT}, {"khome", K_HOME},
    {"kend", K_END}, {"kpp", K_PPAGE},  {"knp", K_NPAGE},  {"kich1", K_IC},    {"kdch1", K_DC},
};

// The database string of cap for the current terminal, or null.
const char *db_string(const char *cap)
{
    if (!cur_term)
        return nullptr;
    const char *s = tigetstr(const_cast<char *>(cap));
    if (!s || s == reinterpret_cast<const char *>(-1) || s[0] != 27)
        return nullptr;
    return s;
}

// Whether seq is a proper beginning of a database key string, which then
// goes on past where the shape of the sequence ended it.
bool db_prefix(const unsigned char *seq, int len)
{
    for (const db_key &k : DB_KEYS) {
        const char *s = db_string(k.cap);
        if (s && static_cast<int>(strlen(s)) > len && memcmp(s, seq, static_cast<size_t>(len)) == 0)
            return true;
    }
    return false;
}

int db_lookup(const unsigned char *seq, int len)
{
    for (const db_key &k : DB_KEYS) {
        const char *s = db_string(k.cap);
        if (s && static_cast<int>(strlen(s)) == len && memcmp(s, seq, static_cast<size_t>(len)) == 0)
            return k.key;
    }
    return K_UNKNOWN;
}

// Arrows, Home and End by their final letter (CSI and SS3 alike).
int letter_key(int c)
{
    switch (c) {
    case 'A': return K_UP;
    case 'B': return K_DOWN;
    case 'C': return K_RIGHT;
    case 'D': return K_LEFT;
    case 'H': return K_HOME;
    case 'F': return K_END;
    }
    return K_UNKNOWN;
}

// The keys of ESC [ n ~ by n.
int tilde_key(int n)
{
    switch (n) {
    case 1:
    case 7: return K_HOME;
    case 4:
    case 8: return K_END;
    case 2: return K_IC;
    case 3: return K_DC;
    case 5: return K_PPAGE;
    case 6: return K_NPAGE;
    }
    return K_UNKNOWN;
}

// ESC [ params final, where params are digits and ';'. A modifier after the
// first parameter (ESC [ 1 ; 5 A for Ctrl+Up) leaves the plain key.
int csi_key(const unsigned char *p, int len)
{
    int final = p[len - 1];
    int n = 0, digits = 0, i = 0;
    for (; i < len - 1 && p[i] >= '0' && p[i] <= '9'; i++, digits++) {
        n = n * 10 + (p[i] - '0');
        if (n > 1000)
            return K_UNKNOWN;
    }
    if (i < len - 1 && p[i] != ';')
        return K_UNKNOWN;
    for (int j = i; j < len - 1; j++)
        if (!(p[j] == ';' || (p[j] >= '0' && p[j] <= '9')))
            return K_UNKNOWN;
    if (final == '~')
        return digits ? tilde_key(n) : K_UNKNOWN;
    if (digits && n != 1)
        return K_UNKNOWN;
    return letter_key(final);
}

// ESC O final, also with a modifier digit before the letter (ESC O 5 A).
int ss3_key(const unsigned char *p, int len)
{
    if (len == 1)
        return letter_key(p[0]);
    if (len == 2 && p[0] >= '0' && p[0] <= '9')
        return letter_key(p[1]);
    return K_UNKNOWN;
}

// Reads the rest of a sequence that began with ESC into seq (which holds
// the ESC) and returns its length; bytes past SEQ_MAX are read and dropped.
int read_sequence(unsigned char *seq)
{
    int len = 1;
    auto add = [&](int c) {
        if (len < SEQ_MAX)
            seq[len] = static_cast<unsigned char>(c);
        len++;
    };
    int c = read_byte(ESC_DELAY_MS);
    if (c == ERR)
        return len;
    add(c);
    if (c == '[') {
        // ESC [ [ x: the first function keys of some consoles.
        bool first = true;
        while ((c = read_byte(ESC_DELAY_MS)) != ERR) {
            add(c);
            if (first && c == '[') {
                if ((c = read_byte(ESC_DELAY_MS)) != ERR)
                    add(c);
                break;
            }
            first = false;
            if (is_final(c))
                break;
        }
    } else if (c == 'O') {
        // A modifier digit may come before the final letter.
        while ((c = read_byte(ESC_DELAY_MS)) != ERR) {
            add(c);
            if (!(c >= '0' && c <= '9') || len > 3)
                break;
        }
    }
    while (len < SEQ_MAX && db_prefix(seq, len) && (c = read_byte(ESC_DELAY_MS)) != ERR)
        add(c);
    return len;
}

// One key, the first byte waited for at most timeout_ms; K_NONE when no
// byte came, K_UNKNOWN for a sequence that names no key.
int read_key(int timeout_ms)
{
    int c = read_byte(timeout_ms);
    if (c != K_ESC)
        return c;
    unsigned char seq[SEQ_MAX + 1];  // one more for the Alt form's inner sequence
    seq[0] = K_ESC;
    int len = read_sequence(seq);
    if (len == 2 && seq[1] == K_ESC) {
        // ESC ESC is one Esc, unless a sequence follows at once: then it
        // is that key with Alt, which acts as the plain key.
        len = read_sequence(seq + 1) + 1;
        if (len == 2)
            return K_ESC;
        return len > SEQ_MAX ? K_UNKNOWN : input_decode(seq + 1, len - 1);
    }
    return len > SEQ_MAX ? K_UNKNOWN : input_decode(seq, len);
}

}  // namespace

int input_decode(const unsigned char *seq, int len)
{
    if (len <= 1 || (len == 2 && seq[1] == K_ESC))
        return K_ESC;
    int key = K_UNKNOWN;
    if (seq[1] == '[' && len >= 3 && is_final(seq[len - 1]) && !(len == 4 && seq[2] == '['))
        key = csi_key(seq + 2, len - 2);
    else if (seq[1] == 'O' && len >= 3)
        key = ss3_key(seq + 2, len - 2);
    return key != K_UNKNOWN ? key : db_lookup(seq, len);
}

void input_check(int key)
{
    if (key != ERR || !input_gone())
        return;
    restore_terminal();
    pconfig_free();
    fprintf(stderr, "%s: no more input from the terminal, exiting.\n", editor.prog_name.c_str());
    exit(1);
}

int input_wait_key()
{
    for (;;) {
        work_check();  // one that came while the screen was drawn
        int key = read_key(-1);
        work_check();
        input_check(key);
        if (key != K_UNKNOWN)
            return key;
    }
}

int input_poll_key()
{
    int key;
    while ((key = read_key(0)) == K_UNKNOWN) {
    }
    return key;
}

void input_discard()
{
    flushinp();
}
