// SIGINT and SIGTERM. While curses owns the terminal the handler only notes
// the signal; blocking waits return early (no SA_RESTART) and long operations
// poll signal_check, so the terminal is restored outside the handler. A timer
// then ticks every 50 ms to interrupt a read that began just after the
// signal. If the program does not reach a check within two seconds, or
// before curses is set up, the handler ends the process itself.
//
// SIGTSTP (Ctrl-Z) is noted the same way, and taken at the next check:
// during a wait for a key, or at the next progress check of long work,
// which goes on after the continue. The terminal is given back, the
// process stops with the signal's default action, and once continued the
// terminal is taken over again and the whole screen sent as it was. A
// SIGCONT after a stop that was not ours (SIGSTOP) does the same.
//
// SIGWINCH only notes that the terminal changed size and ends a blocked
// read, so that whoever waits for a key follows the new size at once; a
// few ticks of the timer end a read that began just after it.
//
// SIGHUP and SIGQUIT end the process as they always do, after the
// terminal has been restored.
//
// Also SIGBUS, which a read of a mapped window raises once the file has
// been cut shorter on disk by another process, or when its page cannot be
// read (an I/O error, a hole on a full filesystem): the process ends at
// once, saying which.
//
// SIGXFSZ is ignored: a write past the file-size limit then fails with
// EFBIG, and the save reports it instead of the editor dying.
//
// Every way out removes a backup's temporary file first.
#include "core/signals.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "core/work.h"
#include "filemap/filemap.h"
#include "filemap/save.h"
#include "pconfig/pconfig.h"
#include "screen/progress.h"
#include "screen/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t pending = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_pending = 0;
volatile sig_atomic_t continued = 0;

// Async-signal-safe form of signal_exit, for use inside the handlers:
// the terminal comes back through write and tcsetattr alone.
[[noreturn]] void exit_from_handler(int sig)
{
    backup_discard_temp();
    restore_terminal_safe();
    char num[16];
    int i = sizeof num;
    int v = sig;
    do {
        num[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && i > 0);
    write_stderr("\n", 1);
    write_stderr(editor.prog_name.data(), editor.prog_name.size());
    write_stderr(": received signal ", 18);
    write_stderr(num + i, sizeof num - i);
    write_stderr(", exiting.\n", 11);
    _exit(sig);
}

// Ticks of the timer that on_signal starts, and how many it takes before
// the handler gives up waiting for a check.
volatile sig_atomic_t ticks = 0;
constexpr int TICK_USEC = 50000;
constexpr int GIVE_UP_TICKS = 40;  // two seconds

void set_ticking(bool on)
{
    struct itimerval t;
    memset(&t, 0, sizeof t);
    if (on)
        t.it_interval.tv_usec = t.it_value.tv_usec = TICK_USEC;
    setitimer(ITIMER_REAL, &t, nullptr);
}

void on_signal(int sig)
{
    if (pending || !terminal_active())
        exit_from_handler(pending ? pending : sig);
    pending = sig;
    ticks = 0;
    // A signal that lands just before a blocking read (or between the
    // reads of a line of input) does not interrupt it; the ticks do.
    set_ticking(true);
}

// A tick only interrupts whatever read is blocked, so that the program
// reaches its next check; after two seconds without one, the process is
// ended from here, with async-signal-safe calls only.
// Ticks still owed to a size change, and how many it gets: a read that
// began just after the change would otherwise wait for the next key
// before the new size is followed.
volatile sig_atomic_t resize_ticks = 0;
constexpr int RESIZE_TICKS = 3;

void on_alarm(int)
{
    ticks = ticks + 1;
    if (pending && ticks >= GIVE_UP_TICKS)
        exit_from_handler(pending);
    if (resize_ticks > 0)
        resize_ticks = resize_ticks - 1;
    if (!pending && !stop_pending && resize_ticks == 0)
        set_ticking(false);
}

void on_resize(int)
{
    resized = 1;
    resize_ticks = RESIZE_TICKS;
    set_ticking(true);
}

// Stops the process by the default action of SIGTSTP, which this handler
// replaces until the process goes on.
void stop_now()
{
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
}

void on_stop(int);

void on_continue(int)
{
    continued = 1;
}

// Before the terminal is ours, and after, the stop comes at once.
void on_stop(int)
{
    if (!terminal_active()) {
        stop_now();
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = on_stop;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTSTP, &sa, nullptr);
        return;
    }
    stop_pending = 1;
    if (!pending)
        set_ticking(true);  // a read that began just before is interrupted
}

// Without SA_RESTART in flags, a blocked read returns EINTR.
void install(int sig, void (*fn)(int), int flags = 0)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

bool in_a_window(const void *addr)
{
    auto *p = static_cast<const uint8_t *>(addr);
    for (const map_window &w : editor.windows)
        if (p >= w.data && p < w.data + w.length)
            return true;
    return false;
}

// An access to a mapped window past the new end of a file that shrank on
// disk. Any other bus error gets the terminal back and then its default
// action, as soon as the handler returns.
void on_bus_error(int, siginfo_t *info, void *)
{
    if (info->si_code > 0 && in_a_window(info->si_addr))
        filemap_read_fault();
    restore_terminal_safe();
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
}

// SIGHUP and SIGQUIT keep their default action (the end of the process,
// with a core dump for SIGQUIT), but the terminal is put back first.
void on_default_end(int sig)
{
    backup_discard_temp();
    restore_terminal_safe();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

namespace {

// Long work: a pending signal ends the process; then the progress shown
// and Esc read.
bool on_progress(int64_t done, int64_t total)
{
    signal_check();
    return progress_step(done, total);
}

}  // namespace

void signals_install()
{
    work_check_hook = signal_check;
    work_progress_hook = on_progress;
    install(SIGINT, on_signal);
    install(SIGTERM, on_signal);
    install(SIGALRM, on_alarm);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_bus_error;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, nullptr);
    install(SIGWINCH, on_resize);
    install(SIGCONT, on_continue);
    struct sigaction old_stop;
    if (sigaction(SIGTSTP, nullptr, &old_stop) == 0 && old_stop.sa_handler != SIG_IGN)
        install(SIGTSTP, on_stop);
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : {SIGHUP, SIGQUIT}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)  // nohup stays
            install(sig, on_default_end);
    }
}

int signal_resize_pending()
{
    return resized;
}

int signal_take_resize()
{
    int r = resized;
    resized = 0;
    return r;
}

int signal_pending()
{
    return pending;
}

namespace {

// The noted Ctrl-Z: terminal back, stop, and on continuing the terminal
// and the whole screen again.
void take_stop()
{
    stop_pending = 0;
    if (!pending)
        set_ticking(false);
    terminal_suspend();
    stop_now();
    install(SIGTSTP, on_stop);
    continued = 0;
    terminal_resume();
}

}  // namespace

void signal_check()
{
    if (pending)
        signal_exit(pending);
    if (stop_pending)
        take_stop();
    if (continued) {
        continued = 0;
        terminal_resume();
    }
}

void signal_exit(int sig)
{
    set_ticking(false);
    backup_discard_temp();
    restore_terminal();
    pconfig_free();
    fprintf(stderr, "\n%s: received signal %d, exiting.\n", editor.prog_name.c_str(), sig);
    exit(sig);
}
