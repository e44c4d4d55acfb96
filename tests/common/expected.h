// What the unit and end-to-end tests both expect: the usage text, and the
// names a directory holds (to show that no temporary file is left).
#pragma once

#include <dirent.h>

#include <set>
#include <string>

namespace expected {

// The whole -h output of a program invoked as "vexa".
inline constexpr char usage[] = "Usage: vexa [options] FILE\n"
                                "Available options:\n"
                                "  -n, --no-backup-files \tdon't make backup files\n"
                                "  -r, --read-only \t\tview the file without changing it\n"
                                "  -c, --config-file CONFIGFILE \tread configuration from CONFIGFILE\n"
                                "  -d, --disable-colors \t\tdon't use colors\n"
                                "  -h, --help       \t\thelp\n"
                                "  -v, --version    \t\tversion\n"
                                "\n"
                                "Report bugs at the vexa project's issue tracker.\n";

// The names in dir, without . and ..
inline std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

}  // namespace expected
