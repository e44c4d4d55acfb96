// The pattern reader on a table of good and bad patterns: hexadecimal
// pairs with and without spaces, ?? anywhere, quoted text with its two
// escapes, the limits of 1 and 256 bytes, and every way to be invalid.
#include "filemap/pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "*" in want stands for an any-byte position; every other byte is fixed.
struct Case {
    std::string text;
    // The result pattern_parse must give for text; want is compared only when this is PATTERN_OK.
    pattern_status status;
    std::string want;
};

std::string shown(const search_pattern &p)
{
    std::string s;
    for (size_t i = 0; i < p.bytes.size(); i++)
        s += p.fixed[i] ? static_cast<char>(p.bytes[i]) : '*';
    return s;
}

std::string repeat(const std::string &s, int times)
{
    std::string r;
    for (int i = 0; i < times; i++)
        r += s;
    return r;
}

TEST(PatternTest, Table)
{
    const Case cases[] = {
        {"7f454c46", PATTERN_OK,
         "\x7f"
         "ELF"},
        {"7F 45 4C 46", PATTERN_OK,
         "\x7f"
         "ELF"},
        {"7f45 4c46", PATTERN_OK,
         "\x7f"
         "ELF"},
        {"7F\"ELF\"", PATTERN_OK,
         "\x7f"
         "ELF"},
        {"  \t7f  \"ELF\"  ", PATTERN_OK,
         "\x7f"
         "ELF"},
        {"\"PK\" 03 04", PATTERN_OK, "PK\x03\x04"},
        {"7F \"ELF\" ?? 01", PATTERN_OK,
         "\x7f"
         "ELF*\x01"},
        {"??41", PATTERN_OK, "*A"},
        {"41????", PATTERN_OK, "A**"},
        {"00", PATTERN_OK, std::string(1, '\0')},
        {"ff", PATTERN_OK, "\xff"},
        {"\"a\\\"b\"", PATTERN_OK, "a\"b"},
        {"\"a\\\\b\"", PATTERN_OK, "a\\b"},
        {"\"?? 41\"", PATTERN_OK, "?? 41"},  // quoted: the bytes ? ? space 4 1
        {"\"\\\\\"", PATTERN_OK, "\\"},
        {"\" \"", PATTERN_OK, " "},
        {"\"a\"\"b\"", PATTERN_OK, "ab"},
        {"\"\xe9t\xe9\"", PATTERN_OK, "\xe9t\xe9"},
        {repeat("41", 256), PATTERN_OK, std::string(256, 'A')},
        {"\"" + std::string(256, 'x') + "\"", PATTERN_OK, std::string(256, 'x')},
        {repeat("??", 255) + "41", PATTERN_OK, std::string(255, '*') + "A"},

        {"", PATTERN_EMPTY, ""},
        {"   ", PATTERN_EMPTY, ""},
        {" \t ", PATTERN_EMPTY, ""},

        {"\"\"", PATTERN_INVALID, ""},
        {"41 \"\"", PATTERN_INVALID, ""},
        {"??", PATTERN_INVALID, ""},
        {"?? ??", PATTERN_INVALID, ""},
        {repeat("41", 257), PATTERN_INVALID, ""},
        {"\"" + std::string(257, 'x') + "\"", PATTERN_INVALID, ""},
        {repeat("41", 200) + "\"" + std::string(57, 'x') + "\"", PATTERN_INVALID, ""},
        {"7", PATTERN_INVALID, ""},
        {"7f4", PATTERN_INVALID, ""},
        {"7 f", PATTERN_INVALID, ""},
        {"?", PATTERN_INVALID, ""},
        {"41 ?", PATTERN_INVALID, ""},
        {"?41", PATTERN_INVALID, ""},
        {"4?", PATTERN_INVALID, ""},
        {"?4", PATTERN_INVALID, ""},
        {"0x41", PATTERN_INVALID, ""},
        {"4g", PATTERN_INVALID, ""},
        {"41,42", PATTERN_INVALID, ""},
        {"\"abc", PATTERN_INVALID, ""},
        {"\"", PATTERN_INVALID, ""},
        {"\"a\\n\"", PATTERN_INVALID, ""},
        {"\"a\\\"", PATTERN_INVALID, ""},
        {"\"a\\", PATTERN_INVALID, ""},
        {"'ab'", PATTERN_INVALID, ""},
        {"41\"a", PATTERN_INVALID, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("pattern [" + c.text + "]");
        search_pattern p;
        // A parse that fails must leave this single fixed 0x99 in place, which shown() reports as
        // "\x99".
        p.bytes = {0x99};  // left alone unless the pattern is good
        p.fixed = {true};
        ASSERT_EQ(pattern_parse(c.text, &p), c.status);
        if (c.status == PATTERN_OK)
            EXPECT_EQ(shown(p), c.want);
        else
            EXPECT_EQ(shown(p), "\x99");
    }
}

TEST(PatternTest, LongestRunOfFixedBytes)
{
    const struct {
        const char *text;
        size_t start, length;
    } cases[] = {
        {"41", 0, 1},
        {"41 42 43", 0, 3},
        {"?? 41", 1, 1},
        {"41 ?? 42 43", 2, 2},
        {"41 42 ?? 43 44", 0, 2},
        {"?? 41 42 43 ?? ?? 44", 1, 3},
        {"41 ?? 42 ?? 43 44 45", 4, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        search_pattern p;
        ASSERT_EQ(pattern_parse(c.text, &p), PATTERN_OK);
        // 99 matches no case, so a call that leaves either output unset fails.
        size_t start = 99, length = 99;
        pattern_longest_run(p, &start, &length);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
    }
}

}  // namespace
