// The block scans agree with a plain byte-by-byte scan of the bytes the
// editor holds: file bytes under dirty windows, matches across block and
// window boundaries, matches at the very end, nothing read past the end;
// and patterns with any-byte positions, forward and backward.
#include "filemap/scan.h"
#include "filemap/filemap.h"
#include "filemap/pattern.h"
#include "core/editor.h"
#include "core/work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A temporary file opened as the edited file, with a model of the bytes the
// editor should hold (file plus every set_byte_at).
class EditedFile {
  public:
    // Makes a mkstemp file holding content and installs it as the edited file, with no windows and
    // the cursor at 0.
    explicit EditedFile(const bytes &content) : model(content)
    {
        char name[] = "/tmp/scan_test_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        path = name;
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        editor.fd = fd;
        editor.prog_name = "scan_test";
        // Two pages per window; the boundary tests below compute their window boundaries from this
        // same value.
        editor.window_size = 2 * sysconf(_SC_PAGESIZE);
        editor.file_size = static_cast<int64_t>(content.size());
        editor.windows.clear();
        editor.last_window = 0;
        editor.cursor = 0;
        editor.modified = 0;
    }
    // Unmaps and drops every window, then removes the file. It also restores the block size, so
    // one test's scan_set_block_size does not carry into the next.
    ~EditedFile()
    {
        for (const map_window &w : editor.windows)
            munmap(w.data, w.length);
        editor.windows.clear();
        close(editor.fd);
        unlink(path.c_str());
        scan_set_block_size(default_block);
    }
    // Goes through set_byte_at, so the byte lands in a dirty window, and mirrors it into model so
    // the reference searches see the same bytes.
    void set(int64_t at, uint8_t value)
    {
        set_byte_at(at, value);
        model[at] = value;
    }
    void set(int64_t at, const bytes &values)
    {
        for (size_t i = 0; i < values.size(); i++)
            set(at + static_cast<int64_t>(i), values[i]);
    }
    // False when the pattern would run past the end of model. Open positions accept any byte; only
    // fixed positions are compared.
    bool matches_at(int64_t p, const search_pattern &pat) const
    {
        if (p < 0 || p + static_cast<int64_t>(pat.bytes.size()) > static_cast<int64_t>(model.size()))
            return false;
        for (size_t i = 0; i < pat.bytes.size(); i++)
            if (pat.fixed[i] && model[static_cast<size_t>(p) + i] != pat.bytes[i])
                return false;
        return true;
    }
    // The first start at or after from where the pattern fits and matches, or -1.
    int64_t reference_forward(int64_t from, const search_pattern &pat) const
    {
        for (int64_t p = from; p < static_cast<int64_t>(model.size()); p++)
            if (matches_at(p, pat))
                return p;
        return -1;
    }
    // The last start strictly below before, or -1. before is clamped to the size, and starts too
    // close to the end fail in matches_at. With size 10, n 3 and before 10, the first start
    // actually tested is 7.
    int64_t reference_backward(int64_t before, const search_pattern &pat) const
    {
        for (int64_t p = std::min<int64_t>(before, static_cast<int64_t>(model.size())) - 1; p >= 0; p--)
            if (matches_at(p, pat))
                return p;
        return -1;
    }
    // Exact bytes, starts only where all of pat fits; a from past size-n gives -1.
    int64_t reference(int64_t from, const bytes &pat) const
    {
        int64_t n = static_cast<int64_t>(pat.size());
        for (int64_t p = from; p + n <= static_cast<int64_t>(model.size()); p++)
            if (std::equal(pat.begin(), pat.end(), model.begin() + p))
                return p;
        return -1;
    }
    std::string on_disk() const
    {
        std::string s(model.size(), '\0');
        // Reads through the editor's descriptor, so it sees what the file holds rather than the
        // windows.
        EXPECT_EQ(pread(editor.fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size()));
        return s;
    }

