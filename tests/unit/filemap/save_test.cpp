// Saving and the backup copy on real files: only dirty windows are written,
// clipped to the file's size; a failed write leaves every change pending;
// nothing is written to a file that changed size on disk. The backup is the
// file on disk, exact and with its holes, with the file's owner and
// permission bits; it replaces whatever stood at its name without writing
// through it, and a failed backup leaves the previous one as it was and no
// temporary file.
#include "../../common/expected.h"
#include "../../common/shell.h"
#include "edited_file.h"
#include "filemap/copy.h"
#include "filemap/save.h"
#include "filemap/size.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/fiemap.h>
#include <linux/fs.h>
#endif

using namespace filemap_test;

namespace {

constexpr int64_t WS = 8192;

class Save : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved_backups = make_backup_files;
        saved_umask = umask(022);
        make_backup_files = 0;
        copy_ways = COPY_ANY;
    }
    void TearDown() override
    {
        copy_ways = COPY_ANY;
        make_backup_files = saved_backups;
        umask(saved_umask);
    }
    int saved_backups;
    mode_t saved_umask;
};

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

using expected::names_in;

struct stat stat_of(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

mode_t mode_of(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(Save, WritesOnlyDirtyWindowsClippedToFileSize)
{
    int64_t size = 3 * WS + 100;
    std::string content = random_bytes(static_cast<size_t>(size), 11);
    EditedFile f(content);
    for (int i = 0; i < 4; i++)
        byte_at(i * WS);
    set_byte_at(WS + 5, 0xA1);
    set_byte_at(size - 1, 0xA2);
    // Changed on disk behind the editor's back: a save that wrote the clean
    // windows 0 and 2 would put the old bytes back.
    std::string other = content;
    other[7] = 'x';
    other[2 * WS + 7] = 'y';
    int fd = open(f.path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "x", 1, 7), 1);
    ASSERT_EQ(pwrite(fd, "y", 1, 2 * WS + 7), 1);
    close(fd);

    ASSERT_EQ(save_file(0), 0);
    std::string expect = other;
    expect[WS + 5] = static_cast<char>(0xA1);
    expect[static_cast<size_t>(size - 1)] = static_cast<char>(0xA2);
    EXPECT_EQ(f.on_disk(), expect);
    EXPECT_EQ(editor.modified, 0);
    EXPECT_EQ(editor.windows.size(), 4u);
    for (const map_window &w : editor.windows)
        EXPECT_EQ(w.dirty, 0);
    EXPECT_FALSE(exists(f.backup()));
}

TEST_F(Save, UnmapReleasesOnlyTheWindowsItWrote)
{
    std::string content = random_bytes(4 * WS, 12);
    EditedFile f(content);
    for (int i = 0; i < 4; i++)
        byte_at(i * WS);
    set_byte_at(2 * WS, 0x01);
    ASSERT_EQ(save_file(1), 0);
    EXPECT_EQ(window_offsets(), (std::vector<int64_t>{0, WS, 3 * WS}));
    content[2 * WS] = 0x01;
    EXPECT_EQ(f.on_disk(), content);
}

// Writing through a read-only descriptor fails with EBADF: nothing counts as
// saved, and a second save on a good descriptor writes everything.
TEST_F(Save, FailedWriteKeepsEveryChangePending)
{
    std::string content = random_bytes(3 * WS, 13);
    EditedFile f(content);
    set_byte_at(10, 0xB1);
    set_byte_at(2 * WS + 10, 0xB2);
    int rw = editor.fd;
    editor.fd = open(f.path.c_str(), O_RDONLY);
    for (int unmap : {0, 1}) {
        errno = 0;
        EXPECT_EQ(save_file(unmap), -1);
        EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(editor.modified, 1);
        ASSERT_EQ(editor.windows.size(), 2u);
        for (const map_window &w : editor.windows)
            EXPECT_EQ(w.dirty, 1);
        EXPECT_EQ(byte_at(2 * WS + 10), 0xB2);  // still mapped
        EXPECT_EQ(f.on_disk(), content);
    }
    close(editor.fd);
    editor.fd = rw;
    ASSERT_EQ(save_file(0), 0);
    content[10] = static_cast<char>(0xB1);
    content[2 * WS + 10] = static_cast<char>(0xB2);
    EXPECT_EQ(f.on_disk(), content);
    EXPECT_EQ(editor.modified, 0);
}

// Sizes around the copy's blocks: the copy is exact for each.
TEST_F(Save, BackupIsExactCopyOfTheFile)
{
    for (int64_t size : {int64_t{1}, WS - 1, WS, WS + 1, 5 * WS + 333, int64_t{(1 << 20) + 7}}) {
        SCOPED_TRACE(size);
        std::string content = random_bytes(static_cast<size_t>(size), 14);
        EditedFile f(content);
        ASSERT_EQ(make_backup_copy(), 0);
        EXPECT_EQ(read_path(f.backup()), content);
        EXPECT_EQ(names_in(f.dir), (std::set<std::string>{"data.bin", "data.bin~"}));
    }
}

// Permission bits exactly as the file's (no umask), without setuid, setgid
// and sticky; an existing backup, longer and with other bits, is replaced.
TEST_F(Save, BackupGetsTheFilesPermissionBits)
{
    const struct {
        mode_t file, backup;
    } cases[] = {{0600, 0600},  {0640, 0640},  {0666, 0666}, {0755, 0755},
                 {04755, 0755}, {02750, 0750}, {01777, 0777}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::string content = random_bytes(WS + 10, 15);
        EditedFile f(content, WS, c.file);
        ASSERT_EQ(chmod(f.path.c_str(), c.file), 0);
        write_path(f.backup(), std::string(5 * WS, 'z'), 0604);
        ASSERT_EQ(make_backup_copy(), 0);
        EXPECT_EQ(read_path(f.backup()), content);
        EXPECT_EQ(mode_of(f.backup()), c.backup);
    }
}

// Root may give the backup the file's owner; others get theirs and the
// file's group where they belong to it (tested under the root run).
TEST_F(Save, BackupGetsTheFilesOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    EditedFile f("owned elsewhere");
    ASSERT_EQ(chown(f.path.c_str(), 65534, 65533), 0);
    ASSERT_EQ(chmod(f.path.c_str(), 0640), 0);
    ASSERT_EQ(make_backup_copy(), 0);
    struct stat st = stat_of(f.backup());
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65533u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Whatever stands at the backup's name is replaced, never written through:
// the file it led to keeps its bytes.
TEST_F(Save, LinkAtTheBackupNameIsReplaced)
{
    const struct {
        const char *name;
        bool symbolic;
        bool to_the_file;  // a link to the edited file itself
    } cases[] = {
        {"symbolic link", true, false}, {"hard link", false, false}, {"hard link to the file", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = random_bytes(3 * WS, 16);
        EditedFile f(content);
        std::string other = f.dir + "/other";
        write_path(other, "precious");
        std::string target = c.to_the_file ? f.path : other;
        int rc = c.symbolic ? symlink(target.c_str(), f.backup().c_str())
                            : link(target.c_str(), f.backup().c_str());
        ASSERT_EQ(rc, 0);
        set_byte_at(0, static_cast<uint8_t>(~content[0]));
        ASSERT_EQ(make_backup_copy(), 0);
        EXPECT_EQ(read_path(other), "precious");
        EXPECT_EQ(f.on_disk(), content);
        EXPECT_EQ(read_path(f.backup()), content);
        EXPECT_TRUE(S_ISREG(stat_of(f.backup()).st_mode));
        EXPECT_EQ(stat_of(f.backup()).st_nlink, 1u);
    }
}

// A backup that cannot be made (a directory at its name, or a file that
// cannot be read) leaves the previous backup or directory as it was and no
// temporary file.
TEST_F(Save, FailedBackupLeavesThePreviousOneAndNoTemporaryFile)
{
    std::string content = random_bytes(2 * WS, 19);
    {
        SCOPED_TRACE("directory at the name");
        EditedFile f(content);
        ASSERT_EQ(mkdir(f.backup().c_str(), 0755), 0);
        write_path(f.backup() + "/inside", "kept");
        errno = 0;
        EXPECT_EQ(make_backup_copy(), -1);
        EXPECT_NE(errno, 0);
        EXPECT_EQ(read_path(f.backup() + "/inside"), "kept");
        EXPECT_EQ(names_in(f.dir), (std::set<std::string>{"data.bin", "data.bin~"}));
    }
    {
        SCOPED_TRACE("unreadable file");
        EditedFile f(content);
        write_path(f.backup(), "the previous backup");
        int rw = editor.fd;
        editor.fd = open(f.path.c_str(), O_WRONLY);
        errno = 0;
        EXPECT_EQ(make_backup_copy(), -1);
        EXPECT_EQ(errno, EBADF);
        close(editor.fd);
        editor.fd = rw;
        EXPECT_EQ(read_path(f.backup()), "the previous backup");
        EXPECT_EQ(names_in(f.dir), (std::set<std::string>{"data.bin", "data.bin~"}));
    }
}

// A file of size bytes with random data blocks among holes; returns its
// bytes.
std::string write_holey(const std::string &path, int64_t size, unsigned seed)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    std::mt19937 gen(seed);
    for (int i = 0; i < 12; i++) {
        int64_t at = static_cast<int64_t>(gen() % static_cast<unsigned>(size));
        int64_t n = std::min<int64_t>(1 + gen() % 200000, size - at);
        std::string data = random_bytes(static_cast<size_t>(n), seed + i);
        EXPECT_EQ(pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(n));
        bytes.replace(static_cast<size_t>(at), data.size(), data);
    }
    close(fd);
    return bytes;
}

// Every way of copying gives the same bytes, and the holes stay holes: the
// backup holds no more blocks than the file (plus one block's rounding).
TEST_F(Save, EveryCopyWayGivesTheSameBytesAndKeepsHoles)
{
    const struct {
        const char *name;
        int ways;
    } cases[] = {{"any", COPY_ANY}, {"kernel", COPY_KERNEL}, {"reads and writes", COPY_READ_WRITE}};
    for (unsigned seed : {1u, 2u, 3u}) {
        int64_t size = 16 * (1 << 20) + seed * 4099;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            EditedFile f("x");
            std::string bytes = write_holey(f.path, size, seed);
            close(editor.fd);
            editor.fd = open(f.path.c_str(), O_RDWR);
            editor.file_size = size;
            copy_ways = c.ways;
            ASSERT_EQ(make_backup_copy(), 0);
            EXPECT_TRUE(read_path(f.backup()) == bytes);
            struct stat file = stat_of(f.path), backup = stat_of(f.backup());
            EXPECT_EQ(backup.st_size, size);
            EXPECT_LE(backup.st_blocks, file.st_blocks + 8);
            EXPECT_LT(file.st_blocks * 512, size / 2);  // the fixture really has holes
        }
    }
}

// Whether files in dir can be cloned.
bool clones_in(const std::string &dir)
{
#ifdef FICLONE
    std::string a = dir + "/clone_probe_a", b = dir + "/clone_probe_b";
    write_path(a, "probe");
    int in = open(a.c_str(), O_RDONLY), out = open(b.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = in >= 0 && out >= 0 && ioctl(out, FICLONE, in) == 0;
    close(in);
    close(out);
    unlink(a.c_str());
    unlink(b.c_str());
    return ok;
#else
    (void)dir;
    return false;
#endif
}

// Whether every extent of the file shares its blocks with another file, as
// a clone's do (a copy by reads and writes would have blocks of its own).
bool all_extents_shared(const std::string &path)
{
#ifdef FS_IOC_FIEMAP
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    constexpr unsigned MAX = 256;
    std::vector<char> buf(sizeof(fiemap) + MAX * sizeof(fiemap_extent));
    auto *fm = reinterpret_cast<fiemap *>(buf.data());
    fm->fm_length = FIEMAP_MAX_OFFSET;
    fm->fm_flags = FIEMAP_FLAG_SYNC;
    fm->fm_extent_count = MAX;
    bool ok = ioctl(fd, FS_IOC_FIEMAP, fm) == 0 && fm->fm_mapped_extents > 0;
    for (unsigned i = 0; ok && i < fm->fm_mapped_extents; i++)
        ok = (fm->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
    close(fd);
    return ok;
#else
    (void)path;
    return true;  // no way to ask here; the bytes are still compared
#endif
}

// A directory whose files can be cloned: VEXA_CLONE_DIR when set, else /tmp
// when it can, else (as root) a small Btrfs image mounted on a loop device
// for the length of the test.
struct CloneDir {
    std::string path;     // empty when there is none
    std::string why_not;  // why there is none
    std::string mounted;  // the mount point to take down, when we made one
    std::string image;    // the Btrfs image file, when we made one
    CloneDir()
    {
        const char *env = getenv("VEXA_CLONE_DIR");
        if (env && *env) {
            if (clones_in(env))
                path = env;
            else
                why_not = std::string(env) + " (VEXA_CLONE_DIR) cannot clone files";
            return;
        }
        if (clones_in("/tmp")) {
            path = "/tmp";
            return;
        }
        if (geteuid() != 0) {
            why_not = "/tmp cannot clone files and mounting a Btrfs image needs root; "
                      "set VEXA_CLONE_DIR to a directory on Btrfs or XFS to run this";
            return;
        }
        std::string tmpl = "/tmp/clone_fs_XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            why_not = "cannot make a directory in /tmp";
            return;
        }
        std::string dir = tmpl;
        image = dir + ".img";
        std::string out;
        write_path(image, "", 0600);
        if (truncate(image.c_str(), 256 << 20) != 0)
            why_not = "cannot make " + image;
        else if (!shell::run("mkfs.btrfs -q '" + image + "'", &out))
            why_not = "mkfs.btrfs failed: " + out;
        else if (!shell::run("mount -o loop '" + image + "' '" + dir + "'", &out))
            why_not = "cannot mount a Btrfs image: " + out;
        else
            mounted = dir;
        if (mounted.empty()) {
            rmdir(dir.c_str());
            return;
        }
        if (clones_in(dir))
            path = dir;
        else
            why_not = "the Btrfs image cannot clone files";
    }
    ~CloneDir()
    {
        std::string out;
        if (!mounted.empty()) {
            if (!shell::run("umount '" + mounted + "'", &out))
                ADD_FAILURE() << "umount " << mounted << ": " << out;
            rmdir(mounted.c_str());
        }
        if (!image.empty())
            unlink(image.c_str());
    }
};

TEST_F(Save, ClonedBackupIsExact)
{
    CloneDir clone;
    if (clone.path.empty())
        GTEST_SKIP() << clone.why_not;
    const std::string &base = clone.path;
    EditedFile f("x", WS, 0644, base);
    std::string bytes = write_holey(f.path, 8 << 20, 9);
    close(editor.fd);
    editor.fd = open(f.path.c_str(), O_RDWR);
    editor.file_size = 8 << 20;
    copy_ways = COPY_CLONE;
    ASSERT_EQ(make_backup_copy(), 0);
    EXPECT_TRUE(read_path(f.backup()) == bytes);
    EXPECT_TRUE(all_extents_shared(f.backup())) << "the backup was copied, not cloned";
}

TEST_F(Save, BackupHoldsTheFileOnDiskNotTheWindows)
{
    std::string content = random_bytes(2 * WS, 17);
    EditedFile f(content);
    set_byte_at(3, 0x00);
    set_byte_at(WS + 3, 0x00);
    ASSERT_EQ(make_backup_copy(), 0);
    EXPECT_EQ(read_path(f.backup()), content);
}

TEST_F(Save, SecondSaveBacksUpWhatTheFirstSaveLeft)
{
    std::string first = random_bytes(2 * WS + 1, 18);
    EditedFile f(first);
    set_byte_at(WS, 'A');
    ASSERT_EQ(make_backup_copy(), 0);
    ASSERT_EQ(save_file(0), SAVE_OK);
    EXPECT_EQ(read_path(f.backup()), first);
    std::string second = first;
    second[WS] = 'A';
    EXPECT_EQ(f.on_disk(), second);

    set_byte_at(2 * WS, 'B');
    ASSERT_EQ(make_backup_copy(), 0);
    ASSERT_EQ(save_file(0), SAVE_OK);
    EXPECT_EQ(read_path(f.backup()), second);
    second[2 * WS] = 'B';
    EXPECT_EQ(f.on_disk(), second);
}

// Another program cut the file shorter or made it longer: the save writes
// nothing, and the changes stay pending.
TEST_F(Save, FileThatChangedSizeIsNotWritten)
{
    for (int64_t new_size : {int64_t{100}, 3 * WS}) {
        SCOPED_TRACE(new_size);
        std::string content = random_bytes(2 * WS, 20);
        EditedFile f(content);
        set_byte_at(50, static_cast<uint8_t>(~content[50]));
        ASSERT_EQ(truncate(f.path.c_str(), new_size), 0);
        std::string disk = f.on_disk();
        EXPECT_TRUE(filemap_size_changed());
        EXPECT_EQ(save_file(0), SAVE_SIZE_CHANGED);
        EXPECT_EQ(f.on_disk(), disk);
        EXPECT_EQ(editor.modified, 1);
        EXPECT_EQ(editor.windows[0].dirty, 1);
    }
}

// A forced write-back checks the size too: the window stays dirty and the
// error says why.
TEST_F(Save, ForcedWriteBackOfAFileThatChangedSizeWritesNothing)
{
    const int64_t big = 1 << 20;  // one window in the budget
    std::string content = random_bytes(2 * big, 21);
    EditedFile f(content, big);
    set_byte_at(5, static_cast<uint8_t>(~content[5]));
    ASSERT_EQ(truncate(f.path.c_str(), 3 * big), 0);
    byte_at(big);  // needs room: window 0 must go
    EXPECT_EQ(filemap_write_error, FILEMAP_SIZE_CHANGED);
    EXPECT_STREQ(filemap_error_text(filemap_write_error), "file changed size on disk");
    EXPECT_EQ(f.on_disk().substr(0, 2 * big), content);
    ASSERT_GE(filemap_find_window(5), 0);
    EXPECT_EQ(editor.windows[filemap_find_window(5)].dirty, 1);
}

TEST_F(Save, NoBackupWhenBackupsAreOff)
{
    EditedFile f("abc");
    set_byte_at(0, 'x');
    ASSERT_EQ(save_file(0), 0);
    EXPECT_FALSE(exists(f.backup()));
    EXPECT_EQ(f.on_disk(), "xbc");
}

}  // namespace
