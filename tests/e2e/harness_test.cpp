// Self-test of the end-to-end harness, driven by small shell commands
// instead of the editor: screen cells and colours, the cursor, keys, the
// output streams, exit statuses, signals, resizing and fixture files.
#include "harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>

#include <filesystem>

namespace {

using namespace std::chrono_literals;

// A session running `script` in /bin/sh; `args` become $0, $1, ...
e2e::Options shell(std::string script, std::vector<std::string> args = {})
{
    e2e::Options options;
    options.program = "/bin/sh";
    options.args = {"-c", std::move(script)};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
}

TEST(Harness, CellsColoursAndCursor)
{
    // The escapes give "red" red on blue, then a reset "|", then R, B, D and U with reverse,
    // blink, bold and underline, each reset by SGR 0. CSI 5;10H is 1-based, so x lands at 0-based
    // (4, 9); exec sleep keeps the screen from changing.
    e2e::Session s(shell(
        R"(printf '\033[31;44mred\033[0m|\033[7mR\033[0m\033[5mB\033[0m\033[1mD\033[0m\033[4mU\033[0m\033[5;10Hx'; exec sleep 60)"));
    ASSERT_TRUE(s.wait_text("red|RBDU"));
    // The x written at column 9 moves the cursor on to column 10.
    ASSERT_TRUE(s.wait_cursor(4, 10));

    e2e::Cell red = s.cell(0, 0);
    EXPECT_EQ(red.ch, U'r');
    EXPECT_EQ(red.text, "r");
    EXPECT_EQ(red.fg, e2e::color::red);
    EXPECT_EQ(red.bg, e2e::color::blue);
    EXPECT_FALSE(red.reverse || red.blink || red.bold || red.underline);

    // The bar comes right after SGR 0, so both colours are the terminal default, not a palette
    // index.
    e2e::Cell bar = s.cell(0, 3);
    EXPECT_EQ(bar.fg, e2e::color::term_default);
    EXPECT_EQ(bar.bg, e2e::color::term_default);

    // Columns 4 to 7 hold R, B, D and U, and each should have exactly one attribute set.
    struct {
        int col;
        bool reverse, blink, bold, underline;
    } const attrs[] = {{4, true, false, false, false},
                       {5, false, true, false, false},
                       {6, false, false, true, false},
                       {7, false, false, false, true}};
    for (const auto &a : attrs) {
        e2e::Cell c = s.cell(0, a.col);
        SCOPED_TRACE(testing::Message() << "column " << a.col << ": " << c);
        EXPECT_EQ(c.reverse, a.reverse);
        EXPECT_EQ(c.blink, a.blink);
        EXPECT_EQ(c.bold, a.bold);
        EXPECT_EQ(c.underline, a.underline);
    }

    EXPECT_EQ(s.cell(4, 9).ch, U'x');
    // A cell nothing has written reads as a single blank.
    EXPECT_EQ(s.cell(4, 8).text, " ");  // never written
    // row() gives every one of the default 80 cells: 9 blanks, the x, then 70 blanks.
    EXPECT_EQ(s.row(4), std::string(9, ' ') + "x" + std::string(70, ' '));
    EXPECT_EQ(s.row_trimmed(4), "         x");
    EXPECT_TRUE(s.running());
}

TEST(Harness, StreamsAndExitStatus)
{
    struct {
        const char *script;
        int status;
        const char *out;
        const char *err;
    } const cases[] = {
        {"exit 0", 0, "", ""},
        {"echo out; echo err >&2; exit 3", 3, "out\r\n", "err\n"},
        {"printf 'a\\nb' >&2; printf 'usage'; exit 1", 1, "usage", "a\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        e2e::Session s(shell(c.script));
        // wait_exit also reads the rest of the output, so output() and err() are complete below.
        EXPECT_EQ(s.wait_exit(), c.status);
        EXPECT_EQ(s.term_signal(), 0);
        EXPECT_EQ(s.output(), c.out);  // the terminal turns "\n" into "\r\n"
        // Standard error is a plain pipe, so no "\r" is added to its newlines.
        EXPECT_EQ(s.err(), c.err);
        EXPECT_FALSE(s.running());
    }
}

TEST(Harness, ProgramThatCannotStart)
{
    e2e::Session s({.program = "/nonexistent/program"});
    // The test expects a program that cannot be executed to exit with 127, with the failing path
    // named on standard error.
    EXPECT_EQ(s.wait_exit(), 127);
    EXPECT_NE(s.err().find("/nonexistent/program"), std::string::npos) << s.err();
}

TEST(Harness, SignalsEndTheProgram)
{
    e2e::Session killed(shell("echo ready; exec sleep 60"));
    ASSERT_TRUE(killed.wait_text("ready"));
    // sleep replaced the shell through exec and has the default SIGTERM action, so the process
    // dies of the signal.
    killed.signal(SIGTERM);
    EXPECT_EQ(killed.wait_exit(), -1);
    EXPECT_EQ(killed.term_signal(), SIGTERM);

    // The trap makes the shell exit normally with status 2. The handler runs only once the current
    // sleep 1 returns, well within the time-out.
    e2e::Session trapped(shell("trap 'echo caught >&2; exit 2' INT; echo ready; while :; do sleep 1; done"));
    ASSERT_TRUE(trapped.wait_text("ready"));
    trapped.signal(SIGINT);
    EXPECT_EQ(trapped.wait_exit(), 2);
    EXPECT_EQ(trapped.err(), "caught\n");
}

TEST(Harness, KeysArriveAsTheTerminalSendsThem)
{
    // Raw mode without echo gives cat each key byte as it comes. It also turns off output
    // processing, hence the explicit "\r\n". cat -vT shows ESC as ^[, DEL as ^? and Tab as ^I.
    e2e::Session s(shell("stty raw -echo; printf 'ready\\r\\n'; exec cat -vT"));
    ASSERT_TRUE(s.wait_text("ready"));
    s.key(e2e::Key::Up);
    s.key(e2e::Key::PageDown, 2);
    s.key(e2e::Key::Backspace);
    s.key(e2e::Key::Home);
    s.key(e2e::Key::Tab);
    s.send("q");
    // Row 1, because "ready" took row 0. PageDown appears twice, and Backspace on xterm-256color
    // is DEL (^?).
    EXPECT_TRUE(s.wait_row(1, "^[OA^[[6~^[[6~^?^[OH^Iq"));
}

TEST(Harness, IdleMeansWaitingForTheNextKey)
{
    // The pause between reading a line and answering it is the program's own
    // work: wait_idle must not return while it runs.
    e2e::Session s(shell("printf 'ready\\r\\n'; while IFS= read -r line; do sleep 0.3; printf 'got %s\\r\\n' "
                         "\"$line\"; done"));
    // Idle here means the prompt is drawn and the shell sits in read.
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.row_trimmed(0), "ready");
    for (const char *line : {"abc", "de"}) {
        // In cooked mode the terminal turns "\r" into a newline for read and echoes the line,
        // which adds the typed text to the screen.
        s.send(std::string(line) + "\r");
        // The 0.3 s sleep after each read is work, not idleness, so "got" must already be on the
        // screen when this returns.
        ASSERT_TRUE(s.wait_idle());
        EXPECT_NE(s.screen().find(std::string("got ") + line), std::string::npos) << s.dump();
    }
    // The 29 characters are "ready\n" (6), "abc\n" (4), "got abc\n" (8), "de\n" (3), "got de\n"
    // (7) and the empty next row (1).
    EXPECT_EQ(s.screen().substr(0, 29), "ready\nabc\ngot abc\nde\ngot de\n\n");
}

TEST(Harness, KeySequencesComeFromTerminfo)
{
    using K = e2e::Key;
    struct {
        K key;
        const char *xterm;
        const char *vt100;
    } const cases[] = {
        {K::Up, "\033OA", "\033OA"},
        {K::Down, "\033OB", "\033OB"},
        {K::Right, "\033OC", "\033OC"},
        {K::Left, "\033OD", "\033OD"},
        {K::Home, "\033OH", "\033OH"},
        {K::End, "\033OF", "\033OF"},
        {K::PageUp, "\033[5~", "\033[5~"},
        {K::PageDown, "\033[6~", "\033[6~"},
        {K::Tab, "\t", "\t"},
        {K::Enter, "\r", "\r"},
        {K::Escape, "\033", "\033"},
        {K::Backspace, "\177", "\b"},
        {K::Delete, "\033[3~", "\033[3~"},
    };
    for (const auto &c : cases) {
        // The key's enum value tells the failing case apart in the trace.
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(e2e::key_sequence("xterm-256color", c.key), c.xterm);
        // vt100 describes only the arrows and Backspace; the rest fall back to xterm.
        EXPECT_EQ(e2e::key_sequence("vt100", c.key), c.vt100);
        // An unknown TERM uses the xterm fallback for every key.
        EXPECT_EQ(e2e::key_sequence("no-such-terminal", c.key), c.xterm);
    }
}

TEST(Harness, EnvironmentArgumentsAndDirectory)
{
    e2e::TempDir dir;
    std::string cwd = dir.mkdir("work");
    // The extra arguments become $0 = "zero" and $1 = "one". tr turns the NULs of /proc/$$/cmdline
    // into spaces, and row_trimmed drops the trailing one.
    e2e::Options options =
        shell("printf '%s|%s|%s|%s|%s|' \"$TERM\" \"$FOO\" \"${LINES-none}\" \"$(pwd)\" \"$1\"; "
              "tr '\\000' ' ' < /proc/$$/cmdline",
              {"zero", "one"});
    options.term = "vt100";
    // "LINES" removes the variable, so ${LINES-none} expands to "none".
    options.env = {"FOO=bar", "LINES"};
    options.cwd = cwd;
    options.argv0 = "custom-name";
    // 200 columns keep the long line, with the temporary path and the whole script, on row 0
    // without wrapping.
    options.cols = 200;
    e2e::Session s(options);
    ASSERT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.row_trimmed(0),
              "vt100|bar|none|" + cwd + "|one|custom-name -c " + options.args[1] + " zero one");
}

