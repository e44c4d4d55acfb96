// What the value inspector shows for bytes at the cursor: integers with
// their signs, floats in their shortest exact form with their special
// values, times with their bounds, both byte orders, and "-" for values
// that would read past the end of the file.
#include "screen/inspect_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char *const LABELS[] = {"binary", "int8",   "uint8",   "int16",   "uint16", "int32", "uint32",
                              "int64",  "uint64", "float32", "float64", "time32", "time64"};

// "01 ff" as bytes.
std::vector<uint8_t> hex_bytes(const std::string &hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The rows for the bytes given, all of them available.
std::vector<inspect_row> rows_of(const std::string &hex)
{
    std::vector<uint8_t> b = hex_bytes(hex);
    b.resize(8, 0xEE);  // never read: past the bytes available
    return inspect_rows(b.data(), static_cast<int>(hex_bytes(hex).size()));
}

const inspect_row *find_row(const std::vector<inspect_row> &rows, const std::string &label)
{
    for (const inspect_row &r : rows)
        if (r.label == label)
            return &r;
    return nullptr;
}

TEST(InspectRows, EveryRowInOrderForEightBytes)
{
    std::vector<inspect_row> rows = rows_of("81 02 03 04 05 06 07 08");
    const inspect_row want[] = {
        {"binary", "10000001", ""},
        {"int8", "-127", ""},
        {"uint8", "129", ""},
        {"int16", "641", "-32510"},
        {"uint16", "641", "33026"},
        {"int32", "67306113", "-2130574588"},
        {"uint32", "67306113", "2164392708"},
        {"int64", "578437695752307329", "-9150748177064392952"},
        {"uint64", "578437695752307329", "9295995896645158664"},
        {"float32", "1.5400126e-36", "-2.3879393e-38"},
        {"float64", "5.447603722011713e-270", "-8.20788039913184e-304"},
        {"time32", "1972-02-19T00:08:33Z", "2038-08-02T20:11:48Z"},
        {"time64", "-", "-"},
    };
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(rows[i].label, want[i].label) << i;
        EXPECT_EQ(rows[i].little, want[i].little) << want[i].label;
        EXPECT_EQ(rows[i].big, want[i].big) << want[i].label;
    }
}

struct value_case {
    const char *bytes;
    const char *label;
    const char *little;
    const char *big;  // "" for one-byte rows
};

void PrintTo(const value_case &c, std::ostream *os)
{
    *os << c.label << " of " << c.bytes;
}

class InspectValues : public ::testing::TestWithParam<value_case> {};

TEST_P(InspectValues, BothOrders)
{
    const value_case &c = GetParam();
    std::vector<inspect_row> rows = rows_of(c.bytes);
    const inspect_row *r = find_row(rows, c.label);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->little, c.little);
    EXPECT_EQ(r->big, c.big);
}

