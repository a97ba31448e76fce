// Reading the edited part of ZEP.COM, and the common end of ZEPKEY and ZEPCOLOR.
#include "zeptools/zeparea.h"

#include "platform/exits.h"
#include "platform/zepcon.h"

namespace qx::zep {

namespace {

// The messages name the file as it was given (ZEP.COM in the usual case).
void say_about(const char* what, const char* name) {
  con_tty_text(what);
  con_tty_text(name);
  con_tty_text(".\r\n");
}

}  // namespace

bool read_zep_area(const char* name, RECFILE_T* f, uint32_t first, int records, uint8_t* area) {
  if (!rec_open(name, f)) {
    say_about("Can't find ", name);
    return false;
  }
  for (int i = 0; i < records; ++i)
    if (rec_read(*f, first + uint32_t(i), area + i * kRecord) != 0) {
      rec_close(*f);
      say_about("Can't read ", name);
      return false;
    }
  return true;
}

bool write_zep_area(RECFILE_T& f, uint32_t first, int records, const uint8_t* area) {
  // The records go back together: a termination signal waits for the last of them.
  plat::CRITICAL_GUARD_T writing;
  bool ok = true;
  for (int i = 0; ok && i < records; ++i) ok = rec_write(f, first + uint32_t(i), area + i * kRecord);
  if (!rec_close(f)) ok = false;
  return ok;
}

int finish_zep(RECFILE_T& f, const char* text, int rc) {
  rec_close(f);
  con_clear();
  con_tty_text(text);
  return rc;
}

}  // namespace qx::zep
