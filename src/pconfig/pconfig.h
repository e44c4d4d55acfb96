// Typed key/value configuration table built from a table of defaults, and
// the reader of the configuration file.
#pragma once

#include <cstdint>

enum { PCONFIG_STRING = 1, PCONFIG_INT = 2 };

struct config_default {
    int type;
    const char *name;
    const char *value;
};

// Bucket hash of a key: h = h * 31 + c over its bytes as signed chars.
uint32_t pconfig_hash(const char *key);
// Creates the table with nbuckets chains (0: the default) from defaults,
// replacing any earlier table. 0, or -1 when it cannot be made.
int pconfig_init(uint32_t nbuckets, const config_default *defaults);
// Value of an integer key that must be in the table.
int pconfig_get_int(const char *key);
// Value of a string key that must be in the table.
const char *pconfig_get_string(const char *key);
// Releases the table; a second call does nothing.
void pconfig_free();
// Prints every entry as "key = value" on standard output.
void pconfig_dump();
// Text of the last error of pconfig_read_file.
const char *pconfig_error();
// Reads key = value lines of path into the table, stopping at the first
// faulty line. 0, or -1 with pconfig_error set.
int pconfig_read_file(const char *path);
