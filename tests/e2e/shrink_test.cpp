// A file that another process cuts shorter while it is being edited: the
// next read of a byte past the new end ends the editor with status 1 and
// the "changed size on disk" message, with the terminal restored and
// nothing written to the file. A read that faults while the file keeps its
// size (a hole of a sparse file on a full filesystem) ends it the same way
// with a message that says so.
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using e2e::Key;

struct ShrinkCase {
    const char *name;
    std::string before;  // typed before the file shrinks
    Key key;             // pressed after it shrank
    int count;
};

TEST(Shrink, ReadPastTheNewEndEndsTheEditor)
{
    const std::vector<ShrinkCase> cases = {
        {"End", "", Key::End, 1},
        // 22 rows of 16 bytes a page: the 12th page down leaves the first
        // page of the file, the only one still backed after the cut.
        {"PageDown", "", Key::PageDown, 12},
        {"End after a change", "41", Key::End, 1},
    };
    for (const ShrinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        std::string content(64 * 1024, 'v');  // eight windows
        std::string path = dir.write("f.bin", content);
        e2e::Session s({.args = {path}});
        ASSERT_TRUE(s.wait_text(" offset: 0x"));
        if (!c.before.empty()) {
            s.send(c.before);
            ASSERT_TRUE(s.wait_text("f.bin*"));
        }
        ASSERT_EQ(truncate(path.c_str(), 100), 0);
        s.key(c.key, c.count);
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(), "vexa: " + path + " changed size on disk; unsaved changes were not written\n");
        EXPECT_FALSE(s.altscreen());
        EXPECT_EQ(e2e::read_file(path), content.substr(0, 100));
    }
}

// A small memory filesystem mounted on a directory for the length of a
// test, and always unmounted again.
struct SmallTmpfs {
    std::string why_not;  // empty once mounted
    std::string dir;
    explicit SmallTmpfs(const std::string &at) : dir(at)
    {
        if (geteuid() != 0)
            why_not = "mounting a tmpfs needs root";
        else if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            why_not = std::string("cannot mount a tmpfs: ") + strerror(errno);
    }
    ~SmallTmpfs()
    {
        if (why_not.empty())
            umount2(dir.c_str(), MNT_DETACH);
    }
};

// Fills the filesystem holding dir until a write fails.
void fill_up(const std::string &dir)
{
    int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    int err = errno;
    close(fd);
    EXPECT_EQ(err, ENOSPC);
}

// A 4 MiB file on a 1 MiB tmpfs with data in its first 8 KiB only; the
// space is then filled, so reading a hole page faults although the file
// has its size: the editor ends with status 1 and the read-fault message,
// the terminal restored, and the change it held not written.
TEST(Shrink, ReadFaultWithoutShrinkSaysSo)
{
    e2e::TempDir dir;
    std::string mnt = dir.mkdir("mnt");
    SmallTmpfs fs(mnt);
    if (!fs.why_not.empty())
        GTEST_SKIP() << fs.why_not;
    std::string path = mnt + "/f.bin";
    std::string data(8192, 'v');
    e2e::write_file(path, data);
    ASSERT_EQ(truncate(path.c_str(), 4 << 20), 0);
    fill_up(mnt);
    {
        e2e::Session s({.args = {path}});
        ASSERT_TRUE(s.wait_text(" offset: 0x"));
        s.send("41");
        ASSERT_TRUE(s.wait_text("f.bin*"));
        s.key(Key::End);
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(),
                  "vexa: " + path +
                      " could not be read (I/O error or no space left); unsaved changes were not written\n");
        EXPECT_FALSE(s.altscreen());
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 << 20);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string head(data.size(), '\0');
    EXPECT_EQ(pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    close(fd);
    EXPECT_EQ(head, data);
}

}  // namespace
