// The critical-error handler and its settings record `crit_err` (section 14 of QXINI.CFG):
// a failure that DOS put to the user (a disk or device not ready, a read or write fault, a
// write-protected medium) is answered Retry, Fail or Abort through a prompt on the bottom row.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

enum CRIT_ANSWER { CRIT_RETRY = 1, CRIT_ABORT = 2, CRIT_FAIL = 3 };

// Option bits of crit_err.options and of the answers the failing call allows.
enum : uint16_t { CRIT_ALLOW_FAIL = 1, CRIT_ALLOW_ABORT = 2, CRIT_ALLOW_RETRY = 4 };

constexpr int CRIT_ERR_OS_MSG = 30;  // first section-14 item of the os_msg texts
constexpr int CRIT_OS_MSG_COUNT = 21;

// Automatic Retry answers (no prompt shown and no retry count set) for one operation before
// it fails.
constexpr int CRIT_AUTO_RETRY_LIMIT = 10;

struct CRIT_ERR_T {
  const char* msg_format;
  const char* abort_text;
  const char* retry_text;
  const char* fail_text;
  const char* drive_text;
  const char* device_text;
  int16_t default_action;  // 1 retry, 2 abort, 3 fail
  int16_t retry_count;
  int16_t after_retries;
  int16_t prompt_time;     // seconds; 0 no prompt; negative: the text only, for that long
  const char* abort_keys;
  const char* retry_keys;
  const char* fail_keys;
  uint16_t options;        // CRIT_ALLOW_*
  const char* os_msg[CRIT_OS_MSG_COUNT];
};

extern CRIT_ERR_T crit_err;
extern int16_t crit_retry_counter;
extern uint8_t crit_abort_flag;     // set by an Abort answer until a nested run clears it
extern uint8_t crit_last_prompted;  // 1 when the last answer came from a prompt with choices

// Where the failure happened.
enum CRIT_PLACE_KIND { CRIT_DISK = 0, CRIT_CHAR_DEVICE = 1, CRIT_OTHER = 2 };
struct CRIT_PLACE_T {
  int kind;
  char drive;               // for CRIT_DISK: 'A'..
  const char* device_name;  // for CRIT_CHAR_DEVICE (at most 8 characters are shown)
};

// Puts the built-in texts and values back into crit_err (the texts given by the settings are
// freed) and clears the counters and the abort flag.
void crit_reset_settings();

// One section-14 item. Texts become heap copies (an allocation failure is the internal-error
// stop of module rdinicri); keys are upper-cased; numbers keep their low 16 bits. Items
// outside 0..13 and 30..50 are ignored.
void read_crit_setting(int item, const char* value);

// The prompt text for `code` at `place` with the allowed answers, into `out` (at most
// out_size - 1 characters; the place part at most 12).
void crit_compose_text(char* out, size_t out_size, int code, const CRIT_PLACE_T& place,
                       uint16_t allowed);

// The handler: answers CRIT_RETRY or CRIT_FAIL (an Abort asks the interpreter to stop the
// program, sets the abort flag and answers Fail). `dos_allowed` says whether the failing call
// may be retried or failed (CRIT_ALLOW_RETRY | CRIT_ALLOW_FAIL).
int critical_error_handler(int code, uint16_t dos_allowed, const CRIT_PLACE_T& place);

// Keeps the critical-error code + 1 and the DOS extended error in the error state.
void crit_record_dos_error(int code);

// Clears the abort flag (a nested program run).
void crit_clear_abort();

// For a file operation that failed with `err` (a negative errno) on `name`: when the failure
// is a critical error, the handler is asked. 1 = retry the operation, 0 = let it fail.
// *tries counts this operation's automatic Retry answers (the caller zeroes it first).
int critical_io_retry(int err, int writing, const char* name, int* tries);

}  // namespace qx
