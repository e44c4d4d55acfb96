// Large fills seen from outside: bounded memory (a fill far larger than the
// address space the process may use), the refusal when the old bytes
// cannot be kept, Esc during a fill, and the messages about changes that
// the cache writes into the file before a save.
#include "editing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace editing;
using e2e::Key;

namespace {

constexpr int64_t MIB = 1024 * 1024;

// A sparse file of size bytes with a short marker at every MiB.
std::string marked_sparse(const e2e::TempDir &dir, const char *name, int64_t size)
{
    std::string path = dir.sparse(name, static_cast<uint64_t>(size));
    int fd = open(path.c_str(), O_WRONLY);
    for (int64_t at = 0; at < size; at += MIB) {
        std::string mark = "M" + std::to_string(at / MIB);
        EXPECT_EQ(pwrite(fd, mark.data(), mark.size(), at), static_cast<ssize_t>(mark.size()));
    }
    close(fd);
    return path;
}

e2e::Options slow(std::vector<std::string> args)
{
    e2e::Options o = options(std::move(args));
    o.timeout = std::chrono::milliseconds(120000) * (e2e::default_timeout().count() / 10000);
    return o;
}

// The bottom line's "Filling... N%", or -1 while it shows none.
int filling_percent(const e2e::Session &s)
{
    std::string row = s.row(s.rows() - 1);
    size_t at = row.find("Filling... ");
    return at == std::string::npos ? -1 : atoi(row.c_str() + at + 11);
}

// 256 MiB filled and undone with 64 MiB of address space: the old bytes
// go to the temporary file, and undo and save bring back every byte.
TEST(Fill, LargerThanTheAddressSpaceCompletesUndoesAndSaves)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    e2e::TempDir dir;
    std::string path = marked_sparse(dir, "big.bin", 256 * MIB);
    std::string content = e2e::read_file(path);
    e2e::Options o = slow({"-c", "ulimit -v 65536 && exec \"$0\" \"$@\"", VEXA_BINARY, path});
    o.program = "/bin/sh";
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    fill(s, "0", "0xfffffff", "0x55");
    ASSERT_TRUE(wait_hex(s, 0, 0, "55"));
    ASSERT_TRUE(s.wait_text("Cache full: unsaved changes are being written to the file"));
    s.send("u");
    ASSERT_TRUE(wait_hex(s, 0, 0, "4D"));
    ASSERT_TRUE(s.wait_row_contains(s.rows() - 1, offset_field(0)));
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_TRUE(e2e::read_file(path) == content);
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

// No temporary directory: the fill is refused, and the change typed before
// it stays and is saved.
TEST(Fill, RefusedWithoutATemporaryDirectory)
{
    e2e::TempDir dir;
    std::string content = letters(3 * MIB);
    std::string path = dir.write("f.bin", content);
    std::string not_dir = dir.write("plain", "x");
    e2e::Options o = options({path});
    o.env = {"TMPDIR=" + not_dir + "/tmp"};
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("7");
    ASSERT_TRUE(wait_hex(s, 0, 0, "71"));
    fill(s, "0", "0x2fffff", "0x55");
    ASSERT_TRUE(s.wait_text("Cannot keep the old bytes for undo: Not a directory"));
    ASSERT_TRUE(s.wait_text_gone("Cannot keep"));
    EXPECT_EQ(hex_at(s, 0, 0), "71");
    EXPECT_EQ(hex_at(s, 0, 1), "42");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    std::string expect = content;
    expect[0] = 0x71;
    EXPECT_TRUE(e2e::read_file(path) == expect);
}

// Esc once the fill is storing (past the half of its progress, the first
// half being the copy of the old bytes), with every read, write and copy of a file
// made slow so that the fill can be caught: the range comes back on disk and on
// screen, with "Undoing..." while it does, and the undo stack still holds only
// the earlier change.
TEST(Fill, EscPutsTheRangeBack)
{
    e2e::TempDir dir;
    std::string path = marked_sparse(dir, "big.bin", 64 * MIB);
    e2e::Options o = slow({path});
    o.env = fault_env("slow");
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("0");
    ASSERT_TRUE(wait_hex(s, 0, 0, "0D"));
    fill(s, "0x10", "0x3ffffff", "0xee");
    ASSERT_TRUE(s.wait_until([&] { return filling_percent(s) >= 55; }, "the fill storing"));
    EXPECT_TRUE(s.row(s.rows() - 1).find("(Esc cancels)") != std::string::npos);
    s.key(Key::Escape);
    // Putting the bytes back takes a while too, and says so: not as a fill
    // that goes on, and without offering Esc.
    // (One condition: a frame read half-way may still hold the old tail.)
    ASSERT_TRUE(s.wait_until(
        [&] {
            std::string bottom = s.row(s.rows() - 1);
            return bottom.starts_with(" Undoing... ") && bottom.find("Esc") == std::string::npos;
        },
        "the fill being taken back, without Esc"));
    ASSERT_TRUE(s.wait_text("Fill cancelled"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(hex_at(s, 0, 0), "0D");
    EXPECT_EQ(hex_at(s, 0, 0x10), "00");
    EXPECT_TRUE(wait_modified(s, path, true));
    std::string disk = e2e::read_file(path);
    std::string fresh = e2e::read_file(marked_sparse(dir, "fresh.bin", 64 * MIB));
    EXPECT_TRUE(disk.substr(0x10) == fresh.substr(0x10));
    s.send("u");
    ASSERT_TRUE(wait_hex(s, 0, 0, "4D"));
    s.send("u");  // nothing left to undo
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_TRUE(e2e::read_file(path) == fresh);
}

// The first forced write-back of the run is told once, after the command
// that caused it; the quit question says changes are in the file exactly
// while a forced write-back happened since the last save.
TEST(Fill, ForcedWriteBackToldOnceAndAtQuit)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(3 * MIB));
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    s.send("7");
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("c");
    const std::string told = "Cache full: unsaved changes are being written to the file";
    fill(s, "0", "0x2fffff", "0x55");
    ASSERT_TRUE(s.wait_text(told));
    s.key(Key::Down);
    ASSERT_TRUE(s.wait_text_gone(told));
    fill(s, "0x10", "0x2ffff0", "0x66");
    ASSERT_TRUE(wait_hex(s, 0, 0x10, "66"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.screen().find(told) == std::string::npos);
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified (some changes are already in the file). Save (y/n/c)?"));
    s.send("c");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    s.send("7");
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("n");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
