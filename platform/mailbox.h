// The mailbox store: the five 16-bit words that one database program leaves for the next one
// started on the same terminal. DOS kept them in memory that outlived the program; here each
// place is a 10-byte file in a private per-user directory ($XDG_RUNTIME_DIR/qx, else
// /tmp/qx-<uid>, mode 0700), one per terminal session and per place, written atomically.
#pragma once
#include <cstdint>
#include <string>

namespace qx::plat {

struct MAILBOX_OPS_T {
  // Reads the five words kept at `place` (0 = the default place, n > 0 = the place chosen by
  // VORNINIT n). Returns 1 when a stored set was read; 0 when none is stored (or it cannot be
  // read), with every word 0, as memory is after the machine starts.
  int (*read)(int place, uint16_t words[5]);
  // Stores the five words at `place`, replacing what was there in one step. 0 or -errno.
  int (*write)(int place, const uint16_t words[5]);
};

const MAILBOX_OPS_T& mailbox_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_mailbox_ops(const MAILBOX_OPS_T* ops);

// The private per-user directory, created when missing; empty when it is not a directory
// owned by this user and closed to others (someone else could have planted it). Other
// per-user files of a session (the graphics screen's picture) live there too.
std::string mailbox_directory();

// The terminal session: the controlling tty's name ("/dev/pts/3" gives "pts_3"), else the
// process's session id, so that programs run one after another in one session meet.
std::string mailbox_session_name();

// The file that holds `place` for this terminal session (for tests and diagnostics); empty
// when the private directory cannot be made or is not safely ours.
std::string mailbox_file_name(int place);

}  // namespace qx::plat
