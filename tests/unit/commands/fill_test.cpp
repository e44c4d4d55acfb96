// fill_apply against the byte-by-byte fill (old bytes read with byte_at,
// then set_byte_at at every offset): the same cache, file and held bytes;
// and a fill stopped part-way (Esc, a failed write-back) leaving the range,
// the undo stack and the modified mark as they were, on disk too.
#include "../filemap/edited_file.h"
#include "commands/edit.h"
#include "core/work.h"
#include "filemap/range.h"
#include "filemap/undo_store.h"

#include <random>

using namespace filemap_test;

namespace {

constexpr int64_t K = 1024;

struct Held {
    std::vector<std::pair<int64_t, int32_t>> windows;  // offset, dirty
    int last_window;
    std::string disk;
    std::string bytes;  // every byte as the editor holds it
};

Held held(const EditedFile &f)
{
    Held h;
    for (const map_window &w : editor.windows)
        h.windows.push_back({w.offset, w.dirty});
    h.last_window = editor.last_window;
    h.disk = f.on_disk();
    for (int64_t at = 0; at < editor.file_size; at++) {
        int i = filemap_find_window(at);
        h.bytes += static_cast<char>(i < 0 ? h.disk[static_cast<size_t>(at)]
                                           : editor.windows[i].data[at - editor.windows[i].offset]);
    }
    return h;
}

void clear_undo()
{
    while (!editor.undo.empty()) {
        undo_store_release(&editor.undo.back().saved);
        editor.undo.pop_back();
    }
}

void setup(std::mt19937 &gen, int64_t size)
{
    for (int r = 0; r < 30; r++)
        byte_at(static_cast<int64_t>(gen() % size));
    for (int r = 0; r < 30; r++)
        set_byte_at(static_cast<int64_t>(gen() % size), 0x77);
    editor.cursor = static_cast<int64_t>(gen() % size);
}

TEST(Fill, RandomRangesSameAsByteByByte)
{
    const int64_t size = 3 * K * K + 5;
    std::string content = random_bytes(size, 5);
    for (unsigned seed = 1; seed <= 12; seed++) {
        std::mt19937 gen(seed);
        int64_t start = static_cast<int64_t>(gen() % (size - 1));
        int64_t end = start + 1 + static_cast<int64_t>(gen() % (size - start - 1));
        SCOPED_TRACE(testing::Message() << "range " << start << ".." << end);
        Held want, got;
        std::string old;
        {
            EditedFile f(content, 32 * K);
            std::mt19937 g(seed * 7);
            setup(g, size);
            for (int64_t at = start; at <= end; at++)
                old += static_cast<char>(byte_at(at));
            for (int64_t at = start; at <= end; at++)
                set_byte_at(at, 0x3C);
            want = held(f);
        }
        {
            EditedFile f(content, 32 * K);
            std::mt19937 g(seed * 7);
            setup(g, size);
            ASSERT_EQ(fill_apply(start, end, 0x3C), FILL_DONE);
            got = held(f);
            ASSERT_EQ(editor.undo.size(), 1u);
            const undo_entry &e = editor.undo.back();
            EXPECT_EQ(e.start, start);
            EXPECT_EQ(e.end, end);
            std::string kept(static_cast<size_t>(end - start + 1), '\0');
            ASSERT_EQ(undo_store_get(&e.saved, 0, reinterpret_cast<uint8_t *>(kept.data()), end - start + 1),
                      0);
            EXPECT_TRUE(kept == old);
            clear_undo();
        }
        EXPECT_TRUE(got.windows == want.windows);
        EXPECT_EQ(got.last_window, want.last_window);
        EXPECT_TRUE(got.disk == want.disk);
        EXPECT_TRUE(got.bytes == want.bytes);
    }
}

int polls_left;
bool stop_after(int64_t, int64_t)
{
    return --polls_left > 0;
}

// Stopped early in the copy, early in the stores, and late in the stores
// (after many windows were forced out): the range holds its old bytes in
// the editor and on disk; bytes outside it are as the cache left them.
TEST(Fill, StoppedFillPutsTheRangeBack)
{
    const int64_t size = 4 * K * K;
    std::string content = random_bytes(size, 6);
    const int64_t start = 100, end = size - 100;
    for (int polls : {3, 70, 120}) {
        SCOPED_TRACE(testing::Message() << "stopped at poll " << polls);
        EditedFile f(content, 64 * K);
        set_byte_at(50, 0x01);
        push_undo(50, 0, static_cast<uint8_t>(content[50]), undo_copy{});
        editor.modified = 1;
        std::string before = held(f).bytes;
        polls_left = polls;
        work_progress_hook = stop_after;
        fill_outcome r = fill_apply(start, end, 0xAB);
        work_progress_hook = nullptr;
        EXPECT_EQ(r, FILL_CANCELLED);
        Held after = held(f);
        EXPECT_TRUE(after.bytes == before);
        EXPECT_TRUE(after.disk.substr(start, end - start + 1) == content.substr(start, end - start + 1));
        EXPECT_EQ(editor.undo.size(), 1u);
        EXPECT_EQ(editor.modified, 1);
        clear_undo();
    }
}

// A forced write-back that fails (the file open read-only here) stops the
// fill the same way, with the error kept for the main loop to show.
TEST(Fill, FailedWriteBackStopsTheFill)
{
    const int64_t size = 4 * K * K;
    std::string content = random_bytes(size, 9);
    EditedFile f(content, 64 * K);
    close(editor.fd);
    editor.fd = open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(editor.fd, 0);
    EXPECT_EQ(fill_apply(10, size - 1, 0xCD), FILL_WRITE_FAILED);
    EXPECT_EQ(filemap_write_error, EBADF);
    EXPECT_TRUE(held(f).bytes == content);
    EXPECT_TRUE(editor.undo.empty());
    EXPECT_EQ(editor.modified, 0);
    filemap_write_error = 0;
}

// Putting a fill back stops at a write to the file that fails; the bytes
// then held are still what the file and the cache say, and trying again
// once writes work puts back every byte.
TEST(Fill, FailedWriteStopsTheUndoAndATryAgainPutsEverythingBack)
{
    const int64_t size = 4 * K * K;
    std::string content = random_bytes(size, 11);
    EditedFile f(content, 64 * K);
    ASSERT_EQ(fill_apply(10, size - 1, 0xCD), FILL_DONE);
    const undo_entry e = editor.undo.back();
    close(editor.fd);
    editor.fd = open(f.path.c_str(), O_RDONLY);
    ASSERT_GE(editor.fd, 0);
    errno = 0;
    EXPECT_EQ(range_restore(e.start, e.end, &e.saved, true), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(held(f).bytes == content);
    filemap_write_error = 0;
    close(editor.fd);
    editor.fd = open(f.path.c_str(), O_RDWR);
    ASSERT_GE(editor.fd, 0);
    EXPECT_EQ(range_restore(e.start, e.end, &e.saved, true), 0);
    EXPECT_TRUE(held(f).bytes == content);
    clear_undo();
}

}  // namespace
