// Texts by number: QXQUERY's are the item names of the UI program's first object, QXMAINT's
// records of the text pages, read from the program file when asked for.
#include <cstring>

#include "lib/bytes.h"
#include "lib/filepool.h"
#include "ui/object.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int TEXT_OBJECT = 3;
constexpr int ITEM_TEXT = 17;
constexpr size_t TEXT_PAGE_LENGTH = 15;  // byte 15 of a text page's record: the text length

char text_buffer[256 + 1];

}  // namespace

const char* UiText(int n) {
  OBJECT_T* o = live_object(TEXT_OBJECT);
  if (!o) return "";
  MsgValue v = ui_send_message(o, ITEM_TEXT, mv_int(n), mv_int(0));
  return mv_string(v);
}

const char* get_ui_text(int n) {
  text_buffer[0] = '\0';
  const uint8_t* page = ui_page_record(((n >> 12) & 0xFFFFF) + 1);
  if (!page || !ui_program.file_open) return text_buffer;
  size_t record = size_t(page[TEXT_PAGE_LENGTH]) + 1;
  int64_t at = int64_t(get_le16(page)) * PROGRAM_BLOCK + int64_t(record) * (n & 0xFFF);
  uint8_t status = 0;
  int64_t size = file_size(&ui_program.file, &status);
  if (status || at + int64_t(record) > size) return text_buffer;
  if (file_read_at(&ui_program.file, text_buffer, &status, record, at) != record || status) {
    text_buffer[0] = '\0';
    return text_buffer;
  }
  // The record's last byte dropped, trailing blanks cut, then the last character dropped. A
  // record of blanks leaves nothing to drop: it is the empty text.
  size_t length = record - 1;
  text_buffer[length] = '\0';
  length = strnlen(text_buffer, length);
  while (length && text_buffer[length - 1] == ' ') --length;
  if (length) --length;
  text_buffer[length] = '\0';
  // A text that begins with "0" hides its first two characters.
  if (text_buffer[0] == '0') {
    if (length < 3) {
      text_buffer[0] = '\0';
    } else {
      std::memmove(text_buffer, text_buffer + 2, length - 1);
    }
  }
  return text_buffer;
}

}  // namespace qx