    bytes model;
    std::string path;
    // Read once at static initialization, before any test changes it, so each destructor can put
    // back the default.
    static inline const size_t default_block = scan_block_size();
};

// Each byte lies in [base, base+alphabet). For example, base 128 with alphabet 128 gives 128..255,
// and base 1 with alphabet 255 never gives 0.
bytes random_bytes(std::mt19937_64 &rng, size_t size, int alphabet, int base = 0)
{
    bytes b(size);
    for (auto &x : b)
        x = static_cast<uint8_t>(base + rng() % alphabet);
    return b;
}

int64_t scan(int64_t from, const bytes &pat)
{
    return scan_string(from, pat.data(), pat.size());
}

// A random offset, often close to one of the boundaries a scan must cross.
int64_t pick_offset(std::mt19937_64 &rng, int64_t size, int64_t block)
{
    // Cases 0 and 1 round down to a block or window boundary, and case 2 takes the end. Each is
    // then moved by -20..+20 and clamped into [0, size-1]. For example, size 70000, block 4096 and
    // a draw of 10000 give 8192, then an offset between 8172 and 8212. Case 3 returns a plain
    // uniform offset.
    int64_t window = editor.window_size;
    int64_t p;
    switch (rng() % 4) {
    case 0: p = static_cast<int64_t>(rng() % size) / block * block; break;
    case 1: p = static_cast<int64_t>(rng() % size) / window * window; break;
    case 2: p = size; break;
    default: return static_cast<int64_t>(rng() % size);
    }
    p += static_cast<int64_t>(rng() % 41) - 20;
    return std::clamp<int64_t>(p, 0, size - 1);
}

TEST(ScanTest, AgreesWithByteByByteScanOnRandomFiles)
{
    // Fixed seed, so a failing trial can be reproduced from the trace.
    std::mt19937_64 rng(20240611);
    const size_t sizes[] = {1, 2, 19, 8191, 8192, 8193, 70000, 300000};
    const size_t blocks[] = {1, 3, 7, 64, 4096, 8192, 10000, 1 << 20};
    for (int trial = 0; trial < 48; trial++) {
        size_t block = blocks[rng() % std::size(blocks)];
        // One pread per byte is slow: tiny blocks get the smaller files.
        size_t size = sizes[rng() % (block < 64 ? 6 : std::size(sizes))];
        // Every third trial uses all 256 byte values; the others use 2 to 4 letters, so patterns
        // match often and partial matches are common.
        int alphabet = (trial % 3 == 0) ? 256 : 2 + static_cast<int>(rng() % 3);
        EditedFile f(random_bytes(rng, size, alphabet));
        scan_set_block_size(block);
        SCOPED_TRACE("size " + std::to_string(size) + " alphabet " + std::to_string(alphabet) + " block " +
                     std::to_string(block));

        // Changed bytes in a few places, some in runs that cross windows.
        int edits = static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; e++) {
            int64_t at = pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
            int64_t run = std::min<int64_t>(1 + rng() % 40, static_cast<int64_t>(size) - at);
            f.set(at, random_bytes(rng, static_cast<size_t>(run), 256));
        }

        for (int q = 0; q < 100; q++) {
            size_t n = 1 + rng() % 20;
            bytes pat;
            // A pattern longer than the file cannot be taken from it, so it is random.
            if (rng() % 4 == 0 || n > size) {
                pat = random_bytes(rng, n, alphabet);
            } else {
                // Taken from the file, often across a boundary or at the end.
                int64_t at = pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
                // Keeps at ≤ size-n so the copied slice lies inside model.
                at = std::min<int64_t>(at, static_cast<int64_t>(size - n));
                pat.assign(f.model.begin() + at, f.model.begin() + at + static_cast<int64_t>(n));
            }
            int64_t from = pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
            ASSERT_EQ(scan(from, pat), f.reference(from, pat)) << "from " << from << " n " << n;
            // One-byte patterns also go through the single-byte scan, which must agree with the
            // same reference.
            if (n == 1) {
                ASSERT_EQ(scan_byte(from, pat[0]), f.reference(from, pat)) << "from " << from;
            }
        }
    }
}

