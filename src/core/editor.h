// The one record of editing state and the three on/off settings.
//
// Invariants every command keeps between two keys:
// - 0 <= cursor < file_size, and file_size never changes;
// - top is a multiple of bytes_per_row and 0 <= top <= last_top;
// - top <= cursor < top + rows * bytes_per_row, and
//   cursor_row == (cursor - top) / bytes_per_row;
// - nibble is 0 in character mode;
// - windows hold distinct, window_size-aligned offsets, and their mapped
//   bytes stay under MAP_BUDGET except while a failed write-back keeps one
//   dirty window too many;
// - modified is 1 whenever a change was made since the last save;
// - with read_only set nothing is ever changed, and modified stays 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _win_st WINDOW;

// One private mapping of window_size bytes of the file; the window cache
// (filemap) owns them.
struct map_window {
    uint8_t *data;   // window_size mapped bytes, private to the process
    int64_t offset;  // file offset of data[0]; a multiple of window_size
    int64_t length;  // always window_size, even past the end of the file
    int32_t dirty;   // 1 after a store, 0 once written to the file
};

// Where the undo store (filemap/undo_store.h) keeps the old bytes of one
// filled range: in memory, or in its temporary file.
struct undo_copy {
    uint8_t *mem;      // the bytes in memory, or null when spilled
    int64_t spill_at;  // offset in the temporary file when spilled
    int64_t length;    // number of bytes kept
};

// One step of the undo stack: a single byte, or an inclusive range with a
// copy of its old bytes.
struct undo_entry {
    int64_t start;     // changed byte, or first byte of a filled range
    int64_t end;       // last byte of a range (inclusive); 0 for one byte
    uint8_t old_byte;  // the byte's old value (single-byte entries)
    undo_copy saved;   // old bytes of a range, owned by the entry
};

struct editor_state {
    const char *config_path;          // -c argument or default path; start-up only
    std::string prog_name;            // argv[0] after its last '/'
    int fd;                           // edited file; read-only when read_only
    bool read_only;                   // -r, or the file could not be opened for writing
    bool is_device;                   // the file is a block device (no backup copies)
    int64_t window_size;              // bytes in one mapped window
    std::string file_path;            // file operand as given
    int64_t file_size;                // size at open; never changes
    std::vector<map_window> windows;  // the mapped windows, in no order
    int64_t cursor;                   // offset of the byte under the cursor
    int bytes_per_row;                // bytes shown on one view row
    int rows;                         // view rows: LINES - 2
    WINDOW *offset_win;               // offset column pane
    WINDOW *hex_win;                  // hexadecimal pane
    WINDOW *text_win;                 // character pane
    int64_t top;                      // offset at the start of view row 0
    int cursor_row;                   // view row of the cursor
    uint8_t nibble;                   // 0 high digit, 1 low digit
    int64_t last_top;                 // top of the last page
    int text_mode;                    // 0 hexadecimal entry, 1 character entry
    std::string last_search_string;   // the last string w searched for
    bool have_search_string;          // last_search_string holds one
    int last_search_byte;             // the last byte n searched for
    uint8_t modified;                 // 1 once changed since the last save
    int last_window;                  // index of the window of the last read
    std::vector<undo_entry> undo;     // changes, newest last
};

// The editor's state; static storage, lives for the whole run (it is never
// destroyed, also not at exit).
extern editor_state &editor;

// -1 unset, 0 off, anything else on.
extern int use_colors;
extern int make_backup_files;
extern int advance_after_edit;
