// SIGINT and SIGTERM while the editor is busy or waiting somewhere other
// than the main loop: a fill of a large range (cut short), a save's backup
// copy, the help screen, a number question with part of an answer typed,
// and a yes/no question. Each ends with the signal's number as the status, the
// message on standard error, the terminal restored and the file as it was
// on disk. Also SIGHUP and SIGQUIT, which keep their default action.
#include "../common/expected.h"
#include "editing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One step: text to type, then text to wait for on the screen. (Never a
// passing state such as the cursor between two screens: a busy machine
// may not show it before it is gone.)
struct Step {
    std::string send;
    std::string wait;
};

struct SignalCase {
    const char *name;
    std::vector<Step> steps;
};

std::string message(int sig)
{
    return "\nvexa: received signal " + std::to_string(sig) + ", exiting.\n";
}

void run_steps(e2e::Session &s, const std::vector<Step> &steps)
{
    for (const Step &st : steps) {
        s.send(st.send);
        ASSERT_TRUE(s.wait_text(st.wait));
    }
}

TEST(Signals, WhileWaitingOutsideTheMainLoop)
{
    const std::vector<SignalCase> cases = {
        {"help screen", {{"h", "display this help screen"}}},
        {"number question, half answered", {{"j", "Enter offset"}, {"12", "033): 12"}}},
        {"yes/no question", {{"41", "f.bin*"}, {"s", "Are you sure you want to save (y/n)?"}}},
    };
    for (const SignalCase &c : cases) {
        for (int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(sig));
            e2e::TempDir dir;
            const std::string content = "precious bytes, not to be changed by a signal\n";
            std::string path = dir.write("f.bin", content);
            e2e::Session s({.args = {path}});
            ASSERT_TRUE(s.wait_text(" offset: 0x"));
            run_steps(s, c.steps);
            s.signal(sig);
            EXPECT_EQ(s.wait_exit(), sig);
            EXPECT_EQ(s.err(), message(sig));
            EXPECT_FALSE(s.altscreen());
            EXPECT_EQ(e2e::read_file(path), content);
        }
    }
}

int byte_on_disk(const std::string &path, int64_t offset)
{
    int fd = open(path.c_str(), O_RDONLY);
    unsigned char b = 0;
    ssize_t n = fd < 0 ? -1 : pread(fd, &b, 1, offset);
    if (fd >= 0)
        close(fd);
    return n == 1 ? b : -1;
}

constexpr int64_t MIB = int64_t{1} << 20;
constexpr int64_t GIB = int64_t{1} << 30;

// The l command filling [0, end] with 0x41, ended by the Enter that starts
// the fill and a wait for what the screen shows after it.
std::vector<Step> fill_steps(int64_t end, const std::string &then)
{
    return {{"l", "Enter start offset: "},
            {"0\r", "Enter end offset: "},
            {std::to_string(end) + "\r", "Fill with byte: "},
            {"65\r", then}};
}

// A fill of a range larger than the window budget forces the windows it has
// filled out to the file as it goes, in order, and keeps less than 2 MiB of
// them in memory; what was in memory is lost when the process ends. So 4 MiB
// below the end of the range, a fill that ran to its end has left the fill
// byte on disk, and a fill cut short by the signal has not. The first case
// is that control: the whole fill of a smaller range, then quitting without
// saving. In every case each byte holds its old value (0) or the fill byte,
// and the bytes past the range and the size never change.
TEST(Signals, DuringAFillCutItShort)
{
    struct FillCase {
        const char *name;
        int64_t end;  // last offset of the range
        int sig;      // 0: the fill runs to its end, then q and n
    };
    const FillCase cases[] = {
        {"whole fill, no signal", 16 * MIB - 1, 0},
        {"SIGINT", GIB - 1, SIGINT},
        {"SIGTERM", GIB - 1, SIGTERM},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        const int64_t size = 2 * GIB;
        std::string path = dir.sparse("big", static_cast<uint64_t>(size));
        // With a signal, the fault library makes each write of the fill
        // pause, so that the signal surely comes while it shows its progress
        // and long before its end; without, the fill runs at full speed.
        e2e::Session s(
            {.args = {path}, .env = c.sig != 0 ? editing::fault_env("slow") : std::vector<std::string>{}});
        ASSERT_TRUE(s.wait_text(" offset: 0x"));
        run_steps(s, fill_steps(c.end, c.sig != 0 ? "Filling..." : "big*"));
        if (c.sig != 0) {
            s.signal(c.sig);
            EXPECT_EQ(s.wait_exit(), c.sig);
            EXPECT_EQ(s.err(), message(c.sig));
        } else {
            ASSERT_TRUE(s.wait_text("big*"));
            ASSERT_TRUE(s.wait_row_contains(1, "00000000:    41 41"));
            s.send("q");
            ASSERT_TRUE(s.wait_text("(y/n/c)?"));
            s.send("n");
            EXPECT_EQ(s.wait_exit(), 0);
        }
        EXPECT_FALSE(s.altscreen());
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, size);
        const int64_t probe = c.end + 1 - 4 * MIB;
        EXPECT_EQ(byte_on_disk(path, probe), c.sig != 0 ? 0 : 0x41) << "offset " << probe;
        for (int64_t at : {int64_t{0}, int64_t{8192}, c.end / 2, c.end}) {
            int b = byte_on_disk(path, at);
            EXPECT_TRUE(b == 0 || b == 0x41) << "offset " << at << " holds " << b;
        }
        for (int64_t at : {c.end + 1, size - 1})
            EXPECT_EQ(byte_on_disk(path, at), 0) << "offset " << at;
    }
}

// A save's backup copy of the whole file comes before any write to the
// file itself, so a signal during the copy leaves the file as it was, no
// backup and no temporary file. The fault library slows the copy (reads
// and writes of 1 MiB, 50 ms each) so that the signal surely comes while
// "Writing backup..." is shown.
TEST(Signals, DuringTheBackupCopyOfASave)
{
    const std::string content(16 * MIB, 'v');
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        e2e::TempDir dir;
        std::string path = dir.write("big", content);
        e2e::Session s({.args = {path}, .env = editing::fault_env("copy_file_range,slow")});
        ASSERT_TRUE(s.wait_text(" offset: 0x"));
        run_steps(s, {{"41", "big*"}, {"s", "(y/n)?"}, {"y", "Writing backup..."}});
        s.signal(sig);
        EXPECT_EQ(s.wait_exit(), sig);
        EXPECT_EQ(s.err(), message(sig));
        EXPECT_FALSE(s.altscreen());
        EXPECT_TRUE(e2e::read_file(path) == content) << "the file changed";
        EXPECT_EQ(expected::names_in(dir.path()), std::set<std::string>{"big"});
    }
}

// SIGHUP and SIGQUIT (Ctrl-\ on the keyboard) keep their default action,
// so the process is killed by them, but with the terminal restored first.
TEST(Signals, HangUpAndQuitRestoreTheTerminal)
{
    struct rlimit no_core = {0, 0};  // SIGQUIT would dump one
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
    for (int sig : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        e2e::TempDir dir;
        const std::string content = "precious bytes\n";
        std::string path = dir.write("f.bin", content);
        e2e::Session s({.args = {path}});
        ASSERT_TRUE(s.wait_text(" offset: 0x"));
        s.send("41");
        ASSERT_TRUE(s.wait_text("f.bin*"));
        s.signal(sig);
        EXPECT_EQ(s.wait_exit(), -1);
        EXPECT_EQ(s.term_signal(), sig);
        EXPECT_FALSE(s.altscreen());
        EXPECT_EQ(e2e::read_file(path), content);
    }
}

}  // namespace
