// Keys as real terminals send them, sent as raw bytes through the
// pseudo-terminal rather than through the terminal database: every common
// form of the keys the editor knows moves the cursor as that key does, and
// sequences it does not know leave file, cursor and screen alone. Also Esc
// in prompts, the line editor at narrow widths, Ctrl-Z and the continue,
// terminal size changes, long paths on the top line, and terminals that
// cannot move the cursor.
#include "editing.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using e2e::Key;
using editing::letters;
using editing::offset_field;

const std::string SMCUP = "\033[?1049h";  // xterm-256color: alternate screen on
const std::string RMCUP = "\033[?1049l";  // and off

e2e::Options opts(const std::string &config, std::vector<std::string> args, int cols = 80, int rows = 24)
{
    args.insert(args.begin(), {"-c", config});
    e2e::Options o;
    o.args = std::move(args);
    o.cols = cols;
    o.rows = rows;
    return o;
}

bool jump(e2e::Session &s, const std::string &to)
{
    s.send("j");
    if (!s.wait_text("Enter offset"))
        return false;
    s.send(to + "\r");
    return s.wait_idle();
}

struct RawKeyCase {
    const char *raw;
    Key key;
};

TEST(Keys, RawSequencesActAsTheirKey)
{
    const std::vector<RawKeyCase> cases = {
        {"\033[A", Key::Up},        {"\033OA", Key::Up},          {"\033[1;5A", Key::Up},
        {"\033\033[A", Key::Up},    {"\033[B", Key::Down},        {"\033OB", Key::Down},
        {"\033[C", Key::Right},     {"\033OC", Key::Right},       {"\033[1;2C", Key::Right},
        {"\033[D", Key::Left},      {"\033OD", Key::Left},        {"\033[1~", Key::Home},
        {"\033[7~", Key::Home},     {"\033[H", Key::Home},        {"\033OH", Key::Home},
        {"\033[4~", Key::End},      {"\033[8~", Key::End},        {"\033[F", Key::End},
        {"\033OF", Key::End},       {"\033[1;5F", Key::End},      {"\033[5~", Key::PageUp},
        {"\033[6~", Key::PageDown}, {"\033[6;5~", Key::PageDown},
    };
    e2e::TempDir dir;
    const std::string content = letters(3000);
    std::string path = dir.write("f.bin", content);
    std::string config = dir.write("rc", "");
    // Two editors on the same file in lockstep: one gets the raw bytes,
    // the other the key as the terminal database spells it.
    e2e::Session s(opts(config, {path}));
    e2e::Session ref(opts(config, {path}));
    ASSERT_TRUE(editing::start(s));
    ASSERT_TRUE(editing::start(ref));
    ASSERT_TRUE(jump(s, "0x200"));
    ASSERT_TRUE(jump(ref, "0x200"));
    for (const RawKeyCase &c : cases) {
        SCOPED_TRACE(std::string("ESC") + (c.raw + 1));
        const std::string before = s.screen();
        const e2e::Pos was = s.cursor();
        s.send(c.raw);
        ASSERT_TRUE(
            s.wait_until([&] { return s.screen() != before || s.cursor() != was; }, "the key's move"));
        ASSERT_TRUE(s.wait_idle());
        ref.key(c.key);
        ASSERT_TRUE(ref.wait_idle());
        EXPECT_EQ(s.screen(), ref.screen());
        EXPECT_EQ(s.cursor(), ref.cursor());
        if (c.key == Key::Home || c.key == Key::End) {  // back to where a move shows
            ASSERT_TRUE(jump(s, "0x200"));
            ASSERT_TRUE(jump(ref, "0x200"));
        }
    }
    EXPECT_TRUE(editing::wait_modified(s, path, false));
    s.send("q");
    ref.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(ref.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), content);
}

TEST(Keys, UnknownSequencesChangeNothing)
{
    const std::vector<std::string> unknown = {
        "\033[24~", "\033[15;2~",     "\033[1;5P", "\033OP",        "\033OR",    "\033a",
        "\0331",    "\033[[A",        "\033[200~", "\033[<0;10;5M", "\033[?1c",  "\033[2~",
        "\033[3~",  "\033[99;99;99x", "\033[0~",   "\033O5Z",       "\033\033x",
    };
    e2e::TempDir dir;
    const std::string content = letters(3000);
    std::string path = dir.write("f.bin", content);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    ASSERT_TRUE(jump(s, "0x123"));
    for (const char *mode : {"hexadecimal", "character"}) {
        SCOPED_TRACE(mode);
        const std::string before = s.screen();
        const e2e::Pos cursor = s.cursor();
        for (const std::string &seq : unknown) {
            SCOPED_TRACE("ESC" + seq.substr(1));
            s.send(seq);
            ASSERT_TRUE(s.wait_idle());
            EXPECT_EQ(s.screen(), before);
            EXPECT_EQ(s.cursor(), cursor);
        }
        s.key(Key::Tab);  // to the other mode, and back after the second
        ASSERT_TRUE(s.wait_until([&] { return s.screen() != before; }, "the other mode"));
        ASSERT_TRUE(s.wait_idle());
    }
    ASSERT_TRUE(s.wait_text("[H]"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), content);
}

