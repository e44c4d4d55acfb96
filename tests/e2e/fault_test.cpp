// System calls on the paths that write, made to fail by the preloaded fault
// library: every step of the backup, the file's writes part way through a
// save, and the mapping of a window at start-up and later. A failed backup
// asks whether to save anyway and leaves the previous backup as it was and
// no temporary file; a copy the kernel cannot make falls back to another
// way with the same bytes. A failed save shows its message, keeps the "*",
// and leaves every window of the file on disk with its old or new bytes.
#include "../common/expected.h"
#include "editing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

using namespace editing;

namespace {

constexpr int64_t WS = 8192;  // window size for 4096-byte pages
constexpr int WINDOWS = 4;

// One changed byte in each window: offset w * WS + w becomes 0x00.
std::string changed(const std::string &old)
{
    std::string s = old;
    for (int w = 0; w < WINDOWS; w++)
        s[static_cast<size_t>(w * WS + w)] = '\0';
    return s;
}

void change_every_window(e2e::Session &s)
{
    for (int w = 0; w < WINDOWS; w++) {
        int64_t at = w * WS + w;
        s.send("j");
        ASSERT_TRUE(s.wait_text("Enter offset"));
        s.send(std::to_string(at) + "\r");
        ASSERT_TRUE(s.wait_text(offset_field(at)));
        s.send("00");
        ASSERT_TRUE(s.wait_text(offset_field(at + 1)));
    }
}

// Which windows of the file on disk hold the new bytes; fails the test for
// a window that holds neither the old nor the new ones.
std::vector<bool> new_windows(const std::string &path, const std::string &old, const std::string &now)
{
    std::string disk = e2e::read_file(path);
    std::vector<bool> fresh;
    EXPECT_EQ(disk.size(), old.size());
    for (int w = 0; w < WINDOWS && disk.size() == old.size(); w++) {
        size_t at = static_cast<size_t>(w * WS);
        std::string part = disk.substr(at, WS);
        EXPECT_TRUE(part == old.substr(at, WS) || part == now.substr(at, WS)) << "window " << w;
        fresh.push_back(part == now.substr(at, WS));
    }
    return fresh;
}

struct SaveFault {
    const char *name;
    const char *fault;
    const char *message;
    bool saved;               // the save went through (no "*" afterwards)
    std::vector<bool> fresh;  // windows on disk with the new bytes
};

void PrintTo(const SaveFault &c, std::ostream *os)
{
    *os << c.name;
}

class FaultedSave : public ::testing::TestWithParam<SaveFault> {};

TEST_P(FaultedSave, MessageModifiedAndWholeWindows)
{
    const SaveFault &c = GetParam();
    e2e::TempDir dir;
    const std::string old = letters(WINDOWS * WS);
    const std::string now = changed(old);
    std::string path = dir.write("f.bin", old);
    e2e::Options o = options({path});
    o.env = fault_env(c.fault);
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    change_every_window(s);
    ASSERT_TRUE(wait_modified(s, path, true));
    save(s);
    ASSERT_TRUE(s.wait_text(c.message));
    EXPECT_TRUE(wait_modified(s, path, !c.saved));
    EXPECT_EQ(new_windows(path, old, now), c.fresh);
    s.send("q");
    if (!c.saved) {
        ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
        s.send("n");
    }
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_FALSE(s.altscreen());
    EXPECT_EQ(new_windows(path, old, now), c.fresh);
}

// Writes to the file that fail after the first two windows leave those two
// new and the others old, and the change is still held. The message stays
// until the next key, which then does its usual work.
INSTANTIATE_TEST_SUITE_P(Fault, FaultedSave,
                         ::testing::Values(SaveFault{"file_write_part_way",
                                                     "pwrite:2",
                                                     "Save failed: No space left on device",
                                                     false,
                                                     {true, true, false, false}},
                                           SaveFault{
                                               "no_fault", "none", "Saved", true, {true, true, true, true}}),
                         [](const auto &info) { return std::string(info.param.name); });

using expected::names_in;

struct BackupFault {
    const char *name;
    const char *fault;
    int err;  // the reason the question gives
};

void PrintTo(const BackupFault &c, std::ostream *os)
{
    *os << c.name;
}

class FailedBackup : public ::testing::TestWithParam<BackupFault> {};

// The previous backup stays byte for byte and no temporary file is left,
// whatever step failed. n writes nothing and keeps the change; keys other
// than y and n ask again; y then saves without a backup, and the quit
// that asked for the save does not quit on n.
TEST_P(FailedBackup, AsksAndKeepsThePreviousBackup)
{
    const BackupFault &c = GetParam();
    e2e::TempDir dir;
    const std::string old = letters(WINDOWS * WS);
    std::string path = dir.write("f.bin", old);
    std::string previous = dir.write("f.bin~", "the previous backup");
    const std::set<std::string> names = names_in(dir.path());
    e2e::Options o = options({path});
    o.env = fault_env(c.fault);
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("00");
    ASSERT_TRUE(wait_modified(s, path, true));
    const std::string question =
        std::string("Backup not written: ") + strerror(c.err) + ". Save anyway (y/n)?";

    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text(question));
    s.send("x");
    s.key(e2e::Key::Escape);
    ASSERT_TRUE(s.wait_idle());  // Esc and n typed at once would be Alt+n
    s.send("n");
    ASSERT_TRUE(s.wait_text_gone("Backup not written"));
    EXPECT_TRUE(s.running());
    EXPECT_TRUE(wait_modified(s, path, true));
    EXPECT_EQ(e2e::read_file(path), old);
    EXPECT_EQ(e2e::read_file(previous), "the previous backup");
    EXPECT_EQ(names_in(dir.path()), names);

