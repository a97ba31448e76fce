// The .FD include file of a definition: the file's symbol line, its record-number line and one
// line per field, each a UI text formatted with the logical name in capitals, the field's
// name, its type character and its numbers.
#include <string>

#include "lib/errstat.h"
#include "lib/seqdev.h"
#include "lib/strutil.h"
#include "qxfutil/defrept.h"
#include "qxfutil/mtext.h"

namespace qx {

int write_fd_file(FILE_REF_T ref, const char* name) {
  int n = ref.file;
  char symbol[DD_NAME_SIZE + 40] = {};
  std::string logical = logical_name(ref);
  logical.copy(symbol, sizeof symbol - 1);
  str_upper(symbol);
  // One character per field type 0..6, and the pattern of a field's line.
  std::string type_chars = maint_text(8207);
  CHANNEL_T channel;
  channel_reset(&channel);
  open_channel(&channel, name, CHANNEL_OUTPUT);
  using ARG = FORMAT_ARG_T;
  if (channel_status(&channel) == 0) {
    channel_write_line(&channel, maint_format(8234, "ds", {ARG::of(int64_t(n)), ARG::of(symbol)}).c_str());
    channel_write_line(&channel, maint_format(8235, "sd", {ARG::of(symbol), ARG::of(int64_t(n))}).c_str());
    int nf = def_field_count(ref);
    for (int i = 0; i < nf && channel_status(&channel) == 0; ++i) {
      FILE_REF_T field = file_ref(n, i + 1);
      int type = field_type_of(field);
      std::string type_char(1, type >= 0 && size_t(type) < type_chars.size() ? type_chars[type] : 'S');
      std::string field_text = field_name(field);
      channel_write_line(&channel, maint_format(8233, "sssdd",
                                                {ARG::of(symbol), ARG::of(field_text.c_str()),
                                                 ARG::of(type_char.c_str()), ARG::of(int64_t(n)),
                                                 ARG::of(int64_t(i + 1))}).c_str());
    }
  }
  bool bad = channel_status(&channel) != 0;
  close_channel(&channel);
  if (bad) {
    clear_error();
    set_error(8228);
    set_error_detail(name);
  }
  return error_pending() ? 1 : 0;
}

}  // namespace qx
