// The texts of the value inspector: integers in decimal, floats in their
// shortest exact form, times as UTC dates, each in both byte orders.
#include "screen/inspect_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Bytes 0 .. width-1 as one unsigned number, first byte lowest (little)
// or highest (big).
uint64_t gather(const uint8_t *bytes, int width, bool little)
{
    uint64_t v = 0;
    for (int i = 0; i < width; i++)
        v = v << 8 | bytes[little ? width - 1 - i : i];
    return v;
}

// The signed reading of the low width bytes of v.
int64_t sign_extend(uint64_t v, int width)
{
    int shift = 64 - 8 * width;
    return static_cast<int64_t>(v << shift) >> shift;
}

template <typename T>
std::string number_text(T value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Shortest text that reads back to the same float; every NaN is "nan"
// whatever its sign and payload.
template <typename F>
std::string float_text(F value)
{
    if (std::isnan(value))
        return "nan";
    return number_text(value);
}

enum class kind { binary, sint, uint, flt, time_u, time_s };

struct row_kind {
    const char *label;
    int width;
    kind how;
};

const row_kind ROWS[] = {
    {"binary", 1, kind::binary}, {"int8", 1, kind::sint},   {"uint8", 1, kind::uint},
    {"int16", 2, kind::sint},    {"uint16", 2, kind::uint}, {"int32", 4, kind::sint},
    {"uint32", 4, kind::uint},   {"int64", 8, kind::sint},  {"uint64", 8, kind::uint},
    {"float32", 4, kind::flt},   {"float64", 8, kind::flt}, {"time32", 4, kind::time_u},
    {"time64", 8, kind::time_s},
};

std::string binary_text(uint64_t v)
{
    std::string s(8, '0');
    for (int i = 0; i < 8; i++)
        if (v >> (7 - i) & 1)
            s[i] = '1';
    return s;
}

std::string value_text(const row_kind &r, uint64_t v)
{
    switch (r.how) {
    case kind::binary: return binary_text(v);
    case kind::sint: return number_text(sign_extend(v, r.width));
    case kind::uint: return number_text(v);
    case kind::flt:
        if (r.width == 4)
            return float_text(std::bit_cast<float>(static_cast<uint32_t>(v)));
        return float_text(std::bit_cast<double>(v));
    case kind::time_u: return inspect_time_text(static_cast<int64_t>(v));
    case kind::time_s: return inspect_time_text(sign_extend(v, r.width));
    }
    return "-";
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, in
// 400-year eras of 146097 days counted from 0000-03-01.
constexpr int64_t days_from_civil(int64_t y, int m, int d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct civil_date {
    int64_t year;
    int month;
    int day;
};

// The inverse of days_from_civil.
civil_date civil_from_days(int64_t z)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

constexpr int64_t DAY = 86400;
constexpr int64_t LAST_TIME = days_from_civil(2100, 12, 31) * DAY + DAY - 1;

}  // namespace

std::string inspect_time_text(int64_t seconds)
{
    if (seconds < 0 || seconds > LAST_TIME)
        return "-";
    civil_date d = civil_from_days(seconds / DAY);
    int64_t s = seconds % DAY;
    char buf[32];
    snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(d.year), d.month,
             d.day, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return buf;
}

std::vector<inspect_row> inspect_rows(const uint8_t *bytes, int avail)
{
    std::vector<inspect_row> rows;
    rows.reserve(std::size(ROWS));
    for (const row_kind &r : ROWS) {
        inspect_row row{r.label, "-", r.width > 1 ? "-" : ""};
        if (r.width <= avail) {
            row.little = value_text(r, gather(bytes, r.width, true));
            if (r.width > 1)
                row.big = value_text(r, gather(bytes, r.width, false));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
