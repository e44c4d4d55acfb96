// The undo store: small copies in memory up to the budget, larger ones in
// the temporary file with zero blocks left as holes, released newest first;
// and ranges moved between the cache and the store.
#include "edited_file.h"
#include "filemap/range.h"
#include "filemap/undo_store.h"

#include <cstring>

using namespace filemap_test;

namespace {

constexpr int64_t K = 1024;

std::string get_all(const undo_copy &c)
{
    std::string s(static_cast<size_t>(c.length), '\0');
    EXPECT_EQ(undo_store_get(&c, 0, reinterpret_cast<uint8_t *>(s.data()), c.length), 0);
    return s;
}

int put_all(undo_copy *c, const std::string &bytes)
{
    return undo_store_put(c, 0, reinterpret_cast<const uint8_t *>(bytes.data()), c->length);
}

TEST(UndoStore, MemoryUpToTheBudgetThenTheFile)
{
    undo_copy small, rest, big;
    ASSERT_EQ(undo_store_begin(&small, 600 * K), 0);
    EXPECT_NE(small.mem, nullptr);
    ASSERT_EQ(undo_store_begin(&rest, 500 * K), 0);  // 1100 KiB would pass the budget
    EXPECT_EQ(rest.mem, nullptr);
    ASSERT_EQ(undo_store_begin(&big, 3 * K * K), 0);
    EXPECT_EQ(big.mem, nullptr);
    EXPECT_EQ(undo_store_memory_used(), 600 * K);
    EXPECT_EQ(undo_store_spill_size(), 500 * K + 3 * K * K);

    std::string a = random_bytes(600 * K, 1), b = random_bytes(500 * K, 2), c = random_bytes(3 * K * K, 3);
    ASSERT_EQ(put_all(&small, a), 0);
    ASSERT_EQ(put_all(&rest, b), 0);
    ASSERT_EQ(put_all(&big, c), 0);
    EXPECT_TRUE(get_all(small) == a);
    EXPECT_TRUE(get_all(rest) == b);
    EXPECT_TRUE(get_all(big) == c);

    undo_store_release(&big);
    EXPECT_EQ(undo_store_spill_size(), 500 * K);
    undo_store_release(&rest);
    undo_store_release(&small);
    EXPECT_EQ(undo_store_spill_size(), 0);
    EXPECT_EQ(undo_store_memory_used(), 0);
}

// 64 MiB of zeros with a little data at both ends costs the file almost
// nothing, and reads back exactly.
TEST(UndoStore, ZerosStayHoles)
{
    const int64_t n = 64 * K * K;
    undo_copy c;
    ASSERT_EQ(undo_store_begin(&c, n), 0);
    std::string block(K * K, '\0');
    for (int64_t at = 0; at < n; at += K * K) {
        std::string put = block;
        if (at == 0 || at + K * K == n)
            put.replace(100, 5, "hello");
        ASSERT_EQ(undo_store_put(&c, at, reinterpret_cast<const uint8_t *>(put.data()), K * K), 0);
    }
    EXPECT_LE(undo_store_spill_allocated(), 1 * K * K);
    uint8_t got[8];
    ASSERT_EQ(undo_store_get(&c, n - K * K + 100, got, 5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got), 5), "hello");
    ASSERT_EQ(undo_store_get(&c, n / 2, got, 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(got), 8), std::string(8, '\0'));
    undo_store_release(&c);
}

// Keeping a range and putting it back through the cache: the editor's
// bytes (unsaved changes included) come back, whatever was forced out.
TEST(UndoStore, KeepAndRestoreARangeLargerThanTheCache)
{
    std::string content = random_bytes(5 * K * K, 4);
    EditedFile f(content, 64 * K);
    set_byte_at(3 * K * K, 0x11);
    std::string held = content;
    held[3 * K * K] = 0x11;
    const int64_t start = 1000, end = 5 * K * K - 7;
    undo_copy c;
    ASSERT_EQ(undo_store_begin(&c, end - start + 1), 0);
    ASSERT_EQ(range_keep_old_bytes(start, end, &c), 0);
    EXPECT_TRUE(get_all(c) == held.substr(start, static_cast<size_t>(end - start + 1)));
    EXPECT_EQ(fill_bytes(start, end, 0xEE), end + 1);
    ASSERT_EQ(range_restore(start, end, &c), 0);
    for (int64_t at = 0; at < 5 * K * K; at += 4099)
        ASSERT_EQ(byte_at(at), static_cast<uint8_t>(held[static_cast<size_t>(at)])) << at;
    undo_store_release(&c);
}

}  // namespace