struct CancelCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> steps;  // wait for the text, then send the keys
    const char *message;  // the refusal an empty or faulty answer would show
};

TEST(Keys, EscCancelsEveryPrompt)
{
    const std::vector<CancelCase> cases = {
        {"jump", {{"", "j"}, {"Enter offset", "12\033"}}, "Invalid offset!"},
        {"byte search", {{"", "n"}, {"Enter byte", "65\033"}}, "Wrong byte value"},
        {"string search", {{"", "w"}, {"Enter string", "QRS\033"}}, nullptr},
        {"fill start", {{"", "l"}, {"Enter start", "5\033"}}, "Invalid starting offset!"},
        {"fill end", {{"", "l"}, {"Enter start", "5\r"}, {"Enter end", "9\033"}}, "Invalid end offset!"},
        {"fill value",
         {{"", "l"}, {"Enter start", "5\r"}, {"Enter end", "9\r"}, {"Fill with", "0x41\033"}},
         "Wrong byte value"},
    };
    e2e::TempDir dir;
    const std::string content = letters(3000);
    std::string path = dir.write("f.bin", content);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    ASSERT_TRUE(s.wait_idle());
    const std::string screen = s.screen();
    const e2e::Pos cursor = s.cursor();
    for (const CancelCase &c : cases) {
        SCOPED_TRACE(c.name);
        size_t mark = s.output().size();
        for (const auto &[wait, keys] : c.steps) {
            if (!wait.empty()) {
                ASSERT_TRUE(s.wait_text(wait));
            }
            s.send(keys);
        }
        ASSERT_TRUE(s.wait_until([&] { return s.screen() == screen && s.cursor() == cursor; },
                                 "the screen as before the question"));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_EQ(s.screen(), screen);
        if (c.message) {
            EXPECT_EQ(s.output().find(c.message, mark), std::string::npos);
        }
    }
    // The yes/no questions keep asking.
    s.send("00");
    ASSERT_TRUE(editing::wait_modified(s, path, true));
    s.send("s");
    ASSERT_TRUE(s.wait_text("(y/n)?"));
    s.send("\033");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.wait_text("(y/n)?"));
    s.send("n");
    ASSERT_TRUE(s.wait_text_gone("(y/n)?"));
    s.send("q");
    ASSERT_TRUE(s.wait_text("(y/n/c)?"));
    s.send("\033");
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.wait_text("(y/n/c)?"));
    s.send("n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), content);
}

