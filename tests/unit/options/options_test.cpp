// The option scanner and the option loop: rearrangement, bundles, errors,
// and the texts of -h, -v and a missing operand.
#include "../../common/expected.h"
#include "core/editor.h"
#include "core/options/options.h"
#include "capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A writable argument vector with argv[0] "./bin/vexa".
struct args {
    // Owns the argument strings; ptr points into them and is what the scanner gets and reorders,
    // so text keeps the order it was given.
    std::vector<std::string> text;
    std::vector<char *> ptr;

    // The pointers are taken only after every insert, so a reallocation of text cannot leave them
    // dangling. The closing null matches a real argv[argc], which
    // NoArgumentsLeavesTheTerminatingNull checks.
    args(std::initializer_list<const char *> list) : text{"./bin/vexa"}
    {
        text.insert(text.end(), list.begin(), list.end());
        for (std::string &t : text)
            ptr.push_back(t.data());
        ptr.push_back(nullptr);
    }
    // Counts argv[0] too, so {"file"} gives 2.
    int argc() const { return static_cast<int>(text.size()); }
    char **argv() { return ptr.data(); }
    // The vector from index 1 as it stands now, joined by spaces.
    std::string joined() const
    {
        std::string s;
        // Reads ptr, not text, so it shows the order next_option left behind: {"file", "-n"}
        // prints "-n file" once scanned.
        for (size_t i = 1; ptr[i]; i++)
            s += (i > 1 ? " " : "") + std::string(ptr[i]);
        return s;
    }
};

// Every option returned ("index" or "index:argument"), joined by spaces.
std::string scan_all(args &a)
{
    std::string seen;
    // Scans until -1. In option_spec the cases show 0 -n, 1 --no-backup-files, 2 -c, 3
    // --config-file, 4 -d, 5 --disable-colors, 6 -h, 7 --help, 8 -v, 9 --version, 10 -r, 11
    // --read-only.
    for (int opt; (opt = next_option(a.argc(), a.argv(), option_spec)) != -1;) {
        seen += (seen.empty() ? "" : " ") + std::to_string(opt);
        // Only -c and --config-file carry an argument, so only these read option_arg.
        if (opt == 2 || opt == 3)
            seen += std::string(":") + option_arg;
    }
    return seen;
}

class OptionsTest : public ::testing::Test {
  protected:
    // The scanner and options_apply keep state between calls, so each test starts from a reset
    // scanner. The -1 settings mean unset, and the program name is fixed so the stdout texts
    // match.
    void SetUp() override
    {
        options_reset();
        editor.prog_name = "vexa";
        editor.config_path = nullptr;
        editor.read_only = false;
        use_colors = make_backup_files = -1;
    }
};

struct scan_case {
    std::initializer_list<const char *> argv;
    const char *options;  // what scan_all returns
    const char *rearranged;
    // Index of the first operand after rearranging; it equals argc when there is none, as in
    // {"-c", "cfg"} giving 3.
    int first_operand;
};

TEST_F(OptionsTest, ScansAndRearranges)
{
    // The expected values put options without an argument ahead of -c and --config-file, and
    // operands last in their first order. For {"b", "-c", "x", "a", "-n", "-c", "y", "-dn"}, -n
    // and -dn come first, then both -c pairs, then b and a at index 7.
    const scan_case cases[] = {
        {{}, "", "", 1},
        {{"file"}, "", "file", 1},
        {{"file", "-n"}, "0", "-n file", 2},
        {{"-d", "file", "-n"}, "4 0", "-d -n file", 3},
        {{"-nd", "file"}, "0 4", "-nd file", 2},
        {{"-nn", "file"}, "0 0", "-nn file", 2},
        {{"-c", "cfg", "file"}, "2:cfg", "-c cfg file", 3},
        {{"-c", "cfg"}, "2:cfg", "-c cfg", 3},
        {{"-c", "-x", "file"}, "2:-x", "-c -x file", 3},
        {{"-c", "-nd", "file"}, "2:-nd", "-c -nd file", 3},
        {{"f", "--config-file", "cfg", "--disable-colors"},
         "5 3:cfg",
         "--disable-colors --config-file cfg f",
         4},
        {{"b", "-c", "x", "a", "-n", "-c", "y", "-dn"}, "0 4 0 2:x 2:y", "-n -dn -c x -c y b a", 7},
        {{"file1", "file2"}, "", "file1 file2", 1},
        {{"", "-h"}, "6", "-h ", 2},
        {{"--help", "--version", "--no-backup-files"}, "7 9 1", "--help --version --no-backup-files", 4},
        {{"-hv"}, "6 8", "-hv", 2},
        {{"file", "--read-only", "-rn"}, "11 10 0", "--read-only -rn file", 3},
    };
    for (const scan_case &c : cases) {
        args a(c.argv);
        // The fixture resets only once per test, and each case needs a fresh scanner.
        options_reset();
        EXPECT_EQ(scan_all(a), c.options) << a.joined();
        EXPECT_EQ(a.joined(), c.rearranged);
        EXPECT_EQ(first_operand, c.first_operand) << a.joined();
    }
}

