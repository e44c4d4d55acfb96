// Saving: every dirty window written in place and the file flushed to disk,
// once the file is known to still have its size. Windows count as saved
// only once all of that succeeded. The backup copy is made before, by the
// caller (backup.cpp).
#include "filemap/save.h"
#include "core/editor.h"
#include "core/work.h"
#include "filemap/filemap.h"
#include "filemap/size.h"
#include "filemap/io.h"

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int write_dirty_windows()
{
    const auto &wins = editor.windows;
    for (size_t i = 0; i < wins.size(); i++) {
        work_poll(static_cast<int64_t>(i), static_cast<int64_t>(wins.size()));
        if (wins[i].dirty && write_back(wins[i]) < 0)
            return -1;
    }
    return 0;
}

// Every dirty window is in the file now: mark it clean, or release it when
// the editor is about to quit.
void mark_saved(int unmap)
{
    auto &wins = editor.windows;
    if (unmap) {
        std::erase_if(wins, [](const map_window &w) {
            if (w.dirty)
                munmap(w.data, static_cast<size_t>(w.length));
            return w.dirty != 0;
        });
        editor.last_window = 0;
        return;
    }
    for (map_window &w : wins)
        w.dirty = 0;
}

}  // namespace

int save_file(int unmap)
{
    if (filemap_size_changed())
        return SAVE_SIZE_CHANGED;
    if (write_dirty_windows() < 0 || flush_fully(editor.fd) < 0)
        return SAVE_FAILED;
    mark_saved(unmap);
    editor.modified = 0;
    filemap_forced_since_save = false;
    return SAVE_OK;
}
