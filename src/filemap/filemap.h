// The window cache: every file byte is read and written through a few
// private mappings of fixed-size windows (map_window, in core/editor.h),
// less than MAP_BUDGET in all.
#pragma once

#include "core/editor.h"

#include <cstdint>
#include <vector>

constexpr int64_t MAP_BUDGET = 2 * 1024 * 1024;

// Window size for a page size: two pages (a page of 4096 when the system
// does not say).
int64_t filemap_window_size_for_page(long page);

// Maps a new window holding offset (no window may hold it yet), making room
// first when the budget requires it. Returns the new window's index.
int map_window_at(int64_t offset);

// Maps the window_size bytes of the file at start (a multiple of
// window_size) privately; ends the process when that fails.
uint8_t *filemap_map(int64_t start);

// While set, map_window_at records new windows without mapping them (data
// null). The bulk functions use such windows to follow exactly what the
// cache does over a range, and map the ones still held at the end.
extern bool filemap_unmapped_windows;
// Called when the cache writes back an unmapped dirty window; it must
// write the window's bytes (or note why it could not).
extern void (*filemap_unmapped_write)(const map_window &w);

// Index of the window holding offset, mapping one when none does.
int window_index_for(int64_t offset);

// The byte at offset as the editor holds it (unsaved changes included).
uint8_t byte_at(int64_t offset);
// Stores value at offset in its window, marking it dirty and the file
// modified.
void set_byte_at(int64_t offset, uint8_t value);

// The window set_byte_at stores into for offset: the one holding it, else
// a new one (last_window is left alone).
map_window &filemap_window_for_store(int64_t offset);

// Writes the window's bytes to the file at its offset, clipped to the file
// size. Returns 0, or -1 with errno set when a write failed.
int write_back(const map_window &w);

// Index of the window holding offset, or -1; maps nothing and leaves
// last_window alone.
int filemap_find_window(int64_t offset);

// Bulk forms of byte_at and set_byte_at over the inclusive range start..end.
// They touch the cache exactly as the byte-by-byte calls in increasing
// offset order would (same windows mapped, evicted, written back and
// dirtied, same last_window), but work a window at a time. Between windows
// they report progress through work_poll (see filemap_progress_frame).
void copy_bytes(int64_t start, int64_t end, uint8_t *dst);
void store_bytes(int64_t start, int64_t end, const uint8_t *src);
// As store_bytes with every byte value, but stops early, after a whole
// window, when work_poll asks to stop or a forced write-back fails
// (filemap_write_error is then set). Returns one past the last byte stored:
// end + 1 when the whole range was filled.
int64_t fill_bytes(int64_t start, int64_t end, uint8_t value);

// From now on the bulk functions report base + the bytes they have done,
// out of total, so that several calls show as one piece of work; a total
// of 0 (the default) makes each call report its own range.
void filemap_progress_frame(int64_t base, int64_t total);
// work_poll for done bytes of a call's total, within the frame.
bool filemap_poll(int64_t done, int64_t total);

// errno of the latest forced write-back that failed (or
// FILEMAP_SIZE_CHANGED), 0 when none did since the main loop last reported
// one.
extern int filemap_write_error;
// filemap_write_error when the file had changed size on disk: nothing was
// written.
constexpr int FILEMAP_SIZE_CHANGED = -1;
// Text of a filemap_write_error value: strerror, or "file changed size on
// disk".
const char *filemap_error_text(int err);

// Forced write-backs made in this run, and whether one was made since the
// file was last saved (save_file clears it).
extern int64_t filemap_forced_writes;
extern bool filemap_forced_since_save;

// A half-open span [start, end) of file offsets.
struct filemap_span {
    int64_t start;
    int64_t end;
};
// While log is set, every forced write-back adds the bytes it wrote to it
// (a write continuing the last span extends it); null stops the logging.
void filemap_log_forced_writes(std::vector<filemap_span> *log);

// Largest window count the budget allows for the current window size.
int filemap_max_windows();

// The edited file is shorter on disk than when it was opened (a mapped read
// faulted, or a read came back short): restores the terminal, says so on
// standard error and ends the process with status 1. Async-signal-safe, so
// the SIGBUS handler calls it too.
[[noreturn]] void filemap_file_changed_size();
// A read of a mapped window faulted (SIGBUS): a file that shrank ends as
// filemap_file_changed_size does; otherwise the message says the file could
// not be read (an I/O error, or no room to fill a hole). Exit status 1,
// terminal restored; async-signal-safe.
[[noreturn]] void filemap_read_fault();
