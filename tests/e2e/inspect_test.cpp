// The value inspector seen from outside: i opens it over the panes with the
// values of the bytes at the cursor (unsaved changes included, the end of
// the file cutting the wide values), without colours; any key closes it
// without being obeyed, leaving the file and every cell of the screen as
// they were.
#include "editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace editing;
using e2e::Key;
namespace color = e2e::color;

namespace {

constexpr int LITTLE_COL = 12;
constexpr int BIG_COL = 40;

// A table line as the inspector writes it: the label from column 1 in 10
// columns, the values at their columns.
std::string table_line(const std::string &label, const std::string &little, const std::string &big = "")
{
    std::string s = " " + label;
    s.resize(LITTLE_COL, ' ');
    s += little;
    if (!big.empty()) {
        s.resize(BIG_COL, ' ');
        s += big;
    }
    return s;
}

// Every cell with its characters and look, and the terminal cursor.
std::string snapshot(const e2e::Session &s)
{
    std::string out;
    for (int r = 0; r < s.rows(); r++)
        for (int c = 0; c < s.cols(); c++) {
            e2e::Cell cell = s.cell(r, c);
            out += cell.text + "/" + std::to_string(cell.fg) + "/" + std::to_string(cell.bg) +
                   (cell.reverse ? "r" : "") + (cell.blink ? "b" : "") + "|";
        }
    e2e::Pos p = s.cursor();
    return out + "@" + std::to_string(p.row) + "," + std::to_string(p.col);
}

// 21 bytes; at offset 16, five bytes before the end of the file, the first
// is changed to 0x81 and not saved: 81 02 03 04 05.
TEST(Inspector, ShowsTheBytesAtTheCursorAndAnyKeyClosesIt)
{
    e2e::TempDir dir;
    std::string rc = config_file(dir, "");
    std::string bytes = letters(16) + e2e::bytes({0x00, 0x02, 0x03, 0x04, 0x05});
    std::string path = dir.write("f.bin", bytes);
    e2e::Session s(options({"-c", rc, path}));
    ASSERT_TRUE(start(s));
    s.key(Key::Down);
    s.send("81");
    ASSERT_TRUE(wait_hex(s, 0, 16, "81"));
    s.key(Key::Left, 2);
    ASSERT_TRUE(s.wait_cursor(2, HEX_COL));
    ASSERT_TRUE(s.wait_idle());
    const std::string before = snapshot(s);
    const std::string top_line = s.row(0);

    s.send("i");
    ASSERT_TRUE(s.wait_row(2, " Values at offset 0x10 (16)"));
    const std::vector<std::string> want = {
        "",
        " Values at offset 0x10 (16)",
        "",
        table_line("", "little-endian", "big-endian"),
        table_line("binary", "10000001"),
        table_line("int8", "-127"),
        table_line("uint8", "129"),
        table_line("int16", "641", "-32510"),
        table_line("uint16", "641", "33026"),
        table_line("int32", "67306113", "-2130574588"),
        table_line("uint32", "67306113", "2164392708"),
        table_line("int64", "-", "-"),
        table_line("uint64", "-", "-"),
        table_line("float32", "1.5400126e-36", "-2.3879393e-38"),
        table_line("float64", "-", "-"),
        table_line("time32", "1972-02-19T00:08:33Z", "2038-08-02T20:11:48Z"),
        table_line("time64", "-", "-"),
    };
    ASSERT_TRUE(s.wait_idle());
    for (int line = 1; line <= 22; line++) {
        size_t i = static_cast<size_t>(line - 1);
        EXPECT_EQ(s.row_trimmed(line), i < want.size() ? want[i] : "") << "screen line " << line;
    }
    // Laid over the panes without colours, between the status lines as they were.
    for (auto [row, col] : {std::pair{2, 1}, {5, 12}, {8, 40}, {16, 70}, {22, 79}})
        EXPECT_TRUE(no_pair(s.cell(row, col))) << row << "," << col << ": " << s.cell(row, col);
    EXPECT_EQ(s.row(0), top_line);
    EXPECT_TRUE(s.row(23).starts_with(offset_field(16))) << s.row(23);

    // "0" would change the byte under the cursor were it passed on.
    s.send("0");
    ASSERT_TRUE(s.wait_text_gone("Values at offset"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(snapshot(s) == before) << s.dump();
    EXPECT_EQ(e2e::read_file(path), bytes);
    EXPECT_TRUE(s.running());
}

// In character mode i is typed into the file like any other letter.
TEST(Inspector, NotInCharacterMode)
{
    e2e::TempDir dir;
    std::string rc = config_file(dir, "");
    std::string path = dir.write("f.bin", letters(32));
    e2e::Session s(options({"-c", rc, path}));
    ASSERT_TRUE(start(s));
    s.key(Key::Tab);
    ASSERT_TRUE(s.wait_cursor(1, TEXT_COL));
    s.send("i");
    ASSERT_TRUE(wait_char(s, 0, 0, "i"));
    ASSERT_TRUE(s.wait_idle());
    EXPECT_EQ(s.screen().find("Values at offset"), std::string::npos);
}

// On a small terminal the rows that do not fit are left out from the
// bottom and the lines are cut at the right edge, never wrapped; the
// bottom status line stays.
TEST(Inspector, SmallTerminalLeavesOutRowsFromTheBottom)
{
    e2e::TempDir dir;
    std::string rc = config_file(dir, "");
    std::string path = dir.write("f.bin", e2e::bytes({0xFF, 0xFE, 0xFD, 0xFC, 0, 0, 0, 0, 0, 0}));
    e2e::Options o = options({"-d", "-c", rc, path}, 12);
    o.cols = 36;
    e2e::Session s(o);
    ASSERT_TRUE(start(s));
    s.send("I");
    ASSERT_TRUE(s.wait_row(2, " Values at offset 0x0 (0)"));
    ASSERT_TRUE(s.wait_idle());
    // 10 window lines: blank, title, blank, header and six rows.
    const std::vector<std::string> want = {
        "",
        " Values at offset 0x0 (0)",
        "",
        table_line("", "little-endian"),
        table_line("binary", "11111111"),
        table_line("int8", "-1"),
        table_line("uint8", "255"),
        table_line("int16", "-257"),
        table_line("uint16", "65279"),
        table_line("int32", "-50462977"),
    };
    for (int line = 1; line <= 10; line++)
        EXPECT_EQ(s.row_trimmed(line), want[static_cast<size_t>(line - 1)]) << "screen line " << line;
    EXPECT_TRUE(s.row(11).starts_with(" offset: 0x0")) << s.row(11);
    EXPECT_FALSE(s.cell(5, 20).reverse) << "no standout in monochrome either";
    s.key(Key::Down);
    ASSERT_TRUE(s.wait_text_gone("Values at offset"));
    EXPECT_TRUE(s.wait_row_contains(11, " offset: 0x0 "));
}

}  // namespace
