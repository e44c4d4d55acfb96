// Block devices seen from outside. The fault library passes a regular file
// off as a block device (stat says S_IFBLK and size 0, the size ioctl gives
// its size), so the device path runs on every machine: sized by the ioctl,
// claimed with O_EXCL, viewed read-only when busy, edited and saved without
// a backup copy. A real loop device follows where the machine allows one.
#include "../common/shell.h"
#include "editing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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
constexpr int64_t MIB = 1024 * 1024;

// A run in dir on the file "disk" there, passed off as a block device,
// with an empty configuration (backups on) and every open logged.
e2e::Options on_fake_device(const e2e::TempDir &dir, std::vector<std::string> args,
                            const std::string &faults = "")
{
    dir.write("empty.rc", "");
    args.insert(args.begin(), {"-c", "empty.rc"});
    e2e::Options o = options(std::move(args));
    o.cwd = dir.path();
    o.argv0 = "vexa";
    o.env = fault_env(faults);
    o.env.push_back("VEXA_FAKE_DEVICE=" + dir.file("disk"));
    o.env.push_back("VEXA_OPEN_LOG=" + dir.file("opens.log"));
    return o;
}

// The flags of every open of path, in order, from the fault library's log.
std::vector<int> open_flags(const e2e::TempDir &dir, const std::string &path)
{
    std::vector<int> flags;
    std::istringstream in(e2e::read_file(dir.file("opens.log")));
    std::string octal, name;
    while (in >> octal >> name)
        if (name == path)
            flags.push_back(static_cast<int>(std::stoul(octal, nullptr, 8)));
    return flags;
}

// Names in dir that end in "~".
std::vector<std::string> backups_in(const std::string &dir)
{
    std::vector<std::string> found;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return found;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (!name.empty() && name.back() == '~')
            found.push_back(name);
    }
    closedir(d);
    return found;
}

bool shows_offset(e2e::Session &s, int64_t offset, e2e::Loc loc = e2e::Loc::current())
{
    return s.wait_row_contains(BOTTOM, offset_field(offset), loc);
}

void jump(e2e::Session &s, int64_t offset)
{
    s.send("j");
    ASSERT_TRUE(s.wait_text("Enter offset"));
    s.send(std::to_string(offset) + "\r");
    ASSERT_TRUE(shows_offset(s, offset));
}

// s, y, and the "*" gone; then q with no question.
void save_and_quit(e2e::Session &s, const std::string &name)
{
    save(s);
    ASSERT_TRUE(wait_modified(s, name, false));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(FakeDevice, SizedByTheDeviceEditedAndSavedWithoutABackup)
{
    e2e::TempDir dir;
    const int64_t size = 40000;  // several windows, the last one partly past the end
    std::string content = letters(size);
    std::string path = dir.write("disk", content);
    e2e::Session s(on_fake_device(dir, {"disk"}));
    ASSERT_TRUE(s.wait_row_contains(0, " File: disk   size = 40000 bytes"));
    s.send("11");
    ASSERT_TRUE(wait_hex(s, 0, 0, "11"));
    s.key(Key::End);
    ASSERT_TRUE(shows_offset(s, size - 1));
    jump(s, size - 2);
    s.key(Key::Right, 2);
    ASSERT_TRUE(shows_offset(s, size - 1));
    s.send("00");
    ASSERT_TRUE(s.wait_row_contains(BOTTOM, "hex = 0x0 "));
    save_and_quit(s, "disk");
    content[0] = 0x11;
    content[size - 1] = 0;
    EXPECT_TRUE(e2e::read_file(path) == content);
    EXPECT_TRUE(backups_in(dir.path()).empty());
    std::vector<int> flags = open_flags(dir, "disk");
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0] & (O_ACCMODE | O_EXCL), O_RDWR | O_EXCL) << "claimed for writing";
}

// Many windows changed at once: forced write-backs while filling, then the
// save, all in whole windows clipped to the device's end.
TEST(FakeDevice, FillLargerThanTheCacheIsSaved)
{
    e2e::TempDir dir;
    const int64_t size = 3 * MIB + 100;
    std::string path = dir.sparse("disk", static_cast<uint64_t>(size));
    e2e::Session s(on_fake_device(dir, {"disk"}));
    ASSERT_TRUE(start(s));
    fill(s, "0", std::to_string(size - 1), "0x5a");
    ASSERT_TRUE(wait_hex(s, 0, 0, "5A"));
    save_and_quit(s, "disk");
    EXPECT_TRUE(e2e::read_file(path) == std::string(static_cast<size_t>(size), 'Z'));
    EXPECT_TRUE(backups_in(dir.path()).empty());
}

