// Running a set-up command (losetup, mkfs, mount) from a test: whether it
// succeeded, and what it printed, for the reason a test skips.
#pragma once

#include <cstdio>
#include <string>

namespace shell {

// Runs command through the shell with its error output joined to its
// output; *out gets that text without the last newline. True on status 0.
inline bool run(const std::string &command, std::string *out)
{
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    char buf[512];
    out->clear();
    while (fgets(buf, sizeof buf, p))
        *out += buf;
    while (!out->empty() && out->back() == '\n')
        out->pop_back();
    return pclose(p) == 0;
}

}  // namespace shell
