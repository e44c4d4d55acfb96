// Saving: the backup copy and writing dirty windows back.
#pragma once

// What save_file did.
enum save_result { SAVE_OK = 0, SAVE_FAILED = -1, SAVE_SIZE_CHANGED = -2 };

// Writes every dirty window to the file and flushes it; with unmap set,
// also releases the windows it wrote. When the file no longer has its size
// on disk, writes nothing and returns SAVE_SIZE_CHANGED. SAVE_FAILED leaves
// errno describing the failure and every change still pending.
int save_file(int unmap);
// Copies the file on disk to its "~" backup through a temporary file that
// replaces the backup only once complete and flushed. Returns 0, or -1 with
// errno; on failure the previous backup is as it was and no temporary file
// is left.
int make_backup_copy();
// Removes the backup's temporary file if one is on disk now. Async-signal-
// safe: whatever ends the process calls it first.
void backup_discard_temp();
