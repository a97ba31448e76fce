// Opening and closing channels: the channel name's keywords and device prefixes, then the
// rest of the name handed to the device's open.
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "platform/envtab.h"

namespace qx {

// Turns a channel name into an open channel and takes it back to NUL on closing. open_channel
// first resets the record, then reads the name from left to right: keywords change the channel's
// settings, device prefixes choose the device, and what is left goes to that device's open. The
// font and point size are global, so they are cleared at each open and describe the latest one.
// The standard devices must be registered before their prefixes can be recognised.
DEVICE_T* nul_device();
void register_file_device();
void register_spool_device();
void register_direct_device();
void register_spooldirect_device();
void register_con_device();
void register_lst_device();
void register_nul_device();
void install_print_screen_channel();

void register_standard_devices() {
  // Must stay first: the first registered device becomes the default, which set_defaults gives to
  // names without a prefix.
  register_file_device();
  register_con_device();
  register_spool_device();
  register_lst_device();
  register_direct_device();
  register_spooldirect_device();
  register_nul_device();
  install_print_screen_channel();
}

namespace {

constexpr size_t CHANNEL_NAME_MAX = POOL_NAME_SIZE - 1;

// Bounds of the numbers a channel name may set.
constexpr long WIDTH_MAX = 32767;
constexpr long BUFFER_MIN = 16;
constexpr long BUFFER_MAX = 65535;

long clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

void set_defaults(CHANNEL_T* ch, int mode) {
  // Drops the old buffer and device data pointers without freeing them, so an open channel must be
  // closed before it is opened again or reset. The record may also be uninitialised memory.
  std::memset(ch, 0, sizeof *ch);
  ch->file.handle = -1;
  // Zero would count as a printer handle, since the file devices test for 0 or more.
  ch->printer = -1;
  ch->mode = uint8_t(mode);
  ch->timeout = 10;
  ch->eol = 10;
  ch->eol2 = 13;
  ch->eof_char = 26;
  ch->width = channel_default_width;
  ch->text_mode = TEXT_TEXT;
  ch->buffer_size = 1024;
  ch->device = default_device ? default_device : nul_device();
}

// A number after a keyword: its digits, blanks and signs, then an optional ":".
long keyword_number(const char*& p) {
  std::string digits;
  while (*p && ((*p >= '0' && *p <= '9') || *p == ' ' || *p == '+' || *p == '-')) {
    // Blanks are dropped, so "8 0" reads as 80. The colon matters when the name itself starts with
    // a digit: "WIDTH:80 2X.TXT" would read 802.
    if (*p != ' ') digits += *p;
    ++p;
  }
  if (*p == ':') ++p;
  const char* q = digits.c_str();
  while (*q && !((*q >= '0' && *q <= '9') || *q == '-')) ++q;
  // With no digits this gives 0, which the caller then clamps: an empty WIDTH becomes 1 and an
  // empty BUFFER 16.
  return std::strtol(q, nullptr, 10);
}

void set_type_face(const char*& p) {
  std::string face;
  while (*p && *p != ':' && *p != ' ') face += *p++;
  if (*p == ':') ++p;
  mem_free(&channel_type_face);
  if (!mem_strdup(&channel_type_face, face.c_str()))
    internal_error("seqopen : 268 ( seq_TypeFace != 0L )");
}

// Applies a keyword; false when the word is none.
bool apply_keyword(CHANNEL_T* ch, const std::string& word, const char*& p) {
  // The order must match the case numbers below, and the loop bound the number of names.
  static const char* const numbered[] = {"EOL", "CR", "TIMEOUT", "WIDTH", "BUFFER", "EOF",
                                         "POINTS"};
  for (int k = 0; k < 7; ++k) {
    if (word != numbered[k]) continue;
    long v = keyword_number(p);
    switch (k) {
      // Values outside 0 to 255 survive the clamp and mean no character: -1 stays -1, and 5000
      // becomes 999.
      case 0: ch->eol = int16_t(clamp(v, -1, CHANNEL_NO_CHAR)); break;
      case 1: ch->eol2 = int16_t(clamp(v, -1, CHANNEL_NO_CHAR)); break;
      case 2: ch->timeout = uint8_t(clamp(v, 0, 255)); break;
      case 3: ch->width = uint16_t(clamp(v, 1, WIDTH_MAX)); break;
      case 4: ch->buffer_size = uint32_t(clamp(v, BUFFER_MIN, BUFFER_MAX)); break;
      case 5: ch->eof_char = int16_t(clamp(v, -1, CHANNEL_NO_CHAR)); break;
      case 6: channel_points = int16_t(clamp(v, -32768, 32767)); break;
    }
    return true;
  }
  if (word == "PC-TEXT") {
    ch->text_mode = TEXT_PC;
    return true;
  }
  if (word == "BINARY") {
    ch->text_mode = TEXT_BINARY;
    // Keywords apply in the order written: "BINARY:EOF:26:" ends with character 26 set,
    // "EOF:26:BINARY:" with none.
    ch->eof_char = CHANNEL_NO_CHAR;
    ch->eol2 = CHANNEL_NO_CHAR;
    return true;
  }
  if (word == "FONT") {
    set_type_face(p);
    return true;
  }
  return false;
}

}  // namespace

void channel_reset(CHANNEL_T* ch) {
  set_defaults(ch, CHANNEL_OUTPUT);
  // With position 0 from the reset, the first read or write reports that the channel is not open.
  ch->device = nul_device();
}

void open_channel(CHANNEL_T* ch, const char* name, int mode) {
  if (mode < 0 || mode > 2) mode = CHANNEL_OUTPUT;
  channel_last_status = 0;
  set_defaults(ch, mode);
  mem_free(&channel_type_face);
  channel_points = 0;

  std::string n(name ? name : "");
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (n.size() > CHANNEL_NAME_MAX) {
    ch->status = 1;
    ch->device = nul_device();
    set_error(mode == CHANNEL_INPUT ? 33 : 32);
    channel_last_status = ch->status;
    return;
  }
  if (n == "RDR:" || n == "PUN:" || n == "rdr:" || n == "pun:") {
    const char* aux = plat::get_env("QXAUX");
    // The replacement goes through the same parsing, so "%AUX" opens AUX on the DIRECT device.
    n = aux ? aux : "%AUX";
  }

  const char* p = n.c_str();
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '=' || *p == '%') {
      const char* device = *p == '=' ? "SPOOL" : "DIRECT";
      ++p;
      // Two marks in a row, in any mix, select SPOOLDIRECT: "=X" is SPOOL, "%X" is DIRECT and
      // "=%X" is SPOOLDIRECT.
      if (*p == '%' || *p == '=') {
        device = "SPOOLDIRECT";
        ++p;
      }
      if (*p == ':') ++p;
      if (DEVICE_T* d = find_device(device)) ch->device = d;
      continue;
    }
    // A word of up to 12 characters up to ":" or the end; characters below "!" left out.
    const char* q = p;
    std::string word;
    bool too_long = false;
    while (*q && *q != ':') {
      if (static_cast<unsigned char>(*q) >= '!') {
        if (word.size() >= 12) too_long = true;
        word += char((*q >= 'a' && *q <= 'z') ? *q - 32 : *q);
      }
      ++q;
    }
    if (word.empty() || too_long) break;
    const char* after = *q == ':' ? q + 1 : q;
    bool goes_on = *after != '\0';
    // A keyword needs a colon with something after it; "BINARY" alone falls through and is taken
    // as a file name.
    if (goes_on && apply_keyword(ch, word, after)) {
      p = after;
      continue;
    }
    // A device name needs no colon, so "CON" alone selects CON with an empty name. If several are
    // given, the last one wins.
    if (DEVICE_T* d = find_device(word.c_str())) {
      ch->device = d;
      p = *q == ':' ? q + 1 : q;
      continue;
    }
    // p has not moved past the word, so "C:A.TXT" reaches the device whole, drive included.
    break;  // neither keyword nor device: it belongs to the file name
  }
  while (*p == ' ') ++p;
  DEVICE_T* d = ch->device;
  d->ops.open(ch, p);
  channel_last_status = ch->status;
  // Done after the open because the device must have its file before it can find the end.
  if (mode == CHANNEL_APPEND && !ch->status) channel_seek(ch, -1);
}

int close_channel(CHANNEL_T* ch) {
  // The device's close must run before the rebinding, while the channel still leads to its own
  // operations.
  int r = channel_device(ch)->ops.close(ch);
  ch->device = nul_device();
  ch->position = 0;
  ch->status = 0;
  return r;
}

}  // namespace qx