// A device that is busy, or that -r asks only to view, is opened for
// reading alone, and only a device opened for writing is claimed.
TEST(FakeDevice, BusyOrReadOnlyDeviceIsViewed)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
        const char *faults;
        std::string bottom;
        std::vector<int> flags;  // access mode and O_EXCL of each open
    } cases[] = {
        {"busy", {"disk"}, "busy", " Read-only: device is in use", {O_RDWR | O_EXCL, O_RDONLY}},
        {"-r", {"-r", "disk"}, "", offset_field(0), {O_RDONLY}},
        {"-r and busy", {"-r", "disk"}, "busy", offset_field(0), {O_RDONLY}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        std::string path = dir.write("disk", letters(5000));
        e2e::Session s(on_fake_device(dir, c.args, c.faults));
        ASSERT_TRUE(s.wait_row_contains(BOTTOM, c.bottom));
        ASSERT_TRUE(s.wait_row_contains(0, " File: disk [RO]   size = 5000 bytes"));
        s.send("1");
        ASSERT_TRUE(s.wait_row(BOTTOM, " File is read-only"));
        s.key(Key::End);
        ASSERT_TRUE(shows_offset(s, 4999));
        s.send("q");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_TRUE(e2e::read_file(path) == letters(5000));
        std::vector<int> flags;
        for (int f : open_flags(dir, "disk"))
            flags.push_back(f & (O_ACCMODE | O_EXCL));
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(FakeDevice, EmptyDeviceKeepsTheSizeMessage)
{
    e2e::TempDir dir;
    dir.write("disk", "");
    e2e::Session s(on_fake_device(dir, {"disk"}));
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.err(), "vexa: file size of `disk' is 0\n");
}

using shell::run;

// A loop device over a backing file, detached when the object goes away.
struct LoopDevice {
    std::string path;
    std::string why_not;  // why there is none
    explicit LoopDevice(const std::string &backing)
    {
        std::string out;
        if (geteuid() != 0)
            why_not = "loop devices need root";
        else if (!run("losetup --find --show " + backing, &out))
            why_not = "losetup failed: " + out;
        else
            path = out;
    }
    ~LoopDevice()
    {
        std::string out;
        if (!path.empty() && !run("losetup -d " + path, &out))
            ADD_FAILURE() << "losetup -d " << path << ": " << out;
    }
};

TEST(LoopDevice, EditedAndSavedThroughARealDevice)
{
    e2e::TempDir dir;
    const int64_t size = 16 * MIB;
    std::string backing = dir.sparse("backing.img", static_cast<uint64_t>(size));
    {
        LoopDevice loop(backing);
        if (loop.path.empty())
            GTEST_SKIP() << loop.why_not;
        dir.write("empty.rc", "");
        e2e::Session s(options({"-c", dir.file("empty.rc"), loop.path}));
        ASSERT_TRUE(s.wait_row_contains(0, " File: " + loop.path + "   size = 16777216 bytes"));
        s.key(Key::End);
        ASSERT_TRUE(shows_offset(s, size - 1));
        s.key(Key::Home);
        ASSERT_TRUE(shows_offset(s, 0));
        s.send("w");
        ASSERT_TRUE(s.wait_text("Enter string to search for: "));
        s.send("zz\r");  // not there: the whole device is read
        ASSERT_TRUE(s.wait_text("Not found"));
        s.send("a");  // the key after the result is handled as usual
        ASSERT_TRUE(shows_offset(s, 0));
        s.send("b");
        ASSERT_TRUE(wait_modified(s, loop.path, true));
        save_and_quit(s, loop.path);
        EXPECT_FALSE(access((loop.path + "~").c_str(), F_OK) == 0) << "no backup of a device";
    }
    std::string disk = e2e::read_file(backing);
    ASSERT_EQ(static_cast<int64_t>(disk.size()), size);
    EXPECT_EQ(static_cast<unsigned char>(disk[0]), 0xab);
    EXPECT_EQ(disk.find_first_not_of('\0', 1), std::string::npos);
}

// A device another process holds exclusively answers O_EXCL with EBUSY.
TEST(LoopDevice, ClaimedDeviceIsViewedReadOnly)
{
    e2e::TempDir dir;
    std::string backing = dir.sparse("backing.img", static_cast<uint64_t>(MIB));
    LoopDevice loop(backing);
    if (loop.path.empty())
        GTEST_SKIP() << loop.why_not;
    int claim = open(loop.path.c_str(), O_RDONLY | O_EXCL);
    ASSERT_GE(claim, 0) << strerror(errno);
    dir.write("empty.rc", "");
    e2e::Session s(options({"-c", dir.file("empty.rc"), loop.path}));
    ASSERT_TRUE(s.wait_row(BOTTOM, " Read-only: device is in use"));
    ASSERT_TRUE(s.wait_row_contains(0, " File: " + loop.path + " [RO]   size = 1048576 bytes"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    close(claim);
}

}  // namespace
