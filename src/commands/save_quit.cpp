// The s and q keys: the questions asked before saving and before quitting a
// modified file, the question when the backup cannot be made, and the
// messages that tell the user how a save went.
#include "commands/save_quit.h"
#include "commands/edit.h"
#include "core/editor.h"
#include "core/work.h"
#include "filemap/filemap.h"
#include "filemap/size.h"
#include "filemap/save.h"
#include "pconfig/pconfig.h"
#include "screen/progress.h"
#include "screen/prompt.h"
#include "screen/status.h"
#include "screen/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// "Backup not written: ... Save anyway (y/n)?" until y or n. True on y.
bool save_without_backup(int err)
{
    char question[256];
    snprintf(question, sizeof question, "Backup not written: %s. Save anyway (y/n)?", strerror(err));
    for (;;) {
        int key = prompt_key(question);
        if (key == 'y')
            return true;
        if (key == 'n')
            return false;
        work_check();
    }
}

// The backup, when backups are on, with its progress. False when it failed
// and the user chose not to save; *made tells whether a backup was made.
bool backup_step(bool *made)
{
    *made = false;
    // A device is never copied: its backup would be a disk-sized file.
    if (!make_backup_files || editor.is_device)
        return true;
    progress_begin("Writing backup", false);
    int rc = make_backup_copy();
    int err = errno ? errno : EIO;
    progress_end();
    *made = rc == 0;
    return rc == 0 || save_without_backup(err);
}

void report(const char *what, int err)
{
    char msg[256];
    snprintf(msg, sizeof msg, "%s: %s", what, strerror(err));
    show_result(msg);
}

// Saves, asking first when the backup cannot be made, and leaves the
// outcome on the bottom line. Nothing is written to a file that changed
// size on disk. True when the file was saved.
bool save_and_report(int unmap)
{
    const char *size_changed = "File changed size on disk; not saved";
    if (filemap_size_changed()) {
        show_result(size_changed);
        return false;
    }
    bool backed_up;
    if (!backup_step(&backed_up))
        return false;
    progress_begin("Saving", false);
    int rc = save_file(unmap);
    int err = errno;
    progress_end();
    if (rc == SAVE_SIZE_CHANGED)
        show_result(size_changed);
    else if (rc != SAVE_OK)
        report("Save failed", err);
    else
        show_result(backed_up || !make_backup_files || editor.is_device ? "Saved" : "Saved without backup");
    return rc == SAVE_OK;
}

}  // namespace

void save_command()
{
    if (edit_refused())
        return;
    if (editor.modified != 1)
        return;
    for (;;) {
        int key = prompt_key("Are you sure you want to save (y/n)?");
        if (key == 'n')
            return;
        if (key == 'y') {
            save_and_report(0);
            return;
        }
        work_check();
    }
}

// A failed save keeps the editor running with every change still held, so
// the user can try again or quit without saving.
void quit_question()
{
    if (editor.modified != 1 || editor.read_only)
        quit_editor();
    for (;;) {
        int key = prompt_key(filemap_forced_since_save
                                 ? "File was modified (some changes are already in the file). Save (y/n/c)?"
                                 : "File was modified. Save (y/n/c)?");
        if (key == 'c')
            return;
        if (key == 'n')
            quit_editor();
        if (key == 'y') {
            if (save_and_report(1))
                quit_editor();
            return;
        }
        work_check();
    }
}

void quit_editor()
{
    terminal_close();
    close(editor.fd);
    pconfig_free();
    exit(0);
}