// At 25 columns the answers scroll with their question; every character
// typed counts. Backspace and Ctrl-U edit the answer.
TEST(Keys, FillAtNarrowWidthTakesWholeAnswers)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", std::string(2000, '\0'));
    e2e::Session s(opts(dir.write("rc", ""), {"-n", path}, 25, 24));
    ASSERT_TRUE(s.wait_text("[H]"));
    ASSERT_TRUE(s.wait_idle());
    s.send("l");
    ASSERT_TRUE(s.wait_text("Enter start"));
    s.send("77\x15"
           "1000");
    ASSERT_TRUE(
        s.wait_until([&] { return s.row_trimmed(23).ends_with("offset: 1000"); }, "the answer's end"));
    EXPECT_EQ(s.cursor(), (e2e::Pos{23, 24}));
    s.send("\r");
    ASSERT_TRUE(s.wait_text("Enter end"));
    s.send("11009\x7f\r");
    ASSERT_TRUE(s.wait_text("Fill with"));
    s.send("0xff\r");
    ASSERT_TRUE(s.wait_text("*"));
    s.send("s");
    ASSERT_TRUE(s.wait_text("Are you sure"));  // the question is cut at the width
    s.send("y");
    ASSERT_TRUE(s.wait_text_gone("Are you sure"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    std::string expect(2000, '\0');
    for (int i = 1000; i <= 1100; i++)
        expect[i] = '\xff';
    EXPECT_EQ(e2e::read_file(path), expect);
}

TEST(Keys, LongSearchStringAt80Columns)
{
    e2e::TempDir dir;
    const std::string needle = letters(60).replace(0, 1, "#");
    std::string content(8000, '.');
    content.replace(5000, needle.size(), needle);
    content.replace(3000, 50, needle.substr(0, 50));  // a match of the first 50 characters only
    std::string path = dir.write("f.bin", content);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    s.send("w");
    ASSERT_TRUE(s.wait_text("Enter string"));
    s.send(needle + "\r");
    EXPECT_TRUE(s.wait_text(offset_field(5000)));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Bytes 128 to 255 go into an answer and show as dots; arrows, function
// keys and other control keys are ignored there, whole sequences included.
TEST(Keys, AnswerTakesHighBytesAndIgnoresOtherKeys)
{
    e2e::TempDir dir;
    std::string content(4000, 't');
    content.replace(3000, 3, "\xe9t\xe9");
    std::string path = dir.write("f.bin", content);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    s.send("w");
    ASSERT_TRUE(s.wait_text("Enter string"));
    s.send("\xe9"
           "\033[D"    // Left
           "\033OP"    // F1
           "\033[15~"  // F5
           "\001"      // Ctrl-A
           "\t"
           "t\xe9");
    ASSERT_TRUE(
        s.wait_until([&] { return s.row_trimmed(23) == " Enter string to search for: .t."; }, "the answer"));
    s.send("\r");
    EXPECT_TRUE(s.wait_text(offset_field(3000)));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(e2e::read_file(path) == content);
}

TEST(Keys, SuspendAndContinue)
{
    e2e::TempDir dir;
    const std::string content = letters(3000);
    std::string path = dir.write("f.bin", content);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    ASSERT_TRUE(s.wait_idle());

    // In the main loop: the terminal is given back, then taken over again,
    // and the first arrow afterwards (in either keypad mode) moves.
    size_t mark = s.output().size();
    s.signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return s.output().find(RMCUP, mark) != std::string::npos; },
                             "the terminal given back"));
    s.signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] { return s.output().find(SMCUP, mark) != std::string::npos; },
                             "the terminal taken over again"));
    s.send("\033[B");
    EXPECT_TRUE(s.wait_text(offset_field(16)));
    s.key(Key::Down);
    EXPECT_TRUE(s.wait_text(offset_field(32)));

    // At a question: it comes back with what was typed, and goes on.
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send("0x4");
    ASSERT_TRUE(s.wait_text("033): 0x4"));
    mark = s.output().size();
    s.signal(SIGTSTP);
    ASSERT_TRUE(s.wait_until([&] { return s.output().find(RMCUP, mark) != std::string::npos; },
                             "the terminal given back"));
    s.signal(SIGCONT);
    ASSERT_TRUE(s.wait_until([&] { return s.output().find(SMCUP, mark) != std::string::npos; },
                             "the terminal taken over again"));
    EXPECT_TRUE(s.wait_text("033): 0x4"));
    s.send("0\r");
    EXPECT_TRUE(s.wait_text(offset_field(0x40)));
    EXPECT_TRUE(s.running());
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), content);
}

// The screen of a fresh start at rows x cols followed by j to offset.
struct Picture {
    std::string screen;
    e2e::Pos cursor;
};

Picture fresh(const std::string &config, const std::string &path, int rows, int cols,
              const std::string &offset)
{
    e2e::Session s(opts(config, {path}, cols, rows));
    EXPECT_TRUE(s.wait_text("[H]"));
    EXPECT_TRUE(jump(s, offset));
    Picture p{s.screen(), s.cursor()};
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    return p;
}

TEST(Keys, ResizeLaysOutAgain)
{
    e2e::TempDir dir;
    const std::string content = letters(20000);
    std::string path = dir.write("f.bin", content);
    std::string config = dir.write("rc", "");
    const std::string at = "9000";
    e2e::Session s(opts(config, {path}));
    ASSERT_TRUE(editing::start(s));
    ASSERT_TRUE(jump(s, at));
    const Picture first{s.screen(), s.cursor()};
    struct Size {
        int rows, cols;
    };
    for (Size z : {Size{40, 100}, Size{10, 50}, Size{24, 80}}) {
        SCOPED_TRACE(std::to_string(z.cols) + "x" + std::to_string(z.rows));
        Picture want = fresh(config, path, z.rows, z.cols, at);
        s.resize(z.rows, z.cols);
        EXPECT_TRUE(s.wait_until([&] { return s.screen() == want.screen && s.cursor() == want.cursor; },
                                 "the screen of a fresh start at this size"))
            << "want:\n"
            << want.screen;
    }
    EXPECT_EQ(s.screen(), first.screen);

    // Too small, and back: nothing lost.
    s.resize(2, 20);
    EXPECT_TRUE(s.wait_text("Terminal too small"));
    s.send("0");  // ignored while too small
    s.resize(24, 80);
    EXPECT_TRUE(s.wait_until([&] { return s.screen() == first.screen && s.cursor() == first.cursor; },
                             "the screen as before"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), content);
}