// A pattern unlike anything else in the file, planted so that it starts
// every possible number of bytes before a block or window boundary.
TEST(ScanTest, FindsMatchesAcrossEveryBoundary)
{
    std::mt19937_64 rng(7);
    const int64_t window = 2 * sysconf(_SC_PAGESIZE);
    // Bytes 128..255 while each file gets 0..127, so the pattern matches only where it is planted.
    const bytes pat = random_bytes(rng, 9, 128, 128);
    struct Case {
        size_t block;
        int64_t boundary;
        bool planted_with_edits;
    };
    // Boundaries of blocks (5*41 = 205 with block 5, and 4096) and of windows. The pattern is
    // planted either in the file itself or as unsaved edits in dirty windows.
    const Case cases[] = {
        {5, 5 * 41, false},      {5, 5 * 41, true},           {4096, 4096, false},   {4096, 4096, true},
        {1 << 20, window, true}, {1 << 20, 3 * window, true}, {8192, window, false}, {3000, 2 * window, true},
    };
    for (const Case &c : cases) {
        // split is how many pattern bytes lie before the boundary, from 1 to 8 of the 9.
        for (int64_t split = 1; split < static_cast<int64_t>(pat.size()); split++) {
            bytes content = random_bytes(rng, 4 * window, 128);
            int64_t at = c.boundary - split;
            if (!c.planted_with_edits)
                std::copy(pat.begin(), pat.end(), content.begin() + at);
            EditedFile f(content);
            scan_set_block_size(c.block);
            if (c.planted_with_edits)
                f.set(at, pat);
            SCOPED_TRACE("block " + std::to_string(c.block) + " boundary " + std::to_string(c.boundary) +
                         " split " + std::to_string(split));
            EXPECT_EQ(scan(0, pat), at);
            EXPECT_EQ(scan(at, pat), at);
            // Unique, so nothing starts after at.
            EXPECT_EQ(scan(at + 1, pat), -1);
            // at-7 stays ≥ 197 here, and the first pattern byte occurs only at at.
            EXPECT_EQ(scan_byte(at - 7, pat[0]), at);
        }
    }
}

// pat with the positions where skip says so left open; at least one stays
// fixed.
search_pattern with_holes(const bytes &pat, const std::vector<bool> &skip)
{
    // Open positions get byte 0, and the original byte is dropped. If every position was skipped,
    // the middle one is made fixed again, since a pattern with no fixed byte is not one
    // pattern_parse accepts. For example, 9 skips leave only index 4 fixed.
    search_pattern p{pat, std::vector<bool>(pat.size(), true)};
    for (size_t i = 0; i < pat.size(); i++)
        if (skip[i]) {
            p.fixed[i] = false;
            p.bytes[i] = 0;
        }
    if (std::find(p.fixed.begin(), p.fixed.end(), true) == p.fixed.end()) {
        p.fixed[pat.size() / 2] = true;
        p.bytes[pat.size() / 2] = pat[pat.size() / 2];
    }
    return p;
}

search_pattern random_holes(std::mt19937_64 &rng, const bytes &pat)
{
    std::vector<bool> skip(pat.size());
    // Each position is open with odd 1 in chance, where chance is 2 to 5.
    int chance = 2 + static_cast<int>(rng() % 4);
    for (size_t i = 0; i < pat.size(); i++)
        skip[i] = rng() % chance == 0;
    return with_holes(pat, skip);
}

