// The hooks of waits and long work, and their callers.
#include "core/work.h"

void (*work_check_hook)() = nullptr;
bool (*work_progress_hook)(int64_t, int64_t) = nullptr;

void work_check()
{
    if (work_check_hook)
        work_check_hook();
}

bool work_poll(int64_t done, int64_t total)
{
    return work_progress_hook ? work_progress_hook(done, total) : true;
}