const value_case VALUE_CASES[] = {
    // One byte: all bits, the sign bit.
    {"00", "binary", "00000000", ""},
    {"a5", "binary", "10100101", ""},
    {"80", "int8", "-128", ""},
    {"80", "uint8", "128", ""},
    {"7f", "int8", "127", ""},
    {"ff", "int8", "-1", ""},
    {"ff", "uint8", "255", ""},
    // Signs in either order.
    {"80 ff", "int16", "-128", "-32513"},
    {"80 ff", "uint16", "65408", "33023"},
    {"ff 7f", "int16", "32767", "-129"},
    {"ff fe fd fc", "int32", "-50462977", "-66052"},
    {"ff fe fd fc", "uint32", "4244504319", "4294901244"},
    {"00 00 00 80", "int32", "-2147483648", "128"},
    {"00 00 00 00 00 00 00 80", "int64", "-9223372036854775808", "128"},
    {"00 00 00 00 00 00 00 80", "uint64", "9223372036854775808", "128"},
    {"ff ff ff ff ff ff ff ff", "int64", "-1", "-1"},
    {"ff ff ff ff ff ff ff ff", "uint64", "18446744073709551615", "18446744073709551615"},
    // float32: plain values, zero signs, denormals, the extremes.
    {"00 00 80 3f", "float32", "1", "4.6006e-41"},
    {"cd cc cc 3d", "float32", "0.1", "-429492128"},
    {"00 00 00 00", "float32", "0", "0"},
    {"00 00 00 80", "float32", "-0", "1.8e-43"},
    {"01 00 00 00", "float32", "1e-45", "2.3509887e-38"},
    {"00 00 80 00", "float32", "1.1754944e-38", "4.5918e-41"},
    {"ff ff 7f 7f", "float32", "3.4028235e+38", "nan"},
    {"00 00 80 7f", "float32", "inf", "4.6096e-41"},
    {"00 00 80 ff", "float32", "-inf", "4.6275e-41"},
    {"00 00 c0 7f", "float32", "nan", "6.9055e-41"},
    {"00 00 c0 ff", "float32", "nan", "6.9234e-41"},
    {"ff ff ff ff", "float32", "nan", "nan"},
    // float64 likewise.
    {"00 00 00 00 00 00 f0 3f", "float64", "1", "3.03865e-319"},
    {"00 00 00 00 00 00 59 c0", "float64", "-100", "1.13517e-319"},
    {"9a 99 99 99 99 99 b9 3f", "float64", "0.1", "-1.5423487136675799e-180"},
    {"00 00 00 00 00 00 00 80", "float64", "-0", "6.3e-322"},
    {"01 00 00 00 00 00 00 00", "float64", "5e-324", "7.291122019556398e-304"},
    {"00 00 00 00 00 00 10 00", "float64", "2.2250738585072014e-308", "2.0237e-320"},
    {"ff ff ff ff ff ff ef 7f", "float64", "1.7976931348623157e+308", "nan"},
    {"00 00 00 00 00 00 f0 7f", "float64", "inf", "3.0418e-319"},
    {"00 00 00 00 00 00 f0 ff", "float64", "-inf", "3.04814e-319"},
    {"00 00 00 00 00 00 f8 ff", "float64", "nan", "3.1493e-319"},
    // Times: the first and last second shown, one second either side,
    // a leap day, and 2100 not being a leap year.
    {"00 00 00 00", "time32", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
    {"7f 8a 67 f6", "time32", "2100-12-31T23:59:59Z", "2037-10-21T22:30:14Z"},
    {"80 8a 67 f6", "time32", "-", "2038-05-04T02:50:30Z"},
    {"ff ff ff ff", "time32", "-", "-"},
    {"f0 bc bb 38", "time32", "2000-02-29T12:34:56Z", "2097-12-26T12:48:56Z"},
    {"7f 1f d4 f4", "time32", "2100-02-28T23:59:59Z", "2037-08-02T02:22:44Z"},
    {"80 1f d4 f4", "time32", "2100-03-01T00:00:00Z", "2038-02-12T06:43:00Z"},
    {"00 00 00 00 00 00 00 00", "time64", "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
    {"ff ff ff ff ff ff ff ff", "time64", "-", "-"},
    {"7f 8a 67 f6 00 00 00 00", "time64", "2100-12-31T23:59:59Z", "-"},
    {"80 8a 67 f6 00 00 00 00", "time64", "-", "-"},
    {"00 00 00 00 60 00 00 00", "time64", "-", "2021-01-14T08:25:36Z"},
    {"00 00 00 00 f6 67 8a 7f", "time64", "-", "2100-12-31T23:59:59Z"},
    {"00 00 00 00 f6 67 8a 80", "time64", "-", "-"},
};

INSTANTIATE_TEST_SUITE_P(Table, InspectValues, ::testing::ValuesIn(VALUE_CASES));

// Near the end of the file only the values that fit in the bytes left are
// shown; the others read "-" in both orders, and the byte after the end is
// never looked at.
TEST(InspectRows, EndOfFileAtEachWidth)
{
    const std::vector<inspect_row> full = rows_of("00 00 00 00 60 00 00 00");
    const int widths[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8};
    ASSERT_EQ(full.size(), std::size(widths));
    for (int avail = 0; avail <= 8; avail++) {
        SCOPED_TRACE("bytes available: " + std::to_string(avail));
        uint8_t bytes[8] = {0, 0, 0, 0, 0x60, 0, 0, 0};
        for (int i = avail; i < 8; i++)
            bytes[i] = 0xAB;  // past the end: must not show
        std::vector<inspect_row> rows = inspect_rows(bytes, avail);
        ASSERT_EQ(rows.size(), full.size());
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_EQ(rows[i].label, LABELS[i]);
            bool fits = widths[i] <= avail;
            EXPECT_EQ(rows[i].little, fits ? full[i].little : "-") << LABELS[i];
            EXPECT_EQ(rows[i].big, widths[i] == 1 ? "" : fits ? full[i].big : "-") << LABELS[i];
        }
    }
}

// The values of the eight-byte fixture, so that the end-of-file test above
// compares with real values and not with "-" everywhere.
TEST(InspectRows, EndOfFileFixtureHasValues)
{
    std::vector<inspect_row> full = rows_of("00 00 00 00 60 00 00 00");
    EXPECT_EQ(find_row(full, "uint64")->little, "412316860416");
    EXPECT_EQ(find_row(full, "uint64")->big, "1610612736");
    EXPECT_EQ(find_row(full, "time64")->big, "2021-01-14T08:25:36Z");
    EXPECT_EQ(find_row(full, "uint32")->little, "0");
    EXPECT_EQ(find_row(full, "time32")->big, "1970-01-01T00:00:00Z");
}

// Every value fits its column.
TEST(InspectRows, LongestTextsFitTheColumn)
{
    for (const char *hex : {"ff ff ff ff ff ff ef ff", "00 00 00 00 00 00 10 80", "00 00 00 00 00 00 00 80"})
        for (const inspect_row &r : rows_of(hex)) {
            EXPECT_LE(r.little.size(), size_t{INSPECT_VALUE_WIDTH}) << r.label << " " << r.little;
            EXPECT_LE(r.big.size(), size_t{INSPECT_VALUE_WIDTH}) << r.label << " " << r.big;
        }
    EXPECT_EQ(find_row(rows_of("00 00 00 00 00 00 10 80"), "float64")->little, "-2.2250738585072014e-308");
}

struct time_case {
    int64_t seconds;
    const char *text;
};

TEST(InspectTime, Bounds)
{
    const time_case cases[] = {
        {-1, "-"},
        {0, "1970-01-01T00:00:00Z"},
        {59, "1970-01-01T00:00:59Z"},
        {86399, "1970-01-01T23:59:59Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1709164800, "2024-02-29T00:00:00Z"},
        {4133980799, "2100-12-31T23:59:59Z"},
        {4133980800, "-"},
        {INT64_MIN, "-"},
        {INT64_MAX, "-"},
    };
    for (const time_case &c : cases)
        EXPECT_EQ(inspect_time_text(c.seconds), c.text) << c.seconds;
}

}  // namespace
