// The least behaviour of the engine's meeting points until their modules fill them: the key
// buffer, the index pre-extension setting and the free-memory figure. (The record store, the
// record buffer, pending keys, the multi-user state and the locks are filled by the record,
// .VLD and lock modules.)
#include "lib/isam/isamhook.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"

namespace qx {

uint8_t* isam_keyp() {
  if (!keyp) keyp = static_cast<char*>(std::calloc(1, KEYP_SIZE));
  if (!keyp) internal_error("isamhook : keyp ( keyp != 0L )");
  return reinterpret_cast<uint8_t*>(keyp);
}

bool index_preextend_on() { return false; }

int isam_free_memory() { return 32767; }

}  // namespace qx
