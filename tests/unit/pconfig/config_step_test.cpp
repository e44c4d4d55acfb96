// The configuration step of start-up: which file is read and how the three
// settings are resolved.
#include "core/editor.h"
#include "pconfig/settings.h"
#include "pconfig/pconfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Each test gets an empty temporary file as the configuration path and starts with all three
// settings at -1, the mark of a setting not given on the command line, which config_step then
// fills from the file or the defaults.
class ConfigStepTest : public ::testing::Test {
  protected:
    std::string path;

    void SetUp() override
    {
        // mkstemp replaces the six X's in place, so the template must be a writable array, not a
        // string literal.
        char name[] = "/tmp/vexa-step-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
        // editor.config_path points into the buffer of the member path, so it stays valid only
        // while path is unchanged; TearDown clears it before the fixture goes away.
        editor.config_path = path.c_str();
        use_colors = make_backup_files = advance_after_edit = -1;
    }
    void TearDown() override
    {
        pconfig_free();
        unlink(path.c_str());
        editor.config_path = nullptr;
        use_colors = make_backup_files = advance_after_edit = -1;
    }
    void write_file(const char *text)
    {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
};

TEST_F(ConfigStepTest, FileSetsAllThree)
{
    write_file("use_colors = 0\nmake_backup_files = 0\nadvance_after_edit = 0\nfg_color = red\n");
    config_step();
    EXPECT_EQ(use_colors, 0);
    EXPECT_EQ(make_backup_files, 0);
    EXPECT_EQ(advance_after_edit, 0);
    EXPECT_STREQ(pconfig_get_string("fg_color"), "red");
}

TEST_F(ConfigStepTest, MissingFileGivesDefaults)
{
    editor.config_path = "/nonexistent/vexarc";
    config_step();
    EXPECT_EQ(use_colors, 1);
    EXPECT_EQ(make_backup_files, 1);
    EXPECT_EQ(advance_after_edit, 1);
    EXPECT_STREQ(pconfig_get_string("bg_color"), "blue");
}

TEST_F(ConfigStepTest, CommandLineWinsOverTheFile)
{
    write_file("use_colors = 1\nmake_backup_files = 1\n");
    use_colors = 0;         // -d
    make_backup_files = 0;  // -n
    config_step();
    EXPECT_EQ(use_colors, 0);
    EXPECT_EQ(make_backup_files, 0);
    EXPECT_EQ(advance_after_edit, 1);
}

TEST_F(ConfigStepTest, FaultyFileKeepsWhatCameBefore)
{
    // The line before the faulty 'bogus' line takes effect and the line after it does not, so
    // make_backup_files keeps its default of 1.
    write_file("advance_after_edit = 0\nuse_colors = -1\nbogus\nmake_backup_files = 0\n");
    config_step();
    EXPECT_EQ(advance_after_edit, 0);
    EXPECT_EQ(use_colors, -1);  // stored as is; any non-zero value is on
    EXPECT_EQ(make_backup_files, 1);
}

TEST_F(ConfigStepTest, DefaultPathIsInTheUsersHome)
{
    const passwd *pw = getpwuid(getuid());
    if (!pw)
        GTEST_SKIP() << "no password entry for this user";
    const std::string expected = std::string(pw->pw_dir) + "/.vexarc";
    // With no path set, config_step is expected to build one from the home directory in the
    // password entry plus /.vexarc.
    editor.config_path = nullptr;
    config_step();
    ASSERT_NE(editor.config_path, nullptr);
    // config_path is a char pointer here, so comparing it with a std::string compares the text,
    // not the address.
    EXPECT_EQ(editor.config_path, expected);
}

}  // namespace
