// Read-only viewing seen from outside: asked for with -r, or taken when the
// file cannot be opened for writing (an ordinary user on a mode 0444 file,
// and every refusal the fault library can make). The top line shows
// " [RO]"; every change and s are refused with a message that stands until
// the next key, leaving the file alone; movement, jump and the searches
// work; q quits without a question.
#include "editing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace editing;
using e2e::Key;

namespace {

constexpr int BOTTOM = 23;
const char REFUSED[] = " File is read-only";

// Letters, with a 0x00 byte at 150 and "needle" at 200.
std::string fixture()
{
    std::string f = letters(300);
    f[150] = '\0';
    f.replace(200, 6, "needle");
    return f;
}

// Options for a run in dir on files named relative to it, with an empty
// configuration.
e2e::Options in_dir(const e2e::TempDir &dir, std::vector<std::string> args)
{
    dir.write("empty.rc", "");
    args.insert(args.begin(), {"-c", "empty.rc"});
    e2e::Options o = options(std::move(args));
    o.cwd = dir.path();
    o.argv0 = "vexa";
    return o;
}

// The same, run as an ordinary user: as nobody (through setpriv, from a
// copy of the program that nobody may run) when the test runs as root,
// as the test's own user otherwise.
e2e::Options as_ordinary_user(const e2e::TempDir &dir, std::vector<std::string> args)
{
    e2e::Options o = in_dir(dir, std::move(args));
    if (geteuid() != 0)
        return o;
    EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string program = dir.write("vexa", e2e::read_file(VEXA_BINARY), 0755);
    EXPECT_EQ(chmod(program.c_str(), 0755), 0);
    o.args.insert(o.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    o.program = "setpriv";
    return o;
}

bool shows_offset(e2e::Session &s, int64_t offset, e2e::Loc loc = e2e::Loc::current())
{
    return s.wait_row_contains(BOTTOM, offset_field(offset), loc);
}

// The top line of a read-only file: the marker right after the name, then
// the blank where a changed file shows "*".
void expect_marker(e2e::Session &s, const std::string &name)
{
    ASSERT_TRUE(s.wait_row_contains(0, " File: " + name + " [RO]   size = "));
}

// Each change and s: refused with the message, which is still there once
// the editor waits for a key (no pause took it away), with the byte, the
// cursor and the file as they were; the next key is then handled as usual.
void expect_refusals(e2e::Session &s, const std::string &name, const std::string &path,
                     const std::string &content)
{
    const char *commands[] = {"4", "A", "l", "u", "s"};
    for (const char *keys : commands) {
        SCOPED_TRACE(std::string("hexadecimal mode: ") + keys);
        s.send(keys);
        ASSERT_TRUE(s.wait_row(BOTTOM, REFUSED));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_EQ(s.row_trimmed(BOTTOM), REFUSED);
        EXPECT_EQ(hex_at(s, 0, 0), hex2(content[0]));
        EXPECT_EQ(s.cursor(), (e2e::Pos{1, HEX_COL}));
        s.key(Key::Down);
        ASSERT_TRUE(shows_offset(s, 16));
        s.key(Key::Up);
        ASSERT_TRUE(shows_offset(s, 0));
    }
    s.key(Key::Tab);
    ASSERT_TRUE(s.wait_row_contains(0, "[A]"));
    s.send("z");
    ASSERT_TRUE(s.wait_row(BOTTOM, REFUSED));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(text_at(s, 0, 0), std::string(1, content[0]));
    EXPECT_EQ(s.cursor(), (e2e::Pos{1, TEXT_COL})) << "the cursor stays";
    s.key(Key::Tab);
    ASSERT_TRUE(s.wait_row_contains(0, "[H]"));
    ASSERT_TRUE(shows_offset(s, 0));
    expect_marker(s, name);
    EXPECT_TRUE(e2e::read_file(path) == content);
}

// Movement, jump, the byte and string searches and their repeat.
void expect_viewing(e2e::Session &s, const std::string &content)
{
    int64_t last = static_cast<int64_t>(content.size()) - 1;
    s.key(Key::End);
    ASSERT_TRUE(shows_offset(s, last));
    s.key(Key::Home);
    ASSERT_TRUE(shows_offset(s, 0));
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send("0x20\r");
    ASSERT_TRUE(shows_offset(s, 32));
    s.send("w");
    ASSERT_TRUE(s.wait_text("Enter string to search for: "));
    s.send("needle\r");
    ASSERT_TRUE(shows_offset(s, 200));
    s.key(Key::Home);
    ASSERT_TRUE(shows_offset(s, 0));
    s.send("n");
    ASSERT_TRUE(s.wait_text("Enter byte to search for: "));
    s.send("0\r");
    ASSERT_TRUE(shows_offset(s, 150));
    s.key(Key::Home);
    ASSERT_TRUE(shows_offset(s, 0));
    s.send("r");
    ASSERT_TRUE(shows_offset(s, 150));
    s.key(Key::Home);
    ASSERT_TRUE(shows_offset(s, 0));
}

// q on a read-only file quits at once.
void expect_plain_quit(e2e::Session &s)
{
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output().find("Save (y/n/c)?"), std::string::npos);
}

TEST(ReadOnly, OrdinaryUserOnAFileWithoutWritePermission)
{
    e2e::TempDir dir;
    std::string content = fixture();
    std::string path = dir.write("f.bin", content, 0444);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    e2e::Session s(as_ordinary_user(dir, {"f.bin"}));
    std::string why = std::string(" Read-only: ") + strerror(EACCES);
    ASSERT_TRUE(s.wait_row(BOTTOM, why));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.row_trimmed(BOTTOM), why) << "stands until the first key";
    expect_marker(s, "f.bin");
    s.key(Key::Down);
    ASSERT_TRUE(shows_offset(s, 16));
    s.key(Key::Up);
    ASSERT_TRUE(shows_offset(s, 0));
    expect_refusals(s, "f.bin", path, content);
    expect_viewing(s, content);
    expect_plain_quit(s);
    EXPECT_EQ(e2e::read_file(path), content);
}

