// Descriptor I/O for the paths that read and write the user's file and its
// backup: interrupted and partial calls are retried, every failure reported.
#pragma once

#include <cstdint>

// Writes n bytes at file offset at. Returns 0, or -1 with errno set.
int write_fully(int fd, const uint8_t *p, int64_t n, int64_t at);

// Reads up to n bytes at file offset at, stopping early only at the end of
// the file. Returns the bytes read, or -1 with errno set.
int64_t read_fully(int fd, uint8_t *p, int64_t n, int64_t at);

// fsync, retried when interrupted. Returns 0, or -1 with errno set.
int flush_fully(int fd);
