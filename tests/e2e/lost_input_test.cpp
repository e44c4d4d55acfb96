// Input that is not a terminal: standard input at its end, or a pipe that
// runs out. The editor would otherwise wait for keys that never come; it
// refuses at start with status 1 and a message instead, before it touches
// the terminal, and the file is untouched.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LostInputCase {
    const char *name;
    const char *shell;  // runs the editor ($0) with its arguments ("$@")
};

TEST(LostInput, EndsInsteadOfSpinning)
{
    const std::vector<LostInputCase> cases = {
        {"no input at all", "exec \"$0\" \"$@\" < /dev/null"},
        {"input from a pipe", "printf '00q' | exec \"$0\" \"$@\""},
    };
    for (const LostInputCase &c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        const std::string content = "nothing typed here reaches the file\n";
        std::string path = dir.write("f.txt", content);
        e2e::Session s(
            {.args = {"-c", c.shell, VEXA_BINARY, "-c", e2e::empty_config(), path}, .program = "/bin/sh"});
        EXPECT_EQ(s.wait_exit(), 1);
        EXPECT_EQ(s.err(), "vexa: standard input and output must be a terminal\n");
        EXPECT_FALSE(s.altscreen());
        EXPECT_EQ(e2e::read_file(path), content);
    }
}

}  // namespace
