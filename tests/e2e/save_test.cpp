// Saving, the backup copy and the quit question seen from outside, on real
// files: what reaches the file and the backup, the questions asking again,
// the messages that stay until the next key, and failures that are reported
// instead of passing for success (a failed write or flush, a backup that
// cannot be made, a file that changed size on disk, a file-size limit, a
// failed forced write-back).
#include "editing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace editing;
using e2e::Key;

namespace {

constexpr int64_t MIB = 1024 * 1024;

mode_t mode_of(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Types digits at the cursor and waits until the byte shows them.
void type_byte(e2e::Session &s, int64_t offset, const std::string &hex)
{
    s.send(hex);
    wait_hex(s, 0, offset, hex);
}

// Two saves in one run: the backup holds the file as it was before each.
TEST(Save, BackupHoldsThePreviousBytesAtEverySave)
{
    e2e::TempDir dir;
    std::string original = letters(20000);
    std::string path = dir.write("f.bin", original);
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    ASSERT_TRUE(wait_modified(s, path, true));
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    std::string first = original;
    first[0] = '\0';
    EXPECT_TRUE(e2e::read_file(path) == first);
    EXPECT_TRUE(e2e::read_file(path + "~") == original);

    type_byte(s, 1, "11");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    std::string second = first;
    second[1] = 0x11;
    EXPECT_TRUE(e2e::read_file(path) == second);
    EXPECT_TRUE(e2e::read_file(path + "~") == first);
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Save, LongerBackupIsCutToTheFile)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    dir.write("f.bin~", std::string(50000, 'z'));
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "FF");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path + "~"), letters(100));
    EXPECT_EQ(e2e::read_file(path).size(), 100u);
}

struct NoBackupCase {
    const char *name;
    std::vector<std::string> args;  // before the file; "RC" stands for the config file
    const char *config;
};

void PrintTo(const NoBackupCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoBackup : public ::testing::TestWithParam<NoBackupCase> {};

TEST_P(NoBackup, SaveWritesNoBackup)
{
    const NoBackupCase &c = GetParam();
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    std::string rc = config_file(dir, c.config);
    std::vector<std::string> args;
    for (const std::string &a : c.args)
        args.push_back(a == "RC" ? rc : a);
    args.push_back(path);
    e2e::Session s(options(args));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "FF");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path)[0], '\xff');
    EXPECT_FALSE(exists(path + "~"));
}

INSTANTIATE_TEST_SUITE_P(Save, NoBackup,
                         ::testing::Values(NoBackupCase{"option_n", {"-n"}, ""},
                                           NoBackupCase{"long_option", {"--no-backup-files"}, ""},
                                           NoBackupCase{"config", {"-c", "RC"}, "make_backup_files = 0\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Save, NothingToSaveAsksNothing)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    s.send("s");
    s.key(Key::Right);
    ASSERT_TRUE(s.wait_cursor(1, HEX_COL + 1));
    EXPECT_EQ(s.output().find("Are you sure"), std::string::npos);
    EXPECT_FALSE(exists(path + "~"));
    s.send("q");  // nothing modified: quits without a question
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.output().find("File was modified"), std::string::npos);
}

// Keys other than y and n ask again: the y after them still saves. With n
// nothing is written.
TEST(Save, SaveQuestionAsksAgainUntilYesOrNo)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    s.send("s");
    ASSERT_TRUE(s.wait_text("Are you sure you want to save (y/n)?"));
    s.send("N");
    ASSERT_TRUE(s.wait_text_gone("Are you sure"));
    EXPECT_TRUE(wait_modified(s, path, true));
    EXPECT_EQ(e2e::read_file(path), letters(100));

    s.send("s");
    ASSERT_TRUE(s.wait_text("Are you sure you want to save (y/n)?"));
    s.send("xc");
    s.key(Key::Escape);
    s.key(Key::Down);
    s.send("Y");
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path)[0], '\0');
    EXPECT_TRUE(s.wait_cursor(1, HEX_COL + 3));  // Down was an answer, not a move
}

TEST(Save, UndoAfterSaveMarksTheFileModifiedAgain)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Session s(options({"-n", path}));
    ASSERT_TRUE(start(s));
    s.send("0");  // one undo entry: 0x41 becomes 0x01
    ASSERT_TRUE(wait_hex(s, 0, 0, "01"));
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    s.send("u");
    ASSERT_TRUE(wait_hex(s, 0, 0, "41"));
    EXPECT_TRUE(wait_modified(s, path, true));
    EXPECT_EQ(e2e::read_file(path)[0], '\x01');  // until the next save
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path), letters(100));
}

struct QuitCase {
    const char *name;
    std::string keys;  // answers to the quit question
    bool quits;
    bool saved;
};