// Which flags the editor opened path with, from the fault library's log.
std::vector<int> open_flags(const std::string &log, const std::string &path)
{
    std::vector<int> flags;
    std::istringstream in(e2e::read_file(log));
    std::string octal, name;
    while (in >> octal >> name)
        if (name == path)
            flags.push_back(static_cast<int>(std::stoul(octal, nullptr, 8)));
    return flags;
}

TEST(ReadOnly, OptionOpensAWritableFileOnlyForReading)
{
    for (const char *option : {"-r", "--read-only"}) {
        SCOPED_TRACE(option);
        e2e::TempDir dir;
        std::string content = fixture();
        std::string path = dir.write("f.bin", content);
        e2e::Options o = in_dir(dir, {option, "f.bin"});
        o.env = fault_env("");
        o.env.push_back("VEXA_OPEN_LOG=" + dir.file("opens.log"));
        e2e::Session s(o);
        ASSERT_TRUE(shows_offset(s, 0)) << "no message with -r";
        expect_marker(s, "f.bin");
        expect_refusals(s, "f.bin", path, content);
        expect_viewing(s, content);
        expect_plain_quit(s);
        std::vector<int> flags = open_flags(dir.file("opens.log"), "f.bin");
        ASSERT_FALSE(flags.empty()) << "the log names every open";
        for (int f : flags)
            EXPECT_EQ(f & O_ACCMODE, O_RDONLY) << "flags " << std::oct << f;
    }
}

// Every reason opening for writing can give that still lets the file be
// read: the editor views it, saying why.
TEST(ReadOnly, RefusedWritingFallsBackToViewing)
{
    const struct {
        const char *fault;
        int err;
    } cases[] = {{"rw-eacces", EACCES}, {"rw-eperm", EPERM}, {"rw-erofs", EROFS}, {"rw-etxtbsy", ETXTBSY}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        e2e::TempDir dir;
        std::string path = dir.write("f.bin", fixture());
        e2e::Options o = in_dir(dir, {"f.bin"});
        o.env = fault_env(c.fault);
        e2e::Session s(o);
        ASSERT_TRUE(s.wait_row(BOTTOM, std::string(" Read-only: ") + strerror(c.err)));
        expect_marker(s, "f.bin");
        s.send("7");
        ASSERT_TRUE(s.wait_row(BOTTOM, REFUSED));
        expect_plain_quit(s);
        EXPECT_EQ(e2e::read_file(path), fixture());
    }
}

// What still stops start-up, read-only or not.
TEST(ReadOnly, StartUpRefusals)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string err;
    } cases[] = {
        {"other open error",
         {"f.bin"},
         fault_env("rw-eio"),
         1,
         std::string("vexa: open: ") + strerror(EIO) + "\n"},
        {"directory with -r", {"-r", "sub"}, {}, 1, std::string("vexa: open: ") + strerror(EISDIR) + "\n"},
        {"missing file with -r",
         {"-r", "none"},
         {},
         1,
         std::string("vexa: open: ") + strerror(ENOENT) + "\n"},
        {"empty file with -r", {"-r", "empty"}, {}, 0, "vexa: file size of `empty' is 0\n"},
        {"character device", {"/dev/null"}, {}, 0, "vexa: file size of `/dev/null' is 0\n"},
        {"character device with -r", {"-r", "/dev/zero"}, {}, 0, "vexa: file size of `/dev/zero' is 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        dir.write("f.bin", "data");
        dir.write("empty", "");
        dir.mkdir("sub");
        e2e::Options o = in_dir(dir, c.args);
        o.env = c.env;
        e2e::Session s(o);
        EXPECT_EQ(s.wait_exit(), c.status);
        EXPECT_EQ(s.err(), c.err);
    }
}

}  // namespace