// A result on the bottom line outlives a size change: it is drawn again at
// the new width, and the next key still takes it away and is obeyed.
TEST(Keys, ResultStaysThroughAResize)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(3000));
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    s.send("n");
    ASSERT_TRUE(s.wait_text("Enter byte"));
    s.send("0\r");  // no zero byte in the file
    ASSERT_TRUE(s.wait_until([&] { return s.row_trimmed(23) == " Not found"; }, "the result"));
    s.resize(30, 60);
    EXPECT_TRUE(s.wait_until([&] { return s.row_trimmed(29) == " Not found" && s.row(0).size() == 60; },
                             "the result at the new size"));
    s.key(Key::Down);  // 10 bytes a row at 60 columns
    EXPECT_TRUE(s.wait_text(offset_field(10)));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A question follows a size change at once, with what was typed.
TEST(Keys, ResizeAtQuestion)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(3000));
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send("0x12");
    s.resize(30, 30);
    EXPECT_TRUE(
        s.wait_until([&] { return s.row_trimmed(29).ends_with("033): 0x12"); }, "the question at 30x30"));
    s.send("\r");
    EXPECT_TRUE(s.wait_text(offset_field(0x12)));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Keys, LongPathKeepsDataRowsAndMarks)
{
    e2e::TempDir dir;
    const std::string content = letters(3000);
    std::string sub = dir.mkdir(std::string(100, 'a'));
    sub = dir.mkdir(std::string(100, 'a') + "/" + std::string(100, 'b'));
    std::string long_path = sub + "/" + std::string(300 - sub.size() - 1 - 4, 'c') + ".bin";
    ASSERT_EQ(long_path.size(), 300u);
    e2e::write_file(long_path, content);
    std::string short_path = dir.write("s.bin", content);
    std::string config = dir.write("rc", "");

    e2e::Session ref(opts(config, {short_path}));
    ASSERT_TRUE(editing::start(ref));
    ref.send("0");
    ASSERT_TRUE(editing::wait_modified(ref, short_path, true));
    ASSERT_TRUE(ref.wait_idle());

    e2e::Session s(opts(config, {long_path}));
    ASSERT_TRUE(s.wait_text("[H]"));
    s.send("0");
    ASSERT_TRUE(s.wait_text("*  [H]"));
    ASSERT_TRUE(s.wait_idle());
    for (int r = 1; r < 24; r++)
        EXPECT_EQ(s.row(r), ref.row(r)) << "row " << r;
    EXPECT_EQ(s.row_trimmed(0), " File: ..." + long_path.substr(long_path.size() - 63) + "*  [H]");
    s.send("qn");
    ref.send("qn");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(ref.wait_exit(), 0);
}

// Going up across 4 GiB: every label is drawn on a cleared offset column.
TEST(Keys, NoStaleColonBelow4GiB)
{
    e2e::TempDir dir;
    std::string path = dir.sparse("big.bin", (int64_t{1} << 32) + 512);
    e2e::Session s(opts(dir.write("rc", ""), {path}));
    ASSERT_TRUE(editing::start(s));
    s.key(Key::End);
    ASSERT_TRUE(s.wait_text("100000200:"));
    s.key(Key::PageUp);
    ASSERT_TRUE(s.wait_text("FFFFFF"));
    ASSERT_TRUE(s.wait_idle());
    for (int r = 1; r < 23; r++) {
        std::string label = s.row(r).substr(0, 13);
        EXPECT_EQ(label.find("::"), std::string::npos) << s.dump();
        EXPECT_EQ(label.find(':'), label.rfind(':')) << s.dump();
    }
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Keys, TerminalsThatCannotMoveTheCursorAreRefused)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", "abc");
    std::string config = dir.write("rc", "");
    {
        e2e::Options o = opts(config, {path});
        o.term = "dumb";
        e2e::Session s(o);
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(), "vexa: terminal 'dumb' cannot move the cursor\n");
        EXPECT_EQ(s.output(), "");
    }
    {
        e2e::Options o = opts(config, {"-c", config, path});
        o.program = "/bin/sh";
        o.args = {"-c", "exec \"$0\" \"$@\" </dev/null", VEXA_BINARY, "-c", config, path};
        e2e::Session s(o);
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(), "vexa: standard input and output must be a terminal\n");
        EXPECT_EQ(s.output(), "");
    }
    EXPECT_EQ(e2e::read_file(path), "abc");
}

}  // namespace
