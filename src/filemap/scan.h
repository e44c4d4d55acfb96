// Fast forward and backward scans over the bytes the editor holds: the
// file is read in large blocks with pread, and the bytes of dirty windows
// are laid over it. Nothing is mapped by a scan.
#pragma once

#include <cstddef>
#include <cstdint>

struct search_pattern;

// Result of a scan that could not read the file; errno tells why.
constexpr int64_t SCAN_READ_ERROR = -2;
// Result of a scan stopped because work_poll returned false.
constexpr int64_t SCAN_CANCELLED = -3;

// Every scan calls work_poll(done, total) before each block and returns
// SCAN_CANCELLED when it says stop; a read error gives SCAN_READ_ERROR.

// First offset at or after from whose byte equals value; -1 when none.
int64_t scan_byte(int64_t from, uint8_t value);

// First offset at or after from where the n bytes of pat (n >= 1) start and
// that ends inside the file; -1 when none.
int64_t scan_string(int64_t from, const uint8_t *pat, size_t n);

// First offset at or after from where p matches and ends inside the file;
// -1 when none.
int64_t scan_pattern_forward(int64_t from, const search_pattern &p);

// Last offset below before where p matches and ends inside the file; -1
// when none.
int64_t scan_pattern_backward(int64_t before, const search_pattern &p);

// Bytes of candidate start offsets handled per block (1 or more). Tests
// shrink it to put matches across block boundaries.
void scan_set_block_size(size_t bytes);
// The block size scans use now.
size_t scan_block_size();