void PrintTo(const QuitCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuitQuestion : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitQuestion, Answers)
{
    const QuitCase &c = GetParam();
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "7A");
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send(c.keys);
    if (c.quits) {
        EXPECT_EQ(s.wait_exit(), 0);
    } else {
        ASSERT_TRUE(s.wait_text_gone("File was modified"));
        EXPECT_TRUE(wait_modified(s, path, true));
        EXPECT_TRUE(s.running());
    }
    std::string expect = letters(100);
    if (c.saved)
        expect[0] = 0x7A;
    EXPECT_EQ(e2e::read_file(path), expect);
    EXPECT_EQ(exists(path + "~"), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Save, QuitQuestion,
                         ::testing::Values(QuitCase{"yes", "y", true, true}, QuitCase{"Yes", "Y", true, true},
                                           QuitCase{"no", "n", true, false}, QuitCase{"No", "N", true, false},
                                           QuitCase{"cancel", "c", false, false},
                                           QuitCase{"Cancel", "C", false, false},
                                           QuitCase{"other_keys_then_yes", "xs\033q y", true, true},
                                           QuitCase{"other_keys_then_cancel", "uzc", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A save whose writes fail keeps every change: the "*" stays, the user is
// told until the next key, q then y does not quit, and n still can.
struct FaultCase {
    const char *name;
    const char *fault;
    const char *message;
    bool written;  // the write itself went through; only the flush failed
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedSave : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailedSave, KeepsChangesAndDoesNotQuit)
{
    const FaultCase &c = GetParam();
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Options o = options({"-n", path});
    o.env = fault_env(c.fault);
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    save(s);
    ASSERT_TRUE(s.wait_text(c.message));
    EXPECT_TRUE(wait_modified(s, path, true));

    s.send("q");  // clears the message, then asks
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text(c.message));
    EXPECT_TRUE(s.running());
    EXPECT_TRUE(wait_modified(s, path, true));
    EXPECT_EQ(hex_at(s, 0, 0), "00");  // the change is still held

    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path)[0], c.written ? '\0' : 'A');
    EXPECT_EQ(e2e::read_file(path).size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Save, FailedSave,
    ::testing::Values(FaultCase{"write", "pwrite", "Save failed: No space left on device", false},
                      FaultCase{"flush", "fsync", "Save failed: Input/output error", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The fault library really is in place: without a fault the same run saves.
TEST(Save, FaultLibraryWithoutFaultSaves)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    e2e::Options o = options({path});
    o.env = fault_env("none");
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("y");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path)[0], '\0');
}

// Links at the backup's name are replaced, not written through: the file
// they led to keeps its bytes, and "Saved" stays until the next key.
TEST(Save, LinkAtTheBackupNameIsReplaced)
{
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        e2e::TempDir dir;
        std::string path = dir.write("f.bin", letters(100));
        std::string target = dir.write("target", "keep me");
        int rc = symbolic ? symlink(target.c_str(), (path + "~").c_str())
                          : link(target.c_str(), (path + "~").c_str());
        ASSERT_EQ(rc, 0);
        e2e::Session s(options({path}));
        ASSERT_TRUE(start(s));
        type_byte(s, 0, "00");
        save(s);
        ASSERT_TRUE(s.wait_text("Saved"));
        ASSERT_TRUE(wait_modified(s, path, false));
        EXPECT_EQ(e2e::read_file(target), "keep me");
        EXPECT_EQ(e2e::read_file(path + "~"), letters(100));
        EXPECT_EQ(e2e::read_file(path)[0], '\0');
        struct stat st;
        ASSERT_EQ(lstat((path + "~").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        s.key(Key::Right);  // the next key clears the message and moves
        ASSERT_TRUE(s.wait_text_gone("Saved"));
        EXPECT_TRUE(s.wait_cursor(1, HEX_COL + 4));
    }
}

TEST(Save, BackupOfAPrivateFileIsPrivate)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100), 0600);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    save(s);
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(mode_of(path + "~"), 0600u);
    EXPECT_EQ(e2e::read_file(path + "~"), letters(100));
}