    save(s);
    ASSERT_TRUE(s.wait_text(question));
    s.send("y");
    ASSERT_TRUE(s.wait_text("Saved without backup"));
    EXPECT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path)[0], '\0');
    EXPECT_EQ(e2e::read_file(previous), "the previous backup");
    EXPECT_EQ(names_in(dir.path()), names);
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fault, FailedBackup,
    ::testing::Values(BackupFault{"open", "backup-open", EACCES},
                      BackupFault{"no_space", "backup-write", ENOSPC},
                      BackupFault{"read", "copy_file_range,pread", EIO},
                      BackupFault{"kernel_copy", "copy_file_range=EIO", EIO},
                      BackupFault{"kernel_copy_no_space", "copy_file_range=ENOSPC", ENOSPC},
                      BackupFault{"rename", "rename", EIO}, BackupFault{"owner", "fchown", EIO}),
    [](const auto &info) { return std::string(info.param.name); });

class FallbackCopy : public ::testing::TestWithParam<const char *> {};

// A clone or a kernel copy that cannot be done falls back to the next way:
// the backup holds the file's bytes all the same.
TEST_P(FallbackCopy, BackupIsExact)
{
    e2e::TempDir dir;
    const std::string old = letters(3 * 1024 * 1024 + 5);
    std::string path = dir.write("f.bin", old);
    e2e::Options o = options({path});
    o.env = fault_env(GetParam());
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("00");
    ASSERT_TRUE(wait_modified(s, path, true));
    save(s);
    ASSERT_TRUE(s.wait_text("Saved"));
    EXPECT_TRUE(wait_modified(s, path, false));
    EXPECT_TRUE(e2e::read_file(path + "~") == old);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f.bin", "f.bin~"}));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fault, FallbackCopy,
                         ::testing::Values("clone", "copy_file_range", "copy_file_range=ENOSYS",
                                           "copy_file_range=EINVAL", "copy_file_range=0", "copy_file_range:1",
                                           "clone,copy_file_range"),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A window that cannot be mapped ends the editor with status 1 and the
// message, before the terminal is set up at start-up, and with the
// terminal restored later on. Nothing reaches the file.
struct MapFault {
    const char *name;
    const char *fault;
    bool later;  // the first window maps; End needs another
};

TEST(Fault, FailedMappingEndsTheEditor)
{
    const MapFault cases[] = {
        {"at start-up", "mmap", false},
        {"later", "mmap:1", true},
    };
    for (const MapFault &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        const std::string old = letters(WINDOWS * WS);
        std::string path = dir.write("f.bin", old);
        e2e::Options o = options({path});
        o.env = fault_env(c.fault);
        e2e::Session s(o);
        if (c.later) {
            ASSERT_TRUE(start(s));
            s.send("00");
            ASSERT_TRUE(wait_modified(s, path, true));
            s.key(e2e::Key::End);
        }
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(), "vexa: mmap() failed\n");
        EXPECT_FALSE(s.altscreen());
        EXPECT_EQ(e2e::read_file(path), old);
    }
}

}  // namespace