TEST(Harness, HomeIsAFreshDirectoryUnlessGiven)
{
    std::string home;
    {
        // ls -A counts every entry except . and .., so a fresh HOME gives 0.
        e2e::Session s(shell("printf '%s|' \"$HOME\"; ls -A \"$HOME\" | wc -l"));
        ASSERT_EQ(s.wait_exit(), 0);
        home = s.home();
        ASSERT_NE(home, "");
        EXPECT_EQ(s.row_trimmed(0), home + "|0");
        EXPECT_TRUE(std::filesystem::is_directory(home));
    }
    // The HOME the session made itself is removed when the session goes away.
    EXPECT_FALSE(std::filesystem::exists(home));

    e2e::TempDir dir;
    {
        // The designated initialisers follow the declaration order of Options: args, home,
        // program.
        e2e::Session s({.args = {"-c", "printf %s \"$HOME\""}, .home = dir.path(), .program = "/bin/sh"});
        ASSERT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(s.row_trimmed(0), dir.path());
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(Harness, ResizeReachesTheProgramAndTheScreen)
{
    // The first size goes to row 0. read holds the shell until Enter, so the resize lands before
    // the second stty size on row 2 (row 1 is the echoed empty line). CSI 12;45H puts z at 0-based
    // (11, 44).
    e2e::Options options = shell("stty size; read line; stty size; printf '\\033[12;45Hz'; exec sleep 60");
    options.rows = 10;
    options.cols = 40;
    e2e::Session s(options);
    ASSERT_TRUE(s.wait_row(0, "10 40"));
    // The size is updated at once, without reading any output.
    s.resize(12, 50);
    EXPECT_EQ(s.rows(), 12);
    EXPECT_EQ(s.cols(), 50);
    s.key(e2e::Key::Enter);
    EXPECT_TRUE(s.wait_row(2, "12 50"));
    EXPECT_TRUE(s.wait_cursor(11, 45));
    EXPECT_EQ(s.cell(11, 44).ch, U'z');
}

TEST(Harness, TerminalQueriesAreAnswered)
{
    // CSI 5;7H moves the cursor to 0-based (4, 6). CSI 6n asks for its position, and the 6-byte
    // answer "\033[5;7R" is sent back as input. head reads it and cat -v prints it at that spot,
    // hence six leading blanks.
    e2e::Session s(shell("stty raw -echo; printf '\\033[5;7H\\033[6n'; head -c 6 | cat -v; exec sleep 60"));
    EXPECT_TRUE(s.wait_row(4, "      ^[[5;7R"));
}

TEST(Harness, FailedWaitShowsTheScreen)
{
    e2e::Options options = shell("printf 'hello'; exec sleep 60");
    // A short time-out makes each expected failure come quickly.
    options.timeout = 300ms;
    e2e::Session s(options);
    ASSERT_TRUE(s.wait_text("hello"));
    EXPECT_NONFATAL_FAILURE(s.wait_text("absent"), "timed out after 300 ms");
    // The failure message holds the framed screen with its row numbers.
    EXPECT_NONFATAL_FAILURE(s.wait_row(0, "absent"), "  0 |hello ");
    // After "hello" the cursor stands at column 5 of row 0.
    EXPECT_NONFATAL_FAILURE(s.wait_cursor(3, 3), "cursor at (row 0, col 5)");

    // The program exits at once, so each wait fails as soon as that is known. Every check looks
    // for a different part of the same message.
    e2e::Session ended(shell("printf bye >&2"));
    EXPECT_NONFATAL_FAILURE(ended.wait_text("absent"), "the program ended");
    EXPECT_NONFATAL_FAILURE(ended.wait_text("absent"), "standard error:\nbye\n");
    EXPECT_NONFATAL_FAILURE(ended.wait_text("absent"), "exited with status 0");
}

TEST(Harness, DestructorKillsAndReaps)
{
    pid_t pid;
    {
        e2e::Session s(shell("echo ready; exec sleep 60"));
        ASSERT_TRUE(s.wait_text("ready"));
        pid = s.pid();
        ASSERT_GT(pid, 0);
    }
    // errno is cleared so that ECHILD can only come from this waitpid.
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);  // already reaped: no zombie left
}

TEST(FixtureFiles, WriteReadSparseAndCleanUp)
{
    std::string root;
    {
        e2e::TempDir dir;
        root = dir.path();
        // bytes() keeps 0x00 and 0xff as single bytes, giving 4 in all.
        std::string data = e2e::bytes({0x00, 0x41, 0xff, 0x0a});
        ASSERT_EQ(data.size(), 4u);
        std::string path = dir.write("f.bin", data);
        EXPECT_EQ(path, root + "/f.bin");
        EXPECT_EQ(e2e::read_file(path), data);

        struct stat st;
        std::string ro = dir.write("ro", "x", 0444);
        ASSERT_EQ(stat(ro.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);

        // 64ull << 30 is 64 GiB. st_blocks counts 512-byte units, so under 1024 means under 512
        // KiB is allocated.
        std::string big = dir.sparse("big", 64ull << 30);
        ASSERT_EQ(stat(big.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 64ll << 30);
        EXPECT_LT(st.st_blocks, 1024);  // no data blocks behind it

        std::string locked = dir.mkdir("locked");
        e2e::write_file(locked + "/inner", "y");
        // The directory with mode 0 cannot be listed, yet the TempDir destructor must still remove
        // it and the file inside, which the check after the block requires.
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);  // removal must still succeed
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
