// default_message_handler: one table of the answered messages 0..461, built from the rows
// of each group, and the delegation of every other message.
#include "ui/defmsg.h"

#include <cstring>
#include <initializer_list>

#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uiops.h"

namespace qx {

namespace {

// Flattens the groups into one array indexed by message number. Unlisted messages stay null, a
// number listed twice keeps its last row, and every number must be at most LAST_BUILTIN_MESSAGE to
// stay inside the array.
struct RowTable {
  CLASS_HANDLER answer[LAST_BUILTIN_MESSAGE + 1] = {};
  RowTable() {
    for (const DEF_ROW_T* group : {identity_rows, display_rows, focus_rows, event_rows,
                                   system_rows, destroy_rows})
      for (const DEF_ROW_T* row = group; row->message >= 0; ++row)
        answer[row->message] = row->answer;
  }
};

const RowTable& rows() {
  // Built on the first call and shared by all later ones.
  static const RowTable table;
  return table;
}

MsgValue report(OBJECT_T* self, int message) {
  report_unhandled_message(self, message);
  return mv_int(0);
}

}  // namespace

MsgValue default_message_handler(OBJECT_T* self, int message, MsgValue a1, MsgValue a2) {
  // The range is checked before indexing; a number outside it and an empty slot both fall through
  // to delegation.
  if (message >= 0 && message <= LAST_BUILTIN_MESSAGE)
    if (CLASS_HANDLER answer = rows().answer[message]) return answer(self, message, a1, a2);
  return delegate_message(self, message, a1, a2);
}

MsgValue delegate_message(OBJECT_T* self, int message, MsgValue a1, MsgValue a2) {
  if (is_desktop(self)) return report(self, message);
  switch (delegation_mode(self)) {
    case DELEGATE_PARENT:
      if (!self->parent) return report(self, message);
      // The parent may delegate in turn, so a message can climb until something answers it or the
      // DESKTOP reports it.
      return send_message(self->parent, message, a1, a2);
    case DELEGATE_IGNORE:
      return mv_int(0);
    case DELEGATE_NUMBER:
      return mv_int(message);
    case DELEGATE_RING_OWNER:
      if (OBJECT_T* owner = focus_ops.node_link(self, LINK_PARENT_OWNER))
        return send_message(owner, message, a1, a2);
      return report(self, message);
    default:  // 2, and the modes 5-7 that have no meaning of their own
      return report(self, message);
  }
}

void copy_cut(char* buffer, size_t size, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // The size must be at least 1, as size - 1 would wrap at 0. Twenty characters into 16 bytes keep
  // 15 and the closing zero; null text gives an empty string.
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

}  // namespace qx
