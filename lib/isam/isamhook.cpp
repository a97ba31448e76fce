// The engine's meeting points with the library: the key buffer, the index pre-extension
// setting of the terminal record, and the free-memory figure. (The record store, the
// record buffer, pending keys, the multi-user state and the locks are filled by the record,
// .VLD and lock modules.)
#include "lib/isam/isamhook.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/isam/fcb.h"
#include "lib/memalloc.h"
#include "lib/termlist.h"

namespace qx {

uint8_t* isam_keyp() {
  if (!keyp) keyp = static_cast<char*>(std::calloc(1, KEYP_SIZE));
  if (!keyp) internal_error("isamhook : keyp ( keyp != 0L )");
  return reinterpret_cast<uint8_t*>(keyp);
}

// Bits 0-1 of terminal record byte 97: 2 asks for a new index's blocks to be written out.
bool index_preextend_on() { return (terminal.index_create_mode & 3) == 2; }

// The heap's estimate once the heap is set up; before that (tools and tests that start the
// engine alone) the largest figure.
int isam_free_memory() { return the_heap.arena.base ? mem_available_int() : 32767; }

}  // namespace qx
