// The value inspector laid over the panes.
#pragma once

// Shows what the bytes at the cursor read as (unsaved changes included)
// until any key is pressed; the key is not passed on.
void show_inspector();
