// The command-line scanner next_option, driven by a option-list string,
// and the option loop that applies the program's options.
#include "core/options/options.h"
#include "core/editor.h"
#include "core/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Each space-separated token is an option name, and a trailing ':' marks one that takes an
// argument. An option's number is its token's position, so "-c:" is token 2 and comes back as
// OPT_C.
const char option_spec[] =
    " -n --no-backup-files -c: --config-file: -d --disable-colors -h --help -v --version -r --read-only";
const char *option_arg;
int first_operand;
// Only command_line_error calls this. If a replacement returns, abort ends the process there.
void (*options_fail)(int status) = exit;

namespace {

// index is the token's position in the option list. takes_arg is 0 or 1, so next_option can step
// over an option with 1 + takes_arg.
struct option_entry {
    std::string name;
    int index;
    int takes_arg;
};

// Scanner state shared by the calls of next_option. parsed_spec is compared by pointer to tell
// whether the list has already been parsed.
std::vector<option_entry> option_table;
const char *parsed_spec;
int next_index;
int options_end;
bool in_bundle;
const char *bundle_next;

bool ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Splits the option list into tokens; a token ending at ':' takes an
// argument, and the ':' and the byte after it are skipped.
void parse_spec(const char *spec)
{
    option_table.clear();
    int index = 0;
    const char *p = spec;
    for (;;) {
        while (c_isspace(*p))
            p++;
        if (*p == 0)
            break;
        const char *start = p;
        while (*p && !c_isspace(*p) && *p != ':')
            p++;
        // The name stops before ':', so "-c:" is stored as "-c".
        option_entry e{std::string(start, p), index++, 0};
        if (*p == ':') {
            e.takes_arg = 1;
            p++;
            if (*p)
                p++;
        }
        option_table.push_back(std::move(e));
    }
}

const option_entry *find_option(const char *name)
{
    for (const option_entry &e : option_table)
        if (e.name == name)
            return &e;
    return nullptr;
}

const option_entry *find_letter(char x)
{
    // A bundle letter x is looked up as the short option "-x".
    const char name[3] = {'-', x, 0};
    return find_option(name);
}

[[noreturn]] void command_line_error(const char *fmt, const char *prog, const char *what)
{
    fprintf(stderr, fmt, prog, what);
    options_fail(1);
    abort();
}

// Checks an argument that is no option name as a bundle of single-letter
// options that take no argument; ends the process when it is not one.
void check_bundle(const char *arg, const char *prog)
{
    // This rejects "-", "-1" and an unknown long option such as "--foo", because the byte after
    // the first '-' is not a letter.
    if (!ascii_letter(arg[1]))
        command_line_error("%s: option `%s' not recognized\n", prog, arg);
    for (const char *p = arg + 1; *p; p++) {
        const char letter[2] = {*p, 0};
        const option_entry *o = find_letter(*p);
        if (!o)
            command_line_error("%s: option `%s' not recognized\n", prog, letter);
        if (o->takes_arg)
            command_line_error("%s: option `%s' requires an argument and can't be put "
                               "together with other options\n",
                               prog, letter);
    }
}

// Checks every argument and moves the options (first those without an
// argument, then those with one, each followed by it) in front of the
// operands, keeping the order within each group.
void sort_arguments(int argc, char **argv)
{
    std::vector<char *> flags, pairs, operands;
    for (int i = 1; i < argc; i++) {
        char *a = argv[i];
        if (a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        const option_entry *o = find_option(a);
        if (o && o->takes_arg) {
            // The argument must exist and must not itself be an option name, so "-c -d" is
            // refused. An unknown dashed word is still taken as the argument.
            if (i + 1 >= argc || find_option(argv[i + 1]))
                command_line_error("%s: option `%s' requires an argument\n", argv[0], a);
            pairs.push_back(a);
            pairs.push_back(argv[++i]);
            continue;
        }
        if (!o)
            check_bundle(a, argv[0]);
        flags.push_back(a);
    }
    // Example: "prog file -d -c cfg" becomes "prog -d -c cfg file", and options_end is 1 + 1 + 2 =
    // 4, the operand's index.
    int k = 1;
    for (const std::vector<char *> *list : {&flags, &pairs, &operands})
        for (char *a : *list)
            argv[k++] = a;
    options_end = 1 + static_cast<int>(flags.size() + pairs.size());
}

void start_scan(int argc, char **argv, const char *spec)
{
    options_reset();
    parse_spec(spec);
    options_end = 1;
    // With no arguments nothing is sorted, and options_end stays 1, so the first call returns -1
    // with first_operand 1.
    if (argc > 1)
        sort_arguments(argc, argv);
    parsed_spec = spec;
    next_index = 1;
}

// Returns the option of the bundle's current letter and moves past it.
int bundle_letter()
{
    char x = *bundle_next;
    // On the bundle's last letter the scan moves on to the next argument; otherwise it stays on
    // this argument.
    if (bundle_next[1] == 0) {
        in_bundle = false;
        next_index++;
    } else {
        bundle_next++;
    }
    const option_entry *o = find_letter(x);
    return o ? o->index : -1;
}

// The order must match the token order of option_spec, because parse_spec numbers the options by
// their position.
enum {
    OPT_N,
    OPT_NO_BACKUP_FILES,
    OPT_C,
    OPT_CONFIG_FILE,
    OPT_D,
    OPT_DISABLE_COLORS,
    OPT_H,
    OPT_HELP,
    OPT_V,
    OPT_VERSION,
    OPT_R,
    OPT_READ_ONLY
};

[[noreturn]] void print_usage()
{
    printf("Usage: %s [options] FILE\nAvailable options:\n", editor.prog_name.c_str());
    puts("  -n, --no-backup-files \tdon't make backup files");
    puts("  -r, --read-only \t\tview the file without changing it");
    puts("  -c, --config-file CONFIGFILE \tread configuration from CONFIGFILE");
    puts("  -d, --disable-colors \t\tdon't use colors");
    puts("  -h, --help       \t\thelp");
    puts("  -v, --version    \t\tversion");
    puts("");
    puts("Report bugs at the vexa project's issue tracker.");
    exit(0);
}

[[noreturn]] void print_version()
{
    printf("vexa %s\n", VEXA_VERSION);
    exit(0);
}

}  // namespace

void options_reset()
{
    option_table.clear();
    parsed_spec = nullptr;
    next_index = 1;
    options_end = 1;
    in_bundle = false;
    bundle_next = nullptr;
}

int next_option(int argc, char **argv, const char *spec)
{
    if (spec != parsed_spec)
        start_scan(argc, argv, spec);
    // The options were sorted in front of the operands, so this index is the first operand.
    if (next_index >= options_end) {
        first_operand = next_index;
        return -1;
    }
    if (!in_bundle) {
        const char *a = argv[next_index];
        // A whole argument that names an option is returned directly. Anything else was accepted
        // by check_bundle as a bundle, so "-nd" gives OPT_N on one call and OPT_D on the next.
        if (const option_entry *o = find_option(a)) {
            if (o->takes_arg)
                option_arg = argv[next_index + 1];
            next_index += o->takes_arg ? 2 : 1;
            return o->index;
        }
        in_bundle = true;
        bundle_next = a + 1;
    }
    return bundle_letter();
}

int options_apply(int argc, char **argv)
{
    for (int opt; (opt = next_option(argc, argv, option_spec)) != -1;) {
        switch (opt) {
        case OPT_N:
        case OPT_NO_BACKUP_FILES: make_backup_files = 0; break;
        case OPT_C:
        case OPT_CONFIG_FILE: editor.config_path = option_arg; break;
        case OPT_D:
        case OPT_DISABLE_COLORS: use_colors = 0; break;
        case OPT_R:
        case OPT_READ_ONLY: editor.read_only = true; break;
        case OPT_H:
        // print_usage and print_version never return, so these cases need no break.
        case OPT_HELP: print_usage();
        case OPT_V:
        case OPT_VERSION: print_version();
        default: break;
        }
    }
    // first_operand equals argc when only options were given: "vexa -n" gives options_end 2 with
    // argc 2. Only the operand at first_operand is returned.
    if (first_operand >= argc || argv[first_operand] == nullptr) {
        printf("%s: missing file argument\n", editor.prog_name.c_str());
        exit(0);
    }
    return first_operand;
}
