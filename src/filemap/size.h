// The size of the edited file, asked of whatever it is: a regular file
// through fstat, a block device through the device itself.
#pragma once

#include <cstdint>

// Bytes in the file or block device open on fd: st_size for a regular
// file, the device's own size for a block device, st_size (0 for most)
// for anything else. Sets *block_device when it is not null. Returns -1
// with errno set when fstat or the device fails. Async-signal-safe.
int64_t filemap_file_size(int fd, bool *block_device = nullptr);

// True when the size of the file on editor.fd is known and differs from
// the size it had when it was opened. Async-signal-safe.
bool filemap_size_changed();