// The editor may not write the file's directory, so the backup cannot be
// made, and y to the question saves without one. Root ignores directory
// permissions, so as root the editor runs as nobody (through setpriv) on a
// file of nobody's.
TEST(Save, UnwritableDirectoryAsksThenSavesWithoutBackup)
{
    e2e::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::string sub = dir.mkdir("ro");
    std::string path = dir.write("ro/f.bin", letters(100));
    e2e::Options o = options({path});
    if (geteuid() == 0) {
        const uid_t nobody = 65534;
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
        // A copy of the program where nobody may run it, wherever the build is.
        std::string program = dir.write("vexa", e2e::read_file(VEXA_BINARY), 0755);
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        o.args = {
            "--reuid=65534", "--regid=65534", "--clear-groups", program, "-c", e2e::empty_config(), path};
        o.program = "setpriv";
    }
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    save(s);
    ASSERT_TRUE(s.wait_text(std::string("Backup not written: ") + strerror(EACCES) + ". Save anyway (y/n)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text("Saved without backup"));
    ASSERT_TRUE(wait_modified(s, path, false));
    EXPECT_EQ(e2e::read_file(path)[0], '\0');
    EXPECT_FALSE(exists(path + "~"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    chmod(sub.c_str(), 0755);
}

// Another way a backup cannot be made: a directory stands at its name. A
// quit whose save is refused at the backup question does not quit.
TEST(Save, DirectoryAtTheBackupNameAsks)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100));
    dir.mkdir("f.bin~");
    e2e::Session s(options({path}));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    const std::string question =
        std::string("Backup not written: ") + strerror(EISDIR) + ". Save anyway (y/n)?";
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text(question));
    s.send("n");
    ASSERT_TRUE(s.wait_text_gone("Backup not written"));
    EXPECT_TRUE(s.running());
    EXPECT_EQ(e2e::read_file(path), letters(100));
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text(question));
    s.send("y");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path)[0], '\0');
}

// Another program cut the file shorter (or made it longer) while it was
// open: s writes nothing and says so until the next key; the change stays,
// and a quit that asked for the save does not quit.
TEST(Save, FileThatChangedSizeIsNotSaved)
{
    for (off_t new_size : {off_t{4096}, off_t{200000}}) {
        SCOPED_TRACE(new_size);
        e2e::TempDir dir;
        std::string path = dir.write("f.bin", letters(100000));
        e2e::Session s(options({path}));
        ASSERT_TRUE(start(s));
        type_byte(s, 0, "00");
        ASSERT_EQ(truncate(path.c_str(), new_size), 0);
        const std::string before = e2e::read_file(path);
        save(s);
        ASSERT_TRUE(s.wait_text("File changed size on disk; not saved"));
        EXPECT_TRUE(wait_modified(s, path, true));
        s.send("q");
        ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
        s.send("y");
        ASSERT_TRUE(s.wait_text("File changed size on disk; not saved"));
        EXPECT_TRUE(s.running());
        EXPECT_EQ(hex_at(s, 0, 0), "00");
        EXPECT_TRUE(e2e::read_file(path) == before);
        EXPECT_FALSE(exists(path + "~"));
        s.send("q");
        ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
        s.send("n");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_TRUE(e2e::read_file(path) == before);
    }
}

// A save slow enough to be watched (every read and write of the file waits
// 50 ms; the kernel copy is refused, so the backup is read and written in
// 16 blocks of 1 MiB, and 24 windows are written back): the bottom line
// shows the backup's progress, then the save's, each percentage never
// going down, and then "Saved".
TEST(Save, SlowSaveShowsItsProgress)
{
    constexpr int64_t WS = 8192;
    constexpr int WINDOWS = 24;
    e2e::TempDir dir;
    const std::string old = letters(16 * MIB);
    std::string path = dir.write("f.bin", old);
    e2e::Options o = options({path});
    o.env = fault_env("copy_file_range,slow");
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    std::string now = old;
    for (int w = 0; w < WINDOWS; w++) {
        int64_t at = w * 4 * WS + 7;
        s.send("j");
        ASSERT_TRUE(s.wait_text("Enter offset"));
        s.send(std::to_string(at) + "\r");
        ASSERT_TRUE(s.wait_text(offset_field(at)));
        s.send("00");
        ASSERT_TRUE(s.wait_text(offset_field(at + 1)));
        now[static_cast<size_t>(at)] = '\0';
    }
    save(s);
    const std::regex shown("(Writing backup|Saving)\\.\\.\\. ([0-9]+)%");
    std::vector<std::pair<std::string, int>> seen;  // each new figure once
    ASSERT_TRUE(s.wait_until(
        [&] {
            std::string bottom = s.row(s.rows() - 1);
            std::smatch m;
            if (std::regex_search(bottom, m, shown)) {
                std::pair<std::string, int> now_shown{m[1], std::stoi(m[2])};
                if (seen.empty() || seen.back() != now_shown)
                    seen.push_back(now_shown);
            }
            return bottom.find("Saved") != std::string::npos;
        },
        "progress, then Saved"));
    std::string all;
    for (const auto &[what, percent] : seen)
        all += what + " " + std::to_string(percent) + "%; ";
    SCOPED_TRACE(all);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().first, "Writing backup");
    EXPECT_EQ(seen.back().first, "Saving");
    for (size_t i = 1; i < seen.size(); i++) {
        EXPECT_TRUE(seen[i].first == "Saving" || seen[i - 1].first == "Writing backup");
        if (seen[i].first == seen[i - 1].first) {
            EXPECT_GE(seen[i].second, seen[i - 1].second);
        }
    }
    for (const auto &[what, percent] : seen) {
        EXPECT_LE(percent, 100);
    }
    EXPECT_TRUE(wait_modified(s, path, false));
    EXPECT_TRUE(e2e::read_file(path + "~") == old);
    EXPECT_TRUE(e2e::read_file(path) == now);
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The editor on path with an empty configuration, started by a shell
// that first limits the size of files it may write to limit bytes.
e2e::Options under_size_limit(int64_t limit, const std::string &path)
{
    // ulimit -f counts 512-byte blocks in a POSIX shell.
    std::string script = "ulimit -f " + std::to_string(limit / 512) + " && exec \"$0\" -c \"$2\" \"$1\"";
    e2e::Options o = options({"-c", script, VEXA_BINARY, path, e2e::empty_config()});
    o.program = "/bin/sh";
    return o;
}

