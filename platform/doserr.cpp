// errno values to the DOS error codes that DOS would have returned for the same failure.
#include "platform/doserr.h"

#include <cerrno>

#include "platform/criterr.h"

namespace qx::plat {

int dos_error_for_errno(int err, int writing) {
  switch (err) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_NO_HANDLE;
    case EACCES:
    case EPERM:
    case EISDIR: return DOS_ACCESS_DENIED;
    case ENOMEM: return DOS_NO_MEMORY;
    case EEXIST: return DOS_FILE_EXISTS;
    default: break;
  }
  int critical = critical_code_for_errno(err, writing);
  if (critical >= 0) return 19 + critical;  // DOS reports critical error n as 19 + n
  if (err == EROFS) return DOS_ACCESS_DENIED;
  return DOS_GENERAL_FAILURE;
}

}  // namespace qx::plat
