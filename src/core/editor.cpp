// Storage of the editor record and the three settings.
#include "core/editor.h"

editor_state editor;

int use_colors = -1;
int make_backup_files = -1;
int advance_after_edit = -1;
