// errno classes to DOS critical-error codes.
#include "platform/criterr.h"

#include <cerrno>

namespace qx::plat {

int critical_code_for_errno(int err, int writing) {
  switch (err) {
    case EIO: return writing ? CRIT_WRITE_FAULT : CRIT_READ_FAULT;
    case ENXIO:
    case ENODEV: return CRIT_NOT_READY;
    case EROFS: return writing ? CRIT_WRITE_PROTECT : -1;
    default: return -1;
  }
}

}  // namespace qx::plat
