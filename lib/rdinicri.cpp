// The critical-error settings record and the handler that answers a critical error.
#include "lib/rdinicri.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/critprmt.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/memalloc.h"
#include "lib/svchook.h"
#include "platform/criterr.h"
#include "platform/files.h"

namespace qx {

namespace {

// Keeps one settings record, crit_err, and decides from it whether a failed file operation is
// tried again. Settings arrive item by item through read_crit_setting, which swaps built-in texts
// for heap copies. On a failure, critical_io_retry turns the errno into a critical code and a
// place, and critical_error_handler picks an answer from the prompt, the default action or the
// retry limit. The retry counter and the abort flag outlive a single call, so one failure can
// affect how the next is answered.
const char* const default_os_msg[CRIT_OS_MSG_COUNT] = {
    "Write-protect error", "Unknown unit",        "Not ready",           "Unknown command",
    "Data error (bad CRC)", "Bad request",        "Seek error",          "Unknown media type",
    "Sector not found",    "Printer out of paper", "Write fault",        "Read fault",
    "General failure",     "Sharing violation",   "Lock violation",      "Invalid disk change",
    "FCB unavailable",     "Sharing buffer error", "Code page error",    "Out of input",
    "Out of disk space"};

// Every text here is a string literal, which drop_text must be able to tell from a heap copy.
CRIT_ERR_T defaults() {
  CRIT_ERR_T c{};
  c.msg_format = "Error on";
  c.abort_text = "A=Abort";
  c.retry_text = "R=Retry";
  c.fail_text = "F=Fail";
  c.drive_text = "drive";
  c.device_text = "device";
  c.default_action = CRIT_RETRY;
  c.retry_count = 0;
  c.after_retries = CRIT_FAIL;
  c.prompt_time = 10;
  c.abort_keys = "A";
  c.retry_keys = "R";
  c.fail_keys = "F";
  c.options = CRIT_ALLOW_RETRY | CRIT_ALLOW_ABORT | CRIT_ALLOW_FAIL;
  for (int i = 0; i < CRIT_OS_MSG_COUNT; ++i) c.os_msg[i] = default_os_msg[i];
  return c;
}

// Frees a text that an earlier setting put on the heap (built-in texts are left alone).
void drop_text(const char* text) {
  // Ownership is read from the address: only blocks inside the_heap are freed. The caller's field
  // still holds the old address afterwards and must be overwritten.
  if (text && heap_owns(&the_heap, text)) {
    char* p = const_cast<char*>(text);
    mem_free(&p);
  }
}

// The new copy is complete, upper-cased if asked, before the old text is released, so the field
// never points at a freed block. `check` is the text handed to internal_error when the allocation
// fails.
void set_text(const char** field, const char* value, bool upper, const char* check) {
  char* copy = nullptr;
  if (!mem_strdup(&copy, value)) internal_error(check);
  if (upper)
    for (char* p = copy; *p; ++p)
      if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
  drop_text(*field);
  *field = copy;
}

// Skips to the first digit or "-", so "=  5" gives 5 and a value without digits gives 0. Only the
// low 16 bits are kept: 70000 becomes 4464.
int16_t number_of(const char* value) {
  const char* p = value;
  while (*p && !((*p >= '0' && *p <= '9') || *p == '-')) ++p;
  return int16_t(uint16_t(std::strtol(p, nullptr, 10) & 0xFFFF));
}

// Appends `s` to out while it fits out_size - 1 characters.
void append(char* out, size_t out_size, const char* s) {
  size_t n = std::strlen(out);
  while (*s && n + 1 < out_size) out[n++] = *s++;
  out[n] = '\0';
}

}  // namespace

CRIT_ERR_T crit_err = defaults();
int16_t crit_retry_counter = 0;
uint8_t crit_abort_flag = 0;
uint8_t crit_last_prompted = 0;

void crit_reset_settings() {
  const char** texts[] = {&crit_err.msg_format, &crit_err.abort_text, &crit_err.retry_text,
                          &crit_err.fail_text,  &crit_err.drive_text, &crit_err.device_text,
                          &crit_err.abort_keys, &crit_err.retry_keys, &crit_err.fail_keys};
  // Freeing must come before the assignment of defaults(), which overwrites the only pointers to
  // the heap copies.
  for (const char** t : texts) drop_text(*t);
  for (const char* t : crit_err.os_msg) drop_text(t);
  crit_err = defaults();
  crit_retry_counter = 0;
  crit_abort_flag = 0;
  crit_last_prompted = 0;
}

void read_crit_setting(int item, const char* value) {
  switch (item) {
    case 0: set_text(&crit_err.msg_format, value, false, "rdinicri : 64 ( crit_err.msg_format != 0L )"); break;
    case 1: set_text(&crit_err.abort_text, value, false, "rdinicri : 69 ( crit_err.abort_text != 0L )"); break;
    case 2: set_text(&crit_err.retry_text, value, false, "rdinicri : 74 ( crit_err.retry_text != 0L )"); break;
    case 3: set_text(&crit_err.fail_text, value, false, "rdinicri : 79 ( crit_err.fail_text != 0L )"); break;
    case 4: set_text(&crit_err.drive_text, value, false, "rdinicri : 84 ( crit_err.drive_text != 0L )"); break;
    case 5: set_text(&crit_err.device_text, value, false, "rdinicri : 89 ( crit_err.device_text != 0L )"); break;
    case 6: crit_err.default_action = number_of(value); break;
    case 7:
      crit_err.retry_count = number_of(value);
      // The counter holds the retries still left, so a new limit has to reload it.
      crit_retry_counter = crit_err.retry_count;
      break;
    case 8: crit_err.after_retries = number_of(value); break;
    case 9: crit_err.prompt_time = number_of(value); break;
    case 10: set_text(&crit_err.abort_keys, value, true, "rdinicri : 114 ( crit_err.abort_keys != 0L )"); break;
    case 11: set_text(&crit_err.retry_keys, value, true, "rdinicri : 120 ( crit_err.retry_keys != 0L )"); break;
    case 12: set_text(&crit_err.fail_keys, value, true, "rdinicri : 126 ( crit_err.fail_keys != 0L )"); break;
    case 13: crit_err.options = uint16_t(number_of(value)); break;
    default:
      // Items 30 to 50 map to os_msg[0] to os_msg[20]; item 32, for instance, replaces "Not
      // ready".
      if (item >= CRIT_ERR_OS_MSG && item < CRIT_ERR_OS_MSG + CRIT_OS_MSG_COUNT)
        set_text(&crit_err.os_msg[item - CRIT_ERR_OS_MSG], value, false,
                 "rdinicri : 157 ( crit_err.os_msg[feature - CRIT_ERR_OS_MSG] != 0L )");
      break;
  }
}

void crit_compose_text(char* out, size_t out_size, int code, const CRIT_PLACE_T& place,
                       uint16_t allowed) {
  char where[13] = "";
  if (place.kind == CRIT_DISK) {
    char letter[3] = {' ', place.drive, '\0'};
    append(where, sizeof where, crit_err.drive_text);
    append(where, sizeof where, letter);
  } else if (place.kind == CRIT_CHAR_DEVICE && place.device_name) {
    char name[9] = "";
    // At most 8 characters are copied into the zeroed 9-byte array, so the terminator is always
    // there; blanks that pad the name are then cut.
    std::strncpy(name, place.device_name, 8);
    for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = '\0';
    append(where, sizeof where, name);
  } else {
    append(where, sizeof where, crit_err.device_text);
  }
  // append looks for the existing end of the text, so out must start as an empty string and
  // out_size must be at least 1.
  out[0] = '\0';
  append(out, out_size, crit_err.msg_format);
  append(out, out_size, " ");
  append(out, out_size, where);
  append(out, out_size, ": ");
  if (code >= 0 && code < CRIT_OS_MSG_COUNT) append(out, out_size, crit_err.os_msg[code]);
  // The choices are listed only for a positive time. With the defaults, code 2 on drive C gives
  // "Error on drive C: Not ready  A=Abort R=Retry F=Fail: ".
  if (crit_err.prompt_time > 0) {
    append(out, out_size, "  ");
    if (allowed & CRIT_ALLOW_ABORT) append(out, out_size, crit_err.abort_text);
    if (allowed & CRIT_ALLOW_RETRY) {
      append(out, out_size, " ");
      append(out, out_size, crit_err.retry_text);
    }
    if (allowed & CRIT_ALLOW_FAIL) {
      append(out, out_size, " ");
      append(out, out_size, crit_err.fail_text);
    }
    append(out, out_size, ": ");
  }
}

int critical_error_handler(int code, uint16_t dos_allowed, const CRIT_PLACE_T& place) {
  int answer;
  // Cleared on each call so that critical_io_retry does not take an earlier prompt for this
  // answer.
  crit_last_prompted = 0;
  // Once a program has been aborted, further failures are answered Fail without a prompt until the
  // flag is cleared.
  if (crit_abort_flag) {
    answer = CRIT_FAIL;
  } else {
    if (crit_err.prompt_time != 0 && crit_prompt_available()) {
      // Retry and Fail need both the setting and the caller's permission, while Abort depends on
      // the setting alone. Options 7 with dos_allowed 1 leave Abort and Fail.
      uint16_t allowed = crit_err.options & (CRIT_ALLOW_ABORT | (dos_allowed & (CRIT_ALLOW_RETRY |
                                                                              CRIT_ALLOW_FAIL)));
      char text[80];
      crit_compose_text(text, sizeof text, code, place, allowed);
      answer = crit_prompt(text, crit_err.prompt_time * 4, allowed);
    } else {
      answer = crit_err.default_action;
    }
    // With a count of 3, three Retry answers pass (the counter goes 2, 1, 0); the fourth takes
    // after_retries and refills the counter. This precedes the Abort test because after_retries
    // may itself be Abort.
    if (answer == CRIT_RETRY && crit_err.retry_count > 0) {
      if (--crit_retry_counter < 0) {
        answer = crit_err.after_retries;
        crit_retry_counter = crit_err.retry_count;
      }
    }
    if (answer == CRIT_ABORT) {
      stop_program_hook();
      crit_abort_flag = 1;
      answer = CRIT_FAIL;
    }
  }
  // Any value other than Retry, including an unknown number from the settings, ends as Fail and is
  // recorded.
  if (answer != CRIT_RETRY) {
    answer = CRIT_FAIL;
    crit_record_dos_error(code);
  }
  return answer;
}

void crit_record_dos_error(int code) {
  err_state.critical_code = uint16_t(code + 1);
  err_state.dos_ext_error = uint16_t(code + 19);  // DOS reports critical error n as 19 + n
}

void crit_clear_abort() { crit_abort_flag = 0; }

int critical_io_retry(int err, int writing, const char* name, int* tries) {
  if (err >= 0) return 0;
  int code = plat::critical_code_for_errno(-err, writing);
  // A negative code means the errno is no critical error, so the operation fails without the
  // handler being asked.
  if (code < 0) return 0;
  CRIT_PLACE_T place{CRIT_DISK, 'C', nullptr};
  if (const char* device = name ? plat::dos_device_name(name) : nullptr) {
    place.kind = CRIT_CHAR_DEVICE;
    place.device_name = device;
  } else if (name && name[0] && name[1] == ':') {
    // Clearing bit 0x20 upper-cases the letter, "a:" giving drive A; a name without a drive prefix
    // is reported as drive C.
    place.drive = char(name[0] & ~0x20);
  }
  if (critical_error_handler(code, CRIT_ALLOW_RETRY | CRIT_ALLOW_FAIL, place) != CRIT_RETRY)
    return 0;
  // Retry answers that nobody gave are bounded when no retry count bounds them.
  if (crit_last_prompted) {
    *tries = 0;
  } else if (crit_err.retry_count <= 0 && ++*tries > CRIT_AUTO_RETRY_LIMIT) {
    crit_record_dos_error(code);
    return 0;
  }
  return 1;
}

}  // namespace qx
