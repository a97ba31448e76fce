// The wrap-window list: records appended at the tail, read page by page in list order, and
// removed with their channels once their page is exhausted.
#include "runtime/wrapwin.h"

#include <new>
#include <string>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/nestrun.h"
#include "runtime/winfmt.h"

namespace qx {

namespace {

// Shows `text` (n characters) in the current window as a report text.
void show_in_window(const char* text, size_t n) {
  set_valstr(text, n);
  begin_window_format();
  format_report_text();
  store_window_slot();
  redisplay_window();
}

// A source line for a window of length 0: read up to its line end and dropped, so that the
// source still ends.
void skip_line(CHANNEL_T* ch) {
  while (!ch->status) {
    int c = 0;
    channel_get_char(ch, &c);
    if (ch->eol >= 0 && ch->eol <= 255 && c == ch->eol) break;
  }
}

void free_record(WRAP_WINDOW_T* r) {
  close_channel(&r->channel);
  r->~WRAP_WINDOW_T();
  heap_free_checked(r);
}

}  // namespace

void open_wrap_window(const char* source) {
  std::string name = "WIDTH:" + std::to_string(winreg.length) + ":" + source;
  if (name.size() > max_string_length) name.resize(max_string_length);
  void* block = nullptr;
  if (!mem_alloc(&block, sizeof(WRAP_WINDOW_T))) {
    char check[80];
    internal_check_text(check, sizeof check, "printgrp", 386, "wrapwindow");
    internal_error(check);
  }
  WRAP_WINDOW_T* r = new (block) WRAP_WINDOW_T;
  channel_reset(&r->channel);
  r->window = int16_t(winreg.number);
  const uint8_t* record = current_window_record();
  r->page = int16_t(record ? record[WN_PAGE] : 0);
  if (wrap_list_tail) wrap_list_tail->next = r;
  else wrap_list_head = r;
  wrap_list_tail = r;
  open_channel(&r->channel, name.c_str(), CHANNEL_INPUT);
  r->end_flag = r->channel.status;
}

void next_wrap_lines(int32_t page) {
  uint8_t kept = channel_last_status;
  bool delivered = false;
  char line[256 + 8];
  for (WRAP_WINDOW_T* r = wrap_list_head; r; r = r->next) {
    if (int32_t(r->page) != page) continue;
    size_t n = 0;
    select_window(r->window);
    if (!r->end_flag) {
      CHANNEL_T* ch = &r->channel;
      if (winreg.length > 0) n = read_wrapped_line(ch, line, size_t(winreg.length) + 8 + 1);
      else skip_line(ch);
      r->end_flag = ch->status;
      if (ch->status && n > 0) ch->status = 0;  // the last line still counts as text
      if (!ch->status) delivered = true;
    }
    line[n] = '\0';
    show_in_window(line, n);
  }
  indicator[IND_COUNTER] = delivered ? 0 : 1;
  if (!delivered) {
    WRAP_WINDOW_T** link = &wrap_list_head;
    WRAP_WINDOW_T* previous = nullptr;
    while (WRAP_WINDOW_T* r = *link) {
      if (int32_t(r->page) != page) {
        previous = r;
        link = &r->next;
        continue;
      }
      *link = r->next;
      free_record(r);
    }
    wrap_list_tail = previous;
  }
  channel_last_status = kept;
}

void free_wrap_windows(WRAP_WINDOW_T* head) {
  while (head) {
    WRAP_WINDOW_T* next = head->next;
    free_record(head);
    head = next;
  }
}

}  // namespace qx
