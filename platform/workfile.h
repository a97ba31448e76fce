// Work files that must not outlive the program (QXSORT's index work files): their places are
// remembered so that the exit handlers remove them on every way out (the normal end, fatal
// and internal stops, SIGTERM and SIGHUP), while the program removes them itself otherwise.
#pragma once

namespace qx::plat {

// Remembers the Linux file that `name` resolves to (only while the Linux file table is in
// use). At most 16 at a time. 0, or -ENOSPC when all places are taken, or the resolve's error.
int keep_work_file(const char* name);

// Forgets `name` (the program removed or kept it).
void forget_work_file(const char* name);

}  // namespace qx::plat