TEST(ScanTest, PatternsAgreeWithPlainScanBothWays)
{
    std::mt19937_64 rng(20250101);
    const size_t sizes[] = {1, 2, 19, 8191, 8192, 8193, 70000, 300000};
    const size_t blocks[] = {1, 3, 7, 64, 4096, 8192, 10000, 1 << 20};
    for (int trial = 0; trial < 48; trial++) {
        size_t block = blocks[rng() % std::size(blocks)];
        size_t size = sizes[rng() % (block < 64 ? 6 : std::size(sizes))];
        int alphabet = (trial % 3 == 0) ? 256 : 2 + static_cast<int>(rng() % 3);
        EditedFile f(random_bytes(rng, size, alphabet));
        scan_set_block_size(block);
        SCOPED_TRACE("size " + std::to_string(size) + " alphabet " + std::to_string(alphabet) + " block " +
                     std::to_string(block));
        int edits = static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; e++) {
            int64_t at = pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
            int64_t run = std::min<int64_t>(1 + rng() % 40, static_cast<int64_t>(size) - at);
            f.set(at, random_bytes(rng, static_cast<size_t>(run), 256));
        }
        for (int q = 0; q < 100; q++) {
            size_t n = 1 + rng() % 20;
            bytes raw;
            if (rng() % 4 == 0 || n > size) {
                raw = random_bytes(rng, n, alphabet);
            } else {
                // From the file, often at 0, at the end or across a boundary.
                int64_t at = rng() % 5 == 0
                                 ? 0
                                 : pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
                at = std::min<int64_t>(at, static_cast<int64_t>(size - n));
                raw.assign(f.model.begin() + at, f.model.begin() + at + static_cast<int64_t>(n));
            }
            search_pattern pat = random_holes(rng, raw);
            // One start in five is the very end: forward must then give -1, and backward searches
            // the whole file.
            int64_t from = rng() % 5 == 0
                               ? static_cast<int64_t>(size)
                               : pick_offset(rng, static_cast<int64_t>(size), static_cast<int64_t>(block));
            ASSERT_EQ(scan_pattern_forward(from, pat), f.reference_forward(from, pat))
                << "from " << from << " n " << n;
            ASSERT_EQ(scan_pattern_backward(from, pat), f.reference_backward(from, pat))
                << "before " << from << " n " << n;
        }
    }
}

// A pattern unlike the rest of the file, planted at offset 0, ending at the
// last byte, and across block and window boundaries at every split; with
// and without open positions, as file bytes and as unsaved changes.
TEST(ScanTest, PatternsFoundAtTheEndsAndAcrossEveryBoundaryBothWays)
{
    std::mt19937_64 rng(17);
    const int64_t window = 2 * sysconf(_SC_PAGESIZE);
    const int64_t size = 4 * window;
    const bytes raw = random_bytes(rng, 9, 128, 128);
    // Four shapes: no open position, both ends open, scattered open positions, and only the middle
    // byte fixed.
    const search_pattern patterns[] = {
        with_holes(raw, std::vector<bool>(9, false)),
        with_holes(raw, {true, false, false, false, false, false, false, false, true}),
        with_holes(raw, {false, false, true, false, true, false, false, true, false}),
        with_holes(raw, {true, true, true, true, false, true, true, true, true}),
    };
    struct Case {
        size_t block;
        int64_t boundary;
        bool planted_with_edits;
    };
    const Case cases[] = {
        {5, 5 * 41, false},       {4096, 4096, true},    {1 << 20, window, true},
        {3000, 2 * window, true}, {8192, window, false},
    };
    for (const search_pattern &pat : patterns) {
        const int64_t n = static_cast<int64_t>(pat.bytes.size());
        for (const Case &c : cases) {
            scan_set_block_size(c.block);
            // Offset 0 and the start that puts the last pattern byte on the file's last byte, plus
            // every split across the boundary.
            std::vector<int64_t> places = {0, size - n};
            for (int64_t split = 1; split < n; split++)
                places.push_back(c.boundary - split);
            for (int64_t at : places) {
                bytes content = random_bytes(rng, static_cast<size_t>(size), 128);
                if (!c.planted_with_edits)
                    std::copy(raw.begin(), raw.end(), content.begin() + at);
                EditedFile f(content);
                // Set again after the constructor, whose predecessor's destructor restored the
                // default block size.
                scan_set_block_size(c.block);
                if (c.planted_with_edits)
                    f.set(at, raw);
                SCOPED_TRACE("block " + std::to_string(c.block) + " at " + std::to_string(at));
                EXPECT_EQ(scan_pattern_forward(0, pat), at);
                EXPECT_EQ(scan_pattern_forward(at, pat), at);
                EXPECT_EQ(scan_pattern_forward(at + 1, pat), -1);
                EXPECT_EQ(scan_pattern_backward(size, pat), at);
                // Backward counts starts strictly before its argument: at+1 reaches at, and at
                // does not.
                EXPECT_EQ(scan_pattern_backward(at + 1, pat), at);
                EXPECT_EQ(scan_pattern_backward(at, pat), -1);
            }
        }
    }
}

