// The command line and the configuration file as a user meets them: every
// outcome of the options with its exact output and status, and settings
// from a -c file reaching the screen, with options winning over the file.
#include "../common/expected.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using e2e::Session;
using e2e::TempDir;
namespace color = e2e::color;

namespace {

// What the program wrote to its terminal, with the terminal's line ends
// turned back into the program's own.
std::string printed(const Session &s)
{
    std::string out;
    const std::string &raw = s.output();
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out += raw[i];
    }
    return out;
}

// A session given exactly these arguments, from `dir`: no configuration
// is added, because the argument list is what is under test.
e2e::Options in_dir(const TempDir &dir, std::vector<std::string> args)
{
    e2e::Options o;
    o.args = std::move(args);
    o.cwd = dir.path();
    o.argv0 = "vexa";  // errors name the program exactly as invoked
    o.user_config = true;
    return o;
}

using expected::usage;

// Each kind of outcome once, as the real program shows it: which stream
// the text goes to, the exit status, and the program's name (argv[0] as
// invoked in errors, its last component elsewhere).  What every argument
// list means is the option loop's own unit test (tests/unit/options).
TEST(CommandLine, EachKindOfOutcomeWithItsStreamAndStatus)
{
    struct Case {
        std::vector<std::string> args;
        const char *argv0;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"-h"}, "vexa", 0, usage, ""},
        {{"f", "--version"}, "vexa", 0, "vexa " VEXA_VERSION "\n", ""},
        {{}, "/some/dir/vexa", 0, "vexa: missing file argument\n", ""},
        {{"-c", "cfg"}, "vexa", 0, "vexa: missing file argument\n", ""},
        {{"-x", "f"}, "./bin/vexa", 1, "", "./bin/vexa: option `x' not recognized\n"},
        {{"-nc", "cfg", "f"},
         "vexa",
         1,
         "",
         "vexa: option `c' requires an argument and can't be put together with other options\n"},
    };
    TempDir dir;
    dir.write("f", "data");
    for (const Case &c : cases) {
        std::string line = c.argv0;
        for (const auto &a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        e2e::Options o = in_dir(dir, c.args);
        o.argv0 = c.argv0;
        Session s(o);
        EXPECT_EQ(s.wait_exit(), c.status);
        EXPECT_EQ(printed(s), c.out);
        EXPECT_EQ(s.err(), c.err);
        EXPECT_FALSE(s.altscreen());
        EXPECT_EQ(e2e::read_file(dir.file("f")), "data");
    }
}

TEST(CommandLine, OptionsAndTheFileInAnyOrder)
{
    TempDir dir;
    dir.write("first", "one");
    dir.write("second", "two");
    for (auto args : {std::vector<std::string>{"first", "-d", "-n"},
                      {"-nd", "first", "second"},
                      {"-d", "first", "-n", "second"}}) {
        Session s(in_dir(dir, args));
        ASSERT_TRUE(s.wait_row_contains(23, " offset: 0x"));
        ASSERT_TRUE(s.wait_idle());
        EXPECT_NE(s.row(0).find("File: first"), std::string::npos) << s.row(0);
        EXPECT_TRUE(s.cell(0, 0).reverse) << "-d is in force";
        s.send("q");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

struct ColourCase {
    const char *name;
    std::vector<std::string> extra_args;
    std::string config;
    bool colours;
};

class ConfigColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ConfigColours, ReachTheScreen)
{
    const ColourCase &c = GetParam();
    TempDir dir;
    dir.write("f", "ABCDEFGHIJ");
    dir.write("rc", c.config);
    std::vector<std::string> args = c.extra_args;
    args.insert(args.end(), {"-c", "rc", "f"});
    Session s(in_dir(dir, args));
    ASSERT_TRUE(s.wait_row_contains(23, " offset: 0x"));
    ASSERT_TRUE(s.wait_idle());
    auto status = s.cell(0, 3), pane = s.cell(1, 20), mark = s.cell(1, 13);
    if (c.colours) {
        EXPECT_EQ(status.fg, color::yellow);
        EXPECT_EQ(status.bg, color::magenta);
        EXPECT_EQ(pane.fg, color::green);
        EXPECT_EQ(pane.bg, color::black) << "an unknown colour name gives black";
        EXPECT_EQ(mark.fg, color::red);
        EXPECT_EQ(mark.bg, color::white);
        EXPECT_FALSE(status.reverse);
    } else {
        EXPECT_TRUE(status.reverse);
        EXPECT_TRUE(mark.reverse);
        EXPECT_TRUE(s.cell(1, 63).blink);
        EXPECT_EQ(pane.fg, color::term_default);
    }
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
}

const std::string palette = "fg_color_status = yellow\n"
                            "bg_color_status = 'magenta'   # quoted\n"
                            "fg_color = green\n"
                            "bg_color = Blue\n"
                            "fg_color_selected = red\n"
                            "bg_color_selected = \"white\"\n";

INSTANTIATE_TEST_SUITE_P(
    E2E, ConfigColours,
    ::testing::Values(ColourCase{"from_file", {}, palette, true},
                      ColourCase{"file_turns_colours_off", {}, palette + "use_colors = 0\n", false},
                      ColourCase{"d_beats_use_colors_1", {"-d"}, palette + "use_colors = 1\n", false},
                      ColourCase{
                          "fault_keeps_earlier_lines", {}, palette + "bogus line\nuse_colors = 0\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Config, NoBackupOptionBeatsTheFile)
{
    TempDir dir;
    auto path = dir.write("f", "abc");
    dir.write("rc", "make_backup_files = 1\n");
    Session s(in_dir(dir, {"-n", "-c", "rc", "f"}));
    ASSERT_TRUE(s.wait_row_contains(23, " offset: 0x"));
    s.send("7s");
    ASSERT_TRUE(s.wait_text("Are you sure you want to save (y/n)?"));
    s.send("y");
    ASSERT_TRUE(s.wait_text_gone("*"));
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(e2e::read_file(path), "qbc");
    EXPECT_FALSE(std::ifstream(path + "~").good()) << "no backup with -n";
}

}  // namespace
