// Channels and the device registry: a channel is a sequential stream opened on a name that may
// carry keyword options and a device prefix; the named device (a registered record with a
// table of operations) does the work. Buffered devices keep one buffer window of the file,
// unbuffered ones go byte by byte. A closed channel is bound to the NUL device.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

struct CHANNEL_T;

// A value outside 0..255 in a line-end or end-of-file field means "none".
constexpr int16_t CHANNEL_NO_CHAR = 999;

enum CHANNEL_MODE { CHANNEL_INPUT = 0, CHANNEL_OUTPUT = 1, CHANNEL_APPEND = 2 };
enum TEXT_MODE { TEXT_BINARY = 0, TEXT_TEXT = 1, TEXT_PC = 2 };

// The operations of a device, in the order of its slots.
struct DEVICE_OPS_T {
  void (*open)(CHANNEL_T* ch, const char* name);                 // 1
  int (*close)(CHANNEL_T* ch);                                   // 2: 0, or 255
  int (*get_char)(CHANNEL_T* ch);                                // 3
  int (*put_char)(CHANNEL_T* ch, int c);                         // 5
  size_t (*read_line)(CHANNEL_T* ch, char* buffer, size_t size); // 6
  void (*write_string)(CHANNEL_T* ch, const char* text);         // 7
  void (*line_end)(CHANNEL_T* ch);                               // 8
  size_t (*read_block)(CHANNEL_T* ch, void* buffer, size_t n);   // 9
  size_t (*write_block)(CHANNEL_T* ch, const void* buffer, size_t n);  // 10
  void (*fill)(CHANNEL_T* ch);                                   // 11
  void (*flush)(CHANNEL_T* ch);                                  // 12
  int64_t (*tell)(CHANNEL_T* ch);                                // 13
  void (*seek)(CHANNEL_T* ch, int64_t position);                 // 14
  void (*set_text_mode)(CHANNEL_T* ch, int mode);                // 15
};

constexpr size_t DEVICE_NAME_SIZE = 12;

struct DEVICE_T {
  char name[DEVICE_NAME_SIZE];  // upper case
  DEVICE_T* next;
  DEVICE_OPS_T ops;
};

struct CHANNEL_T {
  POOLED_FILE_T file;     // the channel's file
  DEVICE_T* device;       // null = NUL
  uint8_t status;         // 0 good, non-zero end of data or error
  uint8_t mode;           // CHANNEL_MODE
  uint8_t timeout;        // TIMEOUT [10]
  uint8_t changed;        // the buffer holds bytes not yet written
  int16_t eol;            // line-end character [10]
  int16_t eol2;           // second line-end character [13]
  int16_t eof_char;       // end-of-file character [26]
  uint16_t width;         // WIDTH: longest line read
  int64_t position;       // file position of the buffer window (NUL: its use counter)
  uint16_t flags;
  int16_t text_mode;      // TEXT_MODE
  uint32_t offset;        // offset in the buffer
  uint32_t valid;         // bytes valid in the buffer
  uint32_t buffer_size;   // BUFFER [1024]
  uint8_t* buffer;
  uint8_t saved_eof;      // end-of-input flag kept while another channel is the input
  int printer;            // printer handle while the file is the printer, else -1
  void* device_data;      // device's own state (the DIR listing)
};

// Global channel state.
extern uint8_t channel_last_status;
extern int16_t channel_points;     // POINTS
extern char* channel_type_face;    // FONT (heap copy) or null
extern uint16_t channel_default_width;  // maximum string length: 2047 in QXRUN, 2048 in tools
// Called with the file's name after a SPOOL or SPOOLDIRECT channel is closed. Default: none.
extern void (*channel_closed_file_hook)(const char* name);

// The registry.
extern DEVICE_T* device_list;
extern DEVICE_T* default_device;  // the first registered (FILE)

// A zeroed device record named `name` (upper-cased, cut to 11 characters), pushed on the
// list; the first becomes the default device. Memory short: internal-error stop.
DEVICE_T* register_device(const char* name);

// The device of that name (case-insensitive), or null.
DEVICE_T* find_device(const char* name);

// Empties the registry (the records are freed).
void clear_devices();

// FILE, CON, SPOOL, LST, DIRECT, SPOOLDIRECT and NUL, in this order; the screen printout
// then writes through channels.
void register_standard_devices();

// The DIR device (QXRUN's start).
void register_dir_device();

// The defaults of buffered and of unbuffered devices.
void init_channel_ops(DEVICE_T* device);
void init_channel_ops_unbuffered(DEVICE_T* device);

// Opens the channel on `name` (keywords, device prefixes, file name) in `mode`. A failure
// leaves the channel on NUL with its status set; the global status follows the channel's.
void open_channel(CHANNEL_T* ch, const char* name, int mode);

// The device's close, then the channel is bound to NUL with its use counter at 0. Result the
// close's result.
int close_channel(CHANNEL_T* ch);

// A zeroed channel bound to NUL (as closed), with the default settings.
void channel_reset(CHANNEL_T* ch);

// The device of the channel (NUL for a channel never opened).
DEVICE_T* channel_device(CHANNEL_T* ch);

// Wrappers that copy the channel's status to the global status.
int channel_get_char(CHANNEL_T* ch, int* out);
int channel_put_char(CHANNEL_T* ch, int c);
// Reads a line into `buffer` (at most size - 1 characters and a terminating zero, never more
// than WIDTH characters). Global status 1 only when the status is set and the line is empty.
// Result the length.
size_t channel_read_line(CHANNEL_T* ch, char* buffer, size_t size);
void channel_write_line(CHANNEL_T* ch, const char* text);
size_t channel_read_block(CHANNEL_T* ch, void* buffer, size_t n);
size_t channel_write_block(CHANNEL_T* ch, const void* buffer, size_t n);
// The bytes without NUL bytes.
void channel_write_text(CHANNEL_T* ch, const char* buffer, size_t n);
// Nothing for an empty text.
void channel_write_string(CHANNEL_T* ch, const char* text);
void channel_new_line(CHANNEL_T* ch);
// -1 = the end.
void channel_seek(CHANNEL_T* ch, int64_t position);
int64_t channel_tell(CHANNEL_T* ch);
void channel_set_text_mode(CHANNEL_T* ch, int mode);
int channel_status(const CHANNEL_T* ch);
int channel_eof_flag(const CHANNEL_T* ch);
void set_channel_eof_flag(CHANNEL_T* ch, int flag);

// The default tell: buffer window position + offset.
int64_t channel_position(CHANNEL_T* ch);

// The seek of devices that cannot move their window: no buffer is error 45; -1 the end of the
// valid bytes; a position inside the window moves the offset; any other error 27.
void channel_seek_in_buffer(CHANNEL_T* ch, int64_t position);

// Reads a line cut at WIDTH after its last blank (or at WIDTH when no blank), seeking back so
// that the rest comes next; trailing blanks cut. Result the length.
size_t read_wrapped_line(CHANNEL_T* ch, char* buffer, size_t size);

}  // namespace qx