TEST(ScanTest, ScansStopWhenTheWorkIsCancelled)
{
    std::mt19937_64 rng(23);
    EditedFile f(random_bytes(rng, 100000, 128));
    scan_set_block_size(4096);
    // 0xF0..0xF2 never occur in bytes of 0..127, so without cancelling each scan would run to the
    // end.
    const search_pattern pat = with_holes({0xF0, 0xF1, 0xF2}, {false, true, false});
    // Static so the lambda needs no capture. The hook says go on while polls stays within allowed;
    // the first false poll must end the scan, hence a+1 polls.
    static int polls;
    static int allowed;
    work_progress_hook = [](int64_t, int64_t) { return ++polls <= allowed; };
    for (int a : {0, 1, 5}) {
        allowed = a;
        polls = 0;
        EXPECT_EQ(scan_pattern_forward(0, pat), SCAN_CANCELLED);
        EXPECT_EQ(polls, a + 1);
        polls = 0;
        EXPECT_EQ(scan_pattern_backward(100000, pat), SCAN_CANCELLED);
        EXPECT_EQ(polls, a + 1);
        polls = 0;
        EXPECT_EQ(scan_byte(0, 0xF0), SCAN_CANCELLED);
        polls = 0;
        EXPECT_EQ(scan(0, {0xF0, 0xF1}), SCAN_CANCELLED);
    }
    allowed = 1 << 30;
    polls = 0;
    EXPECT_EQ(scan_pattern_forward(0, pat), -1);
    // The expected count is one poll per block: 24 blocks of 4096 plus a last one of 1696 bytes
    // make 25.
    EXPECT_EQ(polls, 100000 / 4096 + 1);
    // Cleared so later tests are not stopped by it.
    work_progress_hook = nullptr;
}

TEST(ScanTest, DirtyBytesWinOverTheFile)
{
    bytes content(5 * 8192, 'a');
    EditedFile f(content);
    f.set(3 * 8192 + 100, 'b');
    EXPECT_EQ(scan_byte(0, 'b'), 3 * 8192 + 100);
    f.set(3 * 8192 + 100, 'a');  // changed back: still dirty, holds 'a'
    EXPECT_EQ(scan_byte(0, 'b'), -1);
    const bytes ab = {'a', 'b'};
    f.set(8192 - 1, 'b');
    // 'a' at 8190 and 'b' at 8191 match before the other 'a','b' pair, at 3*8192+99.
    EXPECT_EQ(scan(0, ab), 8192 - 2);
}

