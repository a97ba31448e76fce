// Emptying an open database file in place: its data, its compressed-record store and its
// index files made empty under their names, the header kept in the file's own layout.
#pragma once

namespace qx {

// Empties open file n under the lock-all lock. Error 72 when n is not open, 63 when its mode
// has flag 0x10. The mode byte is cleared while the file is emptied and restored after. The
// .DAT and .VLD are truncated through their open handles (same files, locks kept); a CUSTOM
// file becomes STANDARD with the built-in code table; the counters become 0 and no record is
// active; every index file is made empty (same key length, the current maximum) and opened
// again; the header is written in the file's layout (the older one for a converted older
// header) and an all-zero record slot 0 follows it. Returns 1; 0 with the error pending: 75
// a file not emptied or an index not opened again, 78 header or slot not written, index
// creation errors.
int db_empty(int n);

}  // namespace qx
