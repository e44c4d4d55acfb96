// Decoding of the escape sequences that begin with ESC: the common forms of
// the keys the program knows, with and without modifiers, and sequences that
// name no key. No terminal is set up, so only the built-in forms count.
#include "screen/input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int decode(const std::string &seq)
{
    return input_decode(reinterpret_cast<const unsigned char *>(seq.data()), static_cast<int>(seq.size()));
}

struct DecodeCase {
    const char *seq;
    int key;
};

TEST(InputDecode, KnownKeysInTheirCommonForms)
{
    const DecodeCase cases[] = {
        {"\033", K_ESC},        {"\033\033", K_ESC},   {"\033[A", K_UP},     {"\033OA", K_UP},
        {"\033[1;5A", K_UP},    {"\033O5A", K_UP},     {"\033[B", K_DOWN},   {"\033OB", K_DOWN},
        {"\033[C", K_RIGHT},    {"\033OC", K_RIGHT},   {"\033[D", K_LEFT},   {"\033OD", K_LEFT},
        {"\033[1;3D", K_LEFT},  {"\033[1~", K_HOME},   {"\033[7~", K_HOME},  {"\033[H", K_HOME},
        {"\033OH", K_HOME},     {"\033[1;2H", K_HOME}, {"\033[4~", K_END},   {"\033[8~", K_END},
        {"\033[F", K_END},      {"\033OF", K_END},     {"\033[4;5~", K_END}, {"\033[2~", K_IC},
        {"\033[3~", K_DC},      {"\033[3;5~", K_DC},   {"\033[5~", K_PPAGE}, {"\033[6~", K_NPAGE},
        {"\033[6;2~", K_NPAGE},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(decode(c.seq), c.key) << "sequence ESC" << (c.seq + 1);
}

TEST(InputDecode, OtherSequencesNameNoKey)
{
    const char *cases[] = {
        "\033a",  "\0331",     "\033[",      "\033[24~",       "\033[15;2~", "\033[0~", "\033[9~",
        "\033[~", "\033[2A",   "\033[?1;2c", "\033[<0;10;5M",  "\033[[A",    "\033OP",  "\033O",
        "\033O5", "\033[200~", "\033[1;5P",  "\033[99999999A", "\033[1x",    "\033[A~",
    };
    for (const char *seq : cases)
        EXPECT_EQ(decode(seq), K_UNKNOWN) << "sequence ESC" << (seq + 1);
}

}  // namespace