// Under a file-size limit below the file's size the editor is not killed:
// the backup cannot be written (the question says why), and the save
// without it fails with the same reason; the change stays.
TEST(Save, FileSizeLimitIsReportedNotFatal)
{
    e2e::TempDir dir;
    std::string path = dir.write("f.bin", letters(100000));
    e2e::Options o = under_size_limit(16 * 1024, path);
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send("90000\r");
    ASSERT_TRUE(s.wait_text(offset_field(90000)));
    s.send("00");
    ASSERT_TRUE(s.wait_text(offset_field(90001)));
    save(s);
    ASSERT_TRUE(s.wait_text(std::string("Backup not written: ") + strerror(EFBIG) + ". Save anyway (y/n)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text(std::string("Save failed: ") + strerror(EFBIG)));
    EXPECT_TRUE(s.running());
    EXPECT_TRUE(wait_modified(s, path, true));
    EXPECT_FALSE(exists(path + "~"));
    s.send("q");
    ASSERT_TRUE(s.wait_text("File was modified. Save (y/n/c)?"));
    s.send("n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(e2e::read_file(path) == letters(100000));
}

// A forced write-back past the file-size limit fails with "File too
// large" instead of killing the editor: the fill that forced it is taken
// back, the change made before it stays in the editor, and the bytes past
// the limit are untouched on disk. The 3 MiB fill (old bytes in the undo
// store's temporary file, below the limit) dirties more windows than the
// cache holds, so windows are written back on their own.
TEST(Save, ForcedWriteBackPastTheSizeLimitIsReported)
{
    e2e::TempDir dir;
    const std::string content = letters(8 * MIB);
    std::string path = dir.write("f.bin", content);
    e2e::Session s(under_size_limit(4 * MIB, path));
    ASSERT_TRUE(start(s));
    type_byte(s, 0, "00");
    fill(s, "0x500000", "0x7fffff", "1");
    ASSERT_TRUE(s.wait_text(std::string("Write-back failed: ") + strerror(EFBIG)));
    EXPECT_TRUE(s.running());
    ASSERT_TRUE(s.wait_text_gone("Write-back failed"));
    EXPECT_TRUE(wait_hex(s, 0, 0, "00"));
    EXPECT_TRUE(wait_modified(s, path, true));
    const size_t limit = 4 * MIB;
    EXPECT_TRUE(e2e::read_file(path).substr(limit) == content.substr(limit));
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send("0x500000\r");
    ASSERT_TRUE(s.wait_text(offset_field(0x500000)));
    EXPECT_TRUE(s.wait_text("47 48 49 4A 4B 4C"));  // 0x500000 % 26 == 6: 'G'...
    s.send("q");
    ASSERT_TRUE(s.wait_text("Save (y/n/c)?"));  // the change at 0 may be in the file already
    s.send("n");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(e2e::read_file(path).substr(limit) == content.substr(limit));
}

// A forced write-back that fails stops the fill, which puts its range back,
// and says so once. The undo copy goes to a temporary file beside the file:
// the one mapped window's bytes with one pwrite, the rest copied in the
// kernel, so the first write to fail is the fill's.
TEST(Save, FailedForcedWriteBackIsReported)
{
    e2e::TempDir dir;
    std::string content = letters(3 * MIB);
    std::string path = dir.write("f.bin", content);
    e2e::Options o = options({path});
    o.env = fault_env("pwrite:1");
    o.env.push_back("TMPDIR=" + dir.path());
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    fill(s, "0", "0x2fffff", "1");
    ASSERT_TRUE(s.wait_text("Write-back failed: No space left on device"));
    ASSERT_TRUE(s.wait_text_gone("Write-back failed"));
    EXPECT_TRUE(wait_hex(s, 0, 0, "41"));
    EXPECT_TRUE(wait_modified(s, path, false));
    EXPECT_TRUE(e2e::read_file(path) == content);
    s.send("q");  // nothing is modified any more: no question
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(e2e::read_file(path) == content);
}

}  // namespace
