// Progress of long work on the bottom line, and Esc to cancel it.
//
//   progress_begin("Filling", true);
//   ... long work calling work_poll(done, total), whose hook calls
//       progress_step and stops when it returns false ...
//   progress_end();
//
// Nothing shows for work done within half a second; after that the bottom
// line reads "Filling... 42% (Esc cancels)", updated at most ten times a
// second. Keys typed while the work runs are read as it goes: Esc cancels
// cancellable work (counted from progress_begin), any other key is dropped.
#pragma once

#include <cstdint>

// Starts tracking one piece of work; label without the dots.
void progress_begin(const char *label, bool cancellable);

// Reports done out of total (total 0 counts as 0%). Returns false once the
// user pressed Esc during cancellable work; true otherwise. Does nothing
// and returns true outside progress_begin .. progress_end.
bool progress_step(int64_t done, int64_t total);

// True when Esc cancelled the current (or the last ended) work.
bool progress_cancelled();

// Goes on with the same work under another label, cancellable or not (a
// cancelled fill putting its bytes back); a progress already on screen
// shows the new label at the next step. progress_cancelled keeps its answer.
void progress_relabel(const char *label, bool cancellable);

// Ends the work; the next frame draws the bottom line again.
void progress_end();
