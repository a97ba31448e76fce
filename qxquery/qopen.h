// Opening a query's files: the main file and every parent reachable through the relations of
// the file definitions, each once and read-only, with only the index files that the relations
// and the chosen order need. The used-files set is the file list the query screens offer.
#pragma once
#include <cstdint>

namespace qx {

// Mode flags of a file opened for a query: left out of lock-all, fields fixed, read-only,
// no new records.
constexpr uint8_t QUERY_FILE_MODE = 0x5A;
// Buffers of the ordering index of a run.
constexpr int QUERY_ORDER_BUFFERS = 9;

// The files opened for the query, and the parents that could not be opened (bit n = file n).
extern uint8_t query_used_files[32];
extern uint8_t query_failed_files[32];
bool query_file_used(int n);

// Free memory in bytes, at most 32767 (tool_mem_available_int). Tests replace it.
extern int (*qopen_free_memory)();

// Opens the main file without its indexes (error 64 when bit 0 or 4 of its header word 72 is
// set; any error stops there) and then its parents. On return the used-files set holds every
// file opened.
void OpenQueryFiles(int main_file);

// The recursive step: every parent of file a not yet used or failed is opened with the main
// index of its related field; a parent that fails is put into the failed set, the error
// cleared.
void OpenParentFiles(int a);

// Opens index `index` of open file `file` (-f: the main index of field f) with up to `buffers`
// level buffers, fewer when memory is short. An index slot that holds its index already is
// reused. Errors: 43 for an index outside 1..16 or a file that does not open (the slot stays
// empty), 72 for a file not open. Returns 0, or 1 with the error pending.
int OpenQueryIndex(int file, int index, int buffers);

// Clears the record buffer of every open file 1..255.
void ClearAllBuffers();

}  // namespace qx