TEST(ScanTest, SeesBytesThatTheCacheWroteBackToMakeRoom)
{
    // More dirty windows than the budget holds: the oldest are written to
    // the file and dropped, and the scan must find their bytes there.
    std::mt19937_64 rng(3);
    const int64_t window = 2 * sysconf(_SC_PAGESIZE);
    // Windows beyond what MAP_BUDGET can hold at once, 20 more than the budget allows. Dirtying
    // each one forces the cache to write older ones back.
    const int64_t count = (MAP_BUDGET - 1) / window + 20;  // the budget holds fewer
    EditedFile f(random_bytes(rng, static_cast<size_t>(count * window), 200));
    for (int64_t i = 0; i < count; i++)
        f.set(i * window + window / 2, static_cast<uint8_t>(200 + i % 50));
    EXPECT_LE(static_cast<int64_t>(editor.windows.size()) * window, MAP_BUDGET);
    for (int64_t i = 0; i < count; i += 37) {
        uint8_t v = static_cast<uint8_t>(200 + i % 50);
        int64_t from = i * window;
        EXPECT_EQ(scan_byte(from, v), f.reference(from, {v})) << i;
    }
}

TEST(ScanTest, ReadsNothingPastTheEnd)
{
    // No zero byte in the file, while the last window maps zeros past the
    // end: finding 0 would mean the scan looked beyond the file.
    const int64_t window = 2 * sysconf(_SC_PAGESIZE);
    std::mt19937_64 rng(11);
    for (int64_t size : {int64_t{1}, int64_t{100}, window - 1, window + 1, 3 * window + 17}) {
        // Bytes 1..255, so the file holds no zero.
        EditedFile f(random_bytes(rng, static_cast<size_t>(size), 255, 1));
        f.set(size - 1, 0x41);  // the last window is dirty
        for (size_t block : {size_t{1}, size_t{8}, size_t{1} << 20}) {
            scan_set_block_size(block);
            SCOPED_TRACE("size " + std::to_string(size) + " block " + std::to_string(block));
            EXPECT_EQ(scan_byte(0, 0), -1);
            // Could only match by taking a zero beyond the last byte.
            EXPECT_EQ(scan(size - 1, {0x41, 0}), -1);
            EXPECT_EQ(scan(size - 1, {0x41}), size - 1);
            EXPECT_EQ(scan_byte(size, 0x41), -1);
            // Longer than what is left after the start: not found.
            bytes tail(f.model.end() - std::min<int64_t>(size, 3), f.model.end());
            int64_t tail_at = size - static_cast<int64_t>(tail.size());
            EXPECT_EQ(scan(tail_at, tail), tail_at);
            tail.push_back(0x41);
            EXPECT_EQ(scan(tail_at, tail), -1);
        }
    }
}

TEST(ScanTest, MapsNothingAndWritesNothing)
{
    std::mt19937_64 rng(5);
    EditedFile f(random_bytes(rng, 600000, 256));
    f.set(100, 1);
    f.set(500000, 2);
    // Maps a clean window between the two dirty ones, so the windows compared below are not all
    // dirty.
    byte_at(300000);
    std::vector<int64_t> before;
    for (const map_window &w : editor.windows)
        before.push_back(w.offset);
    std::string disk = f.on_disk();
    scan_byte(0, 0xEE);
    scan(0, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<int64_t> after;
    for (const map_window &w : editor.windows)
        after.push_back(w.offset);
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.on_disk(), disk);
}

TEST(ScanTest, ReadErrorStopsTheScanInsteadOfInventingBytes)
{
    // Every byte is 0x11, so a real read never finds 0.
    EditedFile f(bytes(100000, 0x11));
    // A descriptor that cannot be read makes every pread fail; a scan for
    // the byte 0 must not take unread bytes for zeros.
    int readable = editor.fd;
    editor.fd = open(f.path.c_str(), O_WRONLY);
    ASSERT_GE(editor.fd, 0);
    EXPECT_EQ(scan_byte(0, 0), SCAN_READ_ERROR);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(scan(10, {0x11, 0x11}), SCAN_READ_ERROR);
    close(editor.fd);
    editor.fd = readable;
    // Readable again: the whole file is read and holds no zero.
    EXPECT_EQ(scan_byte(0, 0), -1);
}

}  // namespace
