// Progress and cancel of long work: a clock started at progress_begin, the
// bottom line redrawn at most ten times a second after the first half
// second, and typed keys read without waiting.
#include "screen/progress.h"
#include "screen/input.h"
#include "screen/prompt.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int64_t SHOW_AFTER_NS = 500'000'000;
constexpr int64_t REDRAW_NS = 100'000'000;
constexpr int64_t KEYS_NS = 20'000'000;

bool running = false;
bool can_cancel = false;
bool cancelled = false;
std::string label;
int64_t started = 0;
int64_t last_draw = 0;
int64_t last_keys = 0;

int64_t now_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Reads what was typed so far without waiting: Esc cancels, the rest is
// dropped.
void read_keys()
{
    for (int key; (key = input_poll_key()) != K_NONE;) {
        if (key == K_ESC && can_cancel)
            cancelled = true;
    }
}

void draw(int64_t done, int64_t total)
{
    int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    if (percent > 100)
        percent = 100;
    char text[160];
    snprintf(text, sizeof text, "%s... %d%%%s", label.c_str(), percent, can_cancel ? " (Esc cancels)" : "");
    show_message(text);
}

}  // namespace

void progress_begin(const char *what, bool cancellable)
{
    running = true;
    can_cancel = cancellable;
    cancelled = false;
    label = what;
    started = now_ns();
    last_draw = 0;
    last_keys = started;
}

bool progress_step(int64_t done, int64_t total)
{
    if (!running)
        return true;
    int64_t now = now_ns();
    if (now - last_keys >= KEYS_NS) {
        last_keys = now;
        read_keys();
    }
    if (now - started >= SHOW_AFTER_NS && now - last_draw >= REDRAW_NS) {
        last_draw = now;
        draw(done, total);
    }
    return !cancelled;
}

void progress_relabel(const char *what, bool cancellable)
{
    label = what;
    can_cancel = cancellable;
    last_draw = 0;
}

bool progress_cancelled()
{
    return cancelled;
}

void progress_end()
{
    running = false;
}