TEST_F(OptionsTest, NoArgumentsLeavesTheTerminatingNull)
{
    args a({});
    EXPECT_EQ(next_option(a.argc(), a.argv(), option_spec), -1);
    EXPECT_EQ(first_operand, 1);
    // With no arguments the first operand is argv[1], the terminating null itself.
    EXPECT_EQ(a.argv()[first_operand], nullptr);
}

TEST_F(OptionsTest, ExhaustedScannerKeepsReturningMinusOne)
{
    args a({"-n", "file"});
    EXPECT_EQ(scan_all(a), "0");
    EXPECT_EQ(next_option(a.argc(), a.argv(), option_spec), -1);
    EXPECT_EQ(first_operand, 2);
}

TEST_F(OptionsTest, ANewOptionListStartsOver)
{
    // A different spec restarts the scanner without options_reset. The results give -a 0, --all 1
    // with an argument, -b 2. -ab yields 0 then 2, and --all val is reported last, leaving "op" at
    // index 5.
    static const char other_spec[] = "-a\t--all:x-b";
    args a({"-b", "--all", "val", "-ab", "op"});
    std::string seen;
    for (int opt; (opt = next_option(a.argc(), a.argv(), other_spec)) != -1;)
        seen += std::to_string(opt) + (opt == 1 ? std::string(":") + option_arg : "") + " ";
    EXPECT_EQ(seen, "2 0 2 1:val ");
    EXPECT_EQ(first_operand, 5);

    args b({"file", "-d"});
    EXPECT_EQ(scan_all(b), "4");  // the program's spec again, another vector
    EXPECT_EQ(first_operand, 2);
}

struct error_case {
    std::initializer_list<const char *> argv;
    const char *message;
};

// options_apply ends the process on these errors, so each case runs in a child. Errors name
// argv[0] as given. A bundled letter is quoted alone (`c', `x'), a separate word whole.
TEST_F(OptionsTest, CommandLineErrors)
{
    const char *requires_arg = "requires an argument and can't be put together with other options";
    const error_case cases[] = {
        {{"-c"}, "option `-c' requires an argument"},
        {{"file", "--config-file"}, "option `--config-file' requires an argument"},
        {{"-c", "-n", "file"}, "option `-c' requires an argument"},
        {{"-c", "--help", "file"}, "option `-c' requires an argument"},
        {{"-nc", "cfg"}, "option `c' REQ"},
        {{"-cfg"}, "option `c' REQ"},
        {{"-x"}, "option `x' not recognized"},
        {{"-n5"}, "option `5' not recognized"},
        {{"-5n"}, "option `-5n' not recognized"},
        {{"-"}, "option `-' not recognized"},
        {{"--"}, "option `--' not recognized"},
        {{"--config-file=cfg"}, "option `--config-file=cfg' not recognized"},
        {{"--colors"}, "option `--colors' not recognized"},
        {{"-no-backup-files"}, "option `o' not recognized"},
        {{"-h", "file", "-x"}, "option `x' not recognized"},
        {{"-v", "-n", "-c"}, "option `-c' requires an argument"},
        // The same errors with a file operand after them.
        {{"--config-file"}, "option `--config-file' requires an argument"},
        {{"-x", "f"}, "option `x' not recognized"},
        {{"-n5", "f"}, "option `5' not recognized"},
        {{"-5n", "f"}, "option `-5n' not recognized"},
        {{"-", "f"}, "option `-' not recognized"},
        {{"--", "f"}, "option `--' not recognized"},
        {{"--config-file=cfg", "f"}, "option `--config-file=cfg' not recognized"},
        {{"-no-backup-files", "f"}, "option `o' not recognized"},
        {{"-nc", "cfg", "f"}, "option `c' REQ"},
        {{"-rx", "f"}, "option `x' not recognized"},
        {{"--read-only=1", "f"}, "option `--read-only=1' not recognized"},
    };
    for (const error_case &c : cases) {
        args a(c.argv);
        std::string msg = c.message;
        // REQ stands for the long text, used when -c sits inside a bundle or carries its argument
        // joined.
        if (size_t at = msg.find("REQ"); at != std::string::npos)
            msg.replace(at, 3, requires_arg);
        child_result r = run_in_child([&] { options_apply(a.argc(), a.argv()); });
        EXPECT_EQ(r.status, 1) << a.joined();
        EXPECT_EQ(r.err, "./bin/vexa: " + msg + "\n");
        EXPECT_EQ(r.out, "") << a.joined();
    }
}

