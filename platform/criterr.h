// The failures that DOS would have put to the user as critical errors: the errno classes of a
// file operation mapped to the DOS critical-error codes (0 write-protect, 2 not ready,
// 10 write fault, 11 read fault, ...).
#pragma once

namespace qx::plat {

enum CRIT_CODE {
  CRIT_WRITE_PROTECT = 0,
  CRIT_NOT_READY = 2,
  CRIT_WRITE_FAULT = 10,
  CRIT_READ_FAULT = 11,
};

// The critical-error code for a failure `err` (a positive errno value) of a read (writing 0)
// or a write (writing 1); -1 when the failure is an ordinary one that DOS reported as a plain
// error code. EIO is a read or write fault, ENXIO and ENODEV "not ready", EROFS on a write
// the write-protect error.
int critical_code_for_errno(int err, int writing);

}  // namespace qx::plat
