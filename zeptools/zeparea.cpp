// Reading the edited part of ZEP.COM, and the common end of ZEPKEY and ZEPCOLOR.
#include "zeptools/zeparea.h"

#include "platform/zepcon.h"

namespace qx::zep {

bool read_zep_area(const char* name, RECFILE_T* f, uint32_t first, int records, uint8_t* area) {
  if (!rec_open(name, f)) {
    con_tty_text("Can't find ZEP.COM.\r\n");
    return false;
  }
  for (int i = 0; i < records; ++i)
    if (rec_read(*f, first + uint32_t(i), area + i * kRecord) != 0) {
      rec_close(*f);
      con_tty_text("Can't read ZEP.COM.\r\n");
      return false;
    }
  return true;
}

bool write_zep_area(RECFILE_T& f, uint32_t first, int records, const uint8_t* area) {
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