constexpr const char *usage_text = expected::usage;

struct output_case {
    std::initializer_list<const char *> argv;
    const char *out;
};

TEST_F(OptionsTest, HelpVersionAndMissingOperandOnStdout)
{
    // Exit 0 with everything on stdout. The missing-operand text uses prog_name, not argv[0].
    // Between -h and -v, whichever comes first wins.
    const output_case cases[] = {
        {{}, "vexa: missing file argument\n"},
        {{"-c", "cfg"}, "vexa: missing file argument\n"},
        {{"-n", "-d"}, "vexa: missing file argument\n"},
        {{"-h"}, usage_text},
        {{"--help", "file"}, usage_text},
        {{"file", "-h", "-v"}, usage_text},
        {{"-v"}, "vexa " VEXA_VERSION "\n"},
        {{"--version"}, "vexa " VEXA_VERSION "\n"},
        {{"-v", "-h"}, "vexa " VEXA_VERSION "\n"},
        {{"-h", "-v"}, usage_text},
        {{"f", "--version"}, "vexa " VEXA_VERSION "\n"},
        {{"-r", "-h"}, usage_text},
    };
    for (const output_case &c : cases) {
        args a(c.argv);
        child_result r = run_in_child([&] { options_apply(a.argc(), a.argv()); });
        EXPECT_EQ(r.status, 0) << a.joined();
        EXPECT_EQ(r.out, c.out) << a.joined();
        EXPECT_EQ(r.err, "") << a.joined();
    }
}

TEST_F(OptionsTest, AppliesOptionsAndReturnsTheOperand)
{
    args a({"-n", "file", "-c", "first", "--config-file", "second", "-d"});
    // 7 is where "file" ends up after the six option words move ahead of it. The second
    // -c/--config-file wins, and -n and -d set their settings to 0.
    EXPECT_EQ(options_apply(a.argc(), a.argv()), 7);
    EXPECT_STREQ(a.argv()[7], "file");
    EXPECT_EQ(make_backup_files, 0);
    EXPECT_EQ(use_colors, 0);
    EXPECT_STREQ(editor.config_path, "second");
    EXPECT_FALSE(editor.read_only);
}

TEST_F(OptionsTest, ReadOnlyInEveryForm)
{
    for (const char *form : {"-r", "--read-only", "-dr"}) {
        // options_apply changes scanner state and editor.read_only, so both are reset for each
        // form, including the bundle -dr.
        options_reset();
        editor.read_only = false;
        args a({"file", form});
        EXPECT_EQ(options_apply(a.argc(), a.argv()), 2) << form;
        EXPECT_TRUE(editor.read_only) << form;
    }
}

TEST_F(OptionsTest, OperandsOnlyLeaveSettingsUnset)
{
    args a({"file1", "file2"});
    // Neither operand is an option, so the first one stays at index 1 and nothing is set.
    EXPECT_EQ(options_apply(a.argc(), a.argv()), 1);
    EXPECT_STREQ(a.argv()[1], "file1");
    EXPECT_EQ(make_backup_files, -1);
    EXPECT_EQ(use_colors, -1);
    EXPECT_EQ(editor.config_path, nullptr);
    EXPECT_FALSE(editor.read_only);
}

TEST_F(OptionsTest, ArgumentOfAnOptionIsNotScannedAgain)
{
    // An argument that is itself a known option name is refused, unlike -x after -c in
    // ScansAndRearranges.
    args a({"--config-file", "-h", "file"});  // -h is an option name
    child_result r = run_in_child([&] { options_apply(a.argc(), a.argv()); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "./bin/vexa: option `--config-file' requires an argument\n");

    args b({"-c", "-5n", "file"});  // a bad bundle taken as the argument
    // -5n is no option of the spec, so it becomes the argument and "file" is left at index 3.
    EXPECT_EQ(options_apply(b.argc(), b.argv()), 3);
    EXPECT_STREQ(editor.config_path, "-5n");
}

}  // namespace
