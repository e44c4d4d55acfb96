// Storage of the editor record and the three settings.
#include "core/editor.h"

// The record is never destroyed: exit() from anywhere (a quit, a signal, a
// fatal error) leaves it whole for whatever still runs at exit, and what
// its containers hold stays reachable to the end instead of being freed
// behind pointers such as the undo stack's saved bytes.
namespace {
union never_destroyed {
    editor_state record;
    constexpr never_destroyed() : record() {}
    ~never_destroyed() {}
};
never_destroyed storage;
}  // namespace

editor_state &editor = storage.record;

int use_colors = -1;
int make_backup_files = -1;
int advance_after_edit = -1;
