// The window cache: private mappings of window_size bytes, less than
// MAP_BUDGET in all. Changes stay in their window until they are saved or
// until the cache must make room and writes a window back on its own.
#include "filemap/filemap.h"
#include "filemap/size.h"
#include "core/alloc.h"
#include "core/editor.h"
#include "filemap/io.h"
#include "filemap/save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool holds(const map_window &w, int64_t offset)
{
    return w.offset <= offset && offset < w.offset + w.length;
}

void remove_window(int index)
{
    auto &wins = editor.windows;
    if (wins[index].data)
        munmap(wins[index].data, wins[index].length);
    if (index != static_cast<int>(wins.size()) - 1)
        wins[index] = wins.back();
    wins.pop_back();
    if (editor.last_window >= static_cast<int>(wins.size()))
        editor.last_window = 0;
}

std::vector<filemap_span> *write_log = nullptr;

// Counts a forced write-back and adds its bytes to the log when one is kept;
// the log joins a span that continues the previous one.
void note_forced_write(const map_window &w)
{
    filemap_forced_writes++;
    filemap_forced_since_save = true;
    if (!write_log)
        return;
    int64_t end = std::min(w.offset + w.length, editor.file_size);
    if (!write_log->empty() && write_log->back().end == w.offset)
        write_log->back().end = end;
    else
        write_log->push_back({w.offset, end});
}

// Drops the first clean window that does not hold the cursor; failing that,
// writes window 0 back and drops it. A window whose write-back fails stays
// mapped and dirty, so the cache then holds one window more than its budget
// rather than lose changes.
void make_room()
{
    auto &wins = editor.windows;
    for (size_t i = 0; i < wins.size(); i++) {
        if (!wins[i].dirty && !holds(wins[i], editor.cursor)) {
            remove_window(static_cast<int>(i));
            return;
        }
    }
    if (!wins[0].data) {
        // A window the bulk functions only follow: they write its bytes.
        filemap_unmapped_write(wins[0]);
        note_forced_write(wins[0]);
        remove_window(0);
    } else if (filemap_size_changed()) {
        filemap_write_error = FILEMAP_SIZE_CHANGED;
    } else if (write_back(wins[0]) == 0) {
        note_forced_write(wins[0]);
        remove_window(0);
    } else {
        filemap_write_error = errno;
    }
}

}  // namespace

int filemap_write_error = 0;
bool filemap_unmapped_windows = false;
void (*filemap_unmapped_write)(const map_window &w) = nullptr;
int64_t filemap_forced_writes = 0;
bool filemap_forced_since_save = false;

void filemap_log_forced_writes(std::vector<filemap_span> *log)
{
    write_log = log;
}

int64_t filemap_window_size_for_page(long page)
{
    if (page < 2)
        page = 4096;
    return 2 * static_cast<int64_t>(page);
}

int filemap_find_window(int64_t offset)
{
    auto &wins = editor.windows;
    for (size_t i = 0; i < wins.size(); i++) {
        if (holds(wins[i], offset))
            return static_cast<int>(i);
    }
    return -1;
}

int filemap_max_windows()
{
    int64_t n = (MAP_BUDGET - 1) / editor.window_size;
    return n < 1 ? 1 : static_cast<int>(n);
}

int map_window_at(int64_t offset)
{
    if (static_cast<int>(editor.windows.size()) + 1 > filemap_max_windows() && !editor.windows.empty())
        make_room();
    int64_t start = offset - offset % editor.window_size;
    uint8_t *p = filemap_unmapped_windows ? nullptr : filemap_map(start);
    editor.windows.push_back({p, start, editor.window_size, 0});
    return static_cast<int>(editor.windows.size()) - 1;
}

uint8_t *filemap_map(int64_t start)
{
    // A read-only file is mapped read-only: a store into it would fault
    // instead of changing the editor's copy.
    int prot = editor.read_only ? PROT_READ : PROT_READ | PROT_WRITE;
    void *p = mmap(nullptr, static_cast<size_t>(editor.window_size), prot, MAP_PRIVATE, editor.fd, start);
    if (p == MAP_FAILED)
        die("%s: mmap() failed", editor.prog_name.c_str());
    return static_cast<uint8_t *>(p);
}

int window_index_for(int64_t offset)
{
    auto &wins = editor.windows;
    if (editor.last_window < static_cast<int>(wins.size()) && holds(wins[editor.last_window], offset))
        return editor.last_window;
    for (size_t i = 0; i < wins.size(); i++) {
        if (holds(wins[i], offset)) {
            editor.last_window = static_cast<int>(i);
            return editor.last_window;
        }
    }
    editor.last_window = map_window_at(offset);
    return editor.last_window;
}

uint8_t byte_at(int64_t offset)
{
    const map_window &w = editor.windows[window_index_for(offset)];
    return w.data[offset - w.offset];
}

map_window &filemap_window_for_store(int64_t offset)
{
    int index = filemap_find_window(offset);
    if (index < 0)
        index = map_window_at(offset);
    return editor.windows[index];
}

void set_byte_at(int64_t offset, uint8_t value)
{
    map_window &w = filemap_window_for_store(offset);
    w.data[offset - w.offset] = value;
    w.dirty = 1;
    editor.modified = 1;
}

int write_back(const map_window &w)
{
    int64_t n = w.length;
    if (w.offset + w.length > editor.file_size)
        n = editor.file_size - w.offset;
    return write_fully(editor.fd, w.data, n, w.offset);
}

const char *filemap_error_text(int err)
{
    return err == FILEMAP_SIZE_CHANGED ? "file changed size on disk" : strerror(err);
}

namespace {

// "prog: path" and tail on standard error, then the end: status 1.
[[noreturn]] void end_with(const char *tail, size_t n)
{
    backup_discard_temp();
    restore_terminal_safe();
    const std::string &prog = editor.prog_name;
    const std::string &path = editor.file_path;
    write_stderr(prog.data(), prog.size());
    write_stderr(": ", 2);
    write_stderr(path.data(), path.size());
    write_stderr(tail, n);
    _exit(1);
}

}  // namespace

void filemap_file_changed_size()
{
    const char tail[] = " changed size on disk; unsaved changes were not written\n";
    end_with(tail, sizeof tail - 1);
}

void filemap_read_fault()
{
    int64_t size = filemap_file_size(editor.fd);
    if (size >= 0 && size < editor.file_size)
        filemap_file_changed_size();
    const char tail[] = " could not be read (I/O error or no space left); unsaved changes were not written\n";
    end_with(tail, sizeof tail - 1);
}
