// The DOS error codes that a failed file operation of the seam stands for (2 file not found,
// 3 path not found, 4 no handle left, 5 access denied, ...), for callers whose results carry
// the DOS code rather than an errno.
#pragma once

namespace qx::plat {

enum DOS_ERROR {
  DOS_FILE_NOT_FOUND = 2,
  DOS_PATH_NOT_FOUND = 3,
  DOS_NO_HANDLE = 4,
  DOS_ACCESS_DENIED = 5,
  DOS_NO_MEMORY = 8,
  DOS_FILE_EXISTS = 80,
  DOS_GENERAL_FAILURE = 31,
};

// The DOS error code for a failure `err` (a positive errno value) of an open (writing 0 for
// reading, 1 for writing), a read or a write. ENOTDIR, ELOOP and ENAMETOOLONG are "path not
// found"; EACCES, EPERM, EISDIR and EROFS "access denied"; EMFILE and ENFILE "no handle";
// a failure that DOS put to the user as a critical error (EIO, ENXIO, ...) gives 19 + its
// critical-error code, as DOS reported it; anything else is the general failure.
int dos_error_for_errno(int err, int writing);

}  // namespace qx::plat
