// The definition-listing reader: header lines, field lines and index lines of both layouts,
// with every number and name checked against the field it goes into.
#include "lib/isam/fdef.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/seqdev.h"
#include "platform/files.h"

namespace qx {

namespace {

// The longest names a listing may give: the entry's fields less their zero byte, and the
// logical name's 15 characters.
constexpr size_t E_ROOT_MAX = FL_ROOT_SIZE - 1;
constexpr size_t E_DISPLAY_MAX = FL_DISPLAY_SIZE - 1;
constexpr size_t E_LOGICAL_MAX = 15;

// A letter's place in the string is its FT_ value, T being 5 and B 6. The x holds place 4, which
// has no type.
const char* const TYPE_LETTERS = "ANDOxTB";

// Colon, equals sign, hash and full stop are not separators, so 8.2 stays one token and the header
// readers look for their marks themselves.
bool separator(char c) {
  return c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == ' ' || c == '\t';
}

// Neighbouring separators count as one and no empty tokens are made. A column left blank therefore
// moves the later ones to the left, and the line readers must allow for that.
std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !separator(line[j])) ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string upper(std::string s) {
  // The cast keeps bytes above 7Fh from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// Only the line is raised to upper case, so what must already be given in capitals.
bool contains(const std::string& line, const char* what) {
  return upper(line).find(what) != std::string::npos;
}

// A decimal number token: digits only, bounded; -1 for anything else.
long number(const std::string& token) {
  // Nine digits give at most 999999999, which fits a 32-bit long. Signs are refused, so -1 cannot
  // come from a valid token and callers can test for a negative result.
  if (token.empty() || token.size() > 9) return -1;
  long n = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool starts_with_digit(const std::string& t) { return !t.empty() && t[0] >= '0' && t[0] <= '9'; }

// The first token after the first `mark` on the line, or "".
std::string token_after(const std::string& line, char mark) {
  size_t at = line.find(mark);
  if (at == std::string::npos) return {};
  std::vector<std::string> t = tokens(line.substr(at + 1));
  return t.empty() ? std::string() : t[0];
}

// The text after the first ":", leading ":" and blanks skipped, trailing blanks cut.
std::string text_after_colon(const std::string& line) {
  size_t at = line.find(':');
  if (at == std::string::npos) return {};
  // Blanks inside the text are kept, unlike in token_after, which stops at the first separator.
  size_t i = at;
  while (i < line.size() && (line[i] == ':' || line[i] == ' ')) ++i;
  std::string s = line.substr(i);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string from_position_30(const std::string& line) {
  // Position 30 counts from 1, hence index 29. A shorter line gives an empty string.
  std::string s = line.size() > 29 ? line.substr(29) : std::string();
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

long file_number_after_hash(const std::string& line) {
  size_t at = line.find('#');
  if (at == std::string::npos) return -1;
  std::vector<std::string> t = tokens(line.substr(at + 1));
  return t.empty() ? -1 : number(t[0]);
}

// Writes no closing zero byte: the entry must be zero beforehand, and max has to leave room for
// that byte.
bool put_name(uint8_t* entry, size_t at, size_t max, const std::string& name) {
  if (name.size() > max) return false;
  std::memcpy(entry + at, name.data(), name.size());
  return true;
}

// Lets a reader set the error and return its failure value 0 in one statement.
int fail(int error) {
  set_error(error);
  return 0;
}

// Holds a reference, so the lines must outlive the reader. Taking past the end gives empty
// strings; in the header these become numbers of -1 that the range checks refuse, and in the
// section loops they end the section.
struct READER_T {
  const std::vector<std::string>& lines;
  size_t next = 0;
  bool more() const { return next < lines.size(); }
  std::string take() { return more() ? lines[next++] : std::string(); }
};

// Skips lines until one whose first token is a non-zero number (or, with `word`, is that
// word). False at the end of the text.
bool skip_to_section(READER_T& r, const char* word) {
  // The matching line is left untaken for the caller to read. The word must be in capitals,
  // because the token is raised before the comparison.
  while (r.more()) {
    std::vector<std::string> t = tokens(r.lines[r.next]);
    if (!t.empty()) {
      if (word ? upper(t[0]) == word : number(t[0]) > 0) return true;
    }
    ++r.next;
  }
  return false;
}

// What carries over from one field line to the next: the fields stored so far, the first free byte
// of the record counting from 1, and the integer digits of the last newer-layout N field, which a
// later line may leave out.
struct FIELD_STATE_T {
  FILE_DEFINITION_T* def;
  int count = 0;
  unsigned next_position = 1;
  unsigned record_length = 0;
  int previous_integer_digits = 0;
};

// Stores field `count + 1`. Returns 0 with the error pending when it does not fit.
int store_field(FIELD_STATE_T& s, const std::string& name, int type, unsigned length_bytes,
                unsigned low_nibble, unsigned length_byte, unsigned offset, long main_index,
                long related_file, long related_field) {
  if (s.count >= DEF_MAX_FIELDS) return fail(61);
  // This also catches the -1 that number gives for a bad token, so the line readers pass these
  // values on untested. The main index is limited to 15 because it shares a byte with the low
  // nibble.
  if (main_index < 0 || main_index > 15 || related_file < 0 || related_file > 255 ||
      related_field < 0 || related_field > 255)
    return fail(60);
  unsigned position;
  // An O field lies over others: it takes the listed offset and does not move the next position.
  // Other types ignore the listed offset and are packed in order. Fields of 10 and 4 bytes start
  // at 1 and 11; an O field at offset 1 may then cover both, and the next field still starts at
  // 15.
  if (type == FT_O) {
    if (offset < 1) return fail(61);
    position = offset;
  } else {
    position = s.next_position;
    s.next_position += length_bytes;
  }
  // Tests the field's last byte: in a record of 20 bytes, a field of 4 at position 17 ends at 20
  // and just fits. A length of 0 is refused before the subtraction.
  if (length_bytes == 0 || position + length_bytes - 1 > s.record_length) return fail(61);
  uint8_t* f = s.def->header + H_FIELD_DEFS + 8 * size_t(s.count);
  put_le16(f, uint16_t(position));
  // The main index goes in the high nibble, decimals or the upper length bits in the low one. A T
  // field of 4096 bytes has 256 units, so with main index 3 this byte is 31h and the next is 0.
  f[2] = uint8_t((main_index << 4) | (low_nibble & 0x0F));
  f[3] = uint8_t(length_byte);
  f[4] = uint8_t(type);
  f[5] = uint8_t(related_file);
  f[6] = uint8_t(related_field);
  // Name i belongs to field i + 1; field_by_name and fd_file_lines rely on the two staying in
  // step.
  s.def->names.push_back(name);
  ++s.count;
  return 1;
}

// Sizes of a field of `type` from its length: bytes it takes, the low nibble of byte 2 and
// byte 3. False when the length does not fit the definition.
bool field_size(int type, long bytes, unsigned* take, unsigned* nibble, unsigned* byte3) {
  if (type == FT_T || type == FT_B) {
    // T and B lengths are kept in units of 16 bytes, and a remainder is dropped: 100 bytes become
    // 6 units, 96 bytes. The 12-bit unit number allows up to 65520 bytes. A bad number of -1 gives
    // 0 units and is refused.
    long units = bytes / 16;
    if (units < 1 || units > 0xFFF) return false;
    *take = unsigned(units) * 16;
    *byte3 = unsigned(units & 0xFF);
    *nibble = unsigned(units >> 8);
    return true;
  }
  if (bytes < 1 || bytes > 255) return false;
  *take = unsigned(bytes);
  *byte3 = unsigned(bytes);
  *nibble = 0;
  return true;
}

int type_of(const std::string& letter) {
  // Anything but a single known letter counts as type A. The letter is raised to a capital first,
  // so the lower-case x in the string cannot be matched.
  if (letter.size() != 1) return FT_A;
  const char* at = std::strchr(TYPE_LETTERS, std::toupper(uint8_t(letter[0])));
  return at && *at != 'x' ? int(at - TYPE_LETTERS) : FT_A;
}

// Newer field line: number, name, type, length, offset, [main index], [name file field].
int newer_field(FIELD_STATE_T& s, const std::vector<std::string>& t) {
  if (t.size() < 5) return fail(60);
  int type = type_of(t[2]);
  unsigned take = 0, nibble = 0, byte3 = 0;
  if (type == FT_N) {
    // "integer.decimals" in digits: two digits a byte.
    const std::string& len = t[3];
    // A length of 8.2 means 10 digits, so 5 bytes with a low nibble of 1. If a later line gives
    // .4, the 8 is taken over: 12 digits, 6 bytes, nibble 2.
    size_t dot = len.find('.');
    std::string int_part = dot == std::string::npos ? len : len.substr(0, dot);
    std::string dec_part = dot == std::string::npos ? "" : len.substr(dot + 1);
    long integer = int_part.empty() ? s.previous_integer_digits : number(int_part);
    long decimals = dec_part.empty() ? 0 : number(dec_part);
    if (integer < 0 || decimals < 0 || integer > 24 || decimals > 12) return fail(60);
    s.previous_integer_digits = int(integer);
    long bytes = (integer + decimals) / 2;
    // The separate digit limits would allow 18 bytes together, so the sum is checked again.
    if (bytes < 1 || bytes > 12) return fail(60);
    take = unsigned(bytes);
    byte3 = unsigned(bytes);
    nibble = unsigned(decimals / 2);
  } else if (!field_size(type, number(t[3]), &take, &nibble, &byte3)) {
    return fail(60);
  }
  long offset = number(t[4]);
  if (offset < 0) return fail(60);
  size_t i = 5;
  long main_index = 0;
  // The main index may be missing. Only a token that starts with a digit is taken for it;
  // otherwise the token is the related name and the main index stays 0.
  if (i < t.size() && starts_with_digit(t[i])) main_index = number(t[i++]);
  long related_file = 0, related_field = 0;
  // The relation is read only when name, file and field are all there. The name itself is not
  // stored, since the two numbers identify the field.
  if (t.size() >= i + 3) {
    related_file = number(t[i + 1]);
    related_field = number(t[i + 2]);
  }
  return store_field(s, t[1], type, take, nibble, byte3, unsigned(offset), main_index,
                     related_file, related_field);
}

// Older field line: number, offset, length, type, [decimals for N], main index, related
// file, related field, name.
int older_field(FIELD_STATE_T& s, const std::vector<std::string>& t) {
  if (t.size() < 4) return fail(60);
  long offset = number(t[1]);
  long length = number(t[2]);
  int type = type_of(t[3]);
  size_t i = 4;
  unsigned take = 0, nibble = 0, byte3 = 0;
  if (!field_size(type, length, &take, &nibble, &byte3)) return fail(60);
  // The length is already in bytes here, and the decimals column exists for N alone. It must be
  // consumed for that type only, or the columns after it would be read one place off.
  if (type == FT_N) {
    long decimals = i < t.size() ? number(t[i++]) : 0;
    if (decimals < 0 || decimals > 12) return fail(60);
    nibble = unsigned(decimals / 2);
  }
  // Columns missing from the end of the line count as 0, and a missing name as an empty one.
  long main_index = i < t.size() ? number(t[i++]) : 0;
  long related_file = i < t.size() ? number(t[i++]) : 0;
  long related_field = i < t.size() ? number(t[i++]) : 0;
  std::string name = i < t.size() ? t[i] : std::string();
  if (offset < 0) return fail(60);
  return store_field(s, name, type, take, nibble, byte3, unsigned(offset), main_index,
                     related_file, related_field);
}

long field_by_name(const FILE_DEFINITION_T& def, const std::string& name) {
  // RECNUM is tested first, so it stands for field 0 even if a field has that name. Among equal
  // names the first wins, and an unknown name gives -1, which store_index refuses.
  if (strcasecmp(name.c_str(), "RECNUM") == 0) return 0;
  for (size_t i = 0; i < def.names.size(); ++i)
    if (strcasecmp(def.names[i].c_str(), name.c_str()) == 0) return long(i + 1);
  return -1;
}

// The field must be 0 or one already stored. The record number takes 3 bytes in a key, although
// field_length gives 4 for field 0.
unsigned field_key_length(const FILE_DEFINITION_T& def, long field) {
  if (field == 0) return 3;
  const uint8_t* f = def.header + H_FIELD_DEFS + 8 * size_t(field - 1);
  if (f[4] == FT_T || f[4] == FT_B) return unsigned(f[3] | ((f[2] & 0x0F) << 8)) * 16;
  return f[3];
}

// Field 0 is the record number. In flags, 0x01 means descending and 0x02 means that case is
// ignored, as in SEG_DESCENDING and SEG_NO_CASE.
struct SEGMENT_T {
  long field;
  uint8_t flags;
};

int store_index(FILE_DEFINITION_T* def, long number_k, const std::vector<SEGMENT_T>& segments,
                bool batch) {
  if (number_k < 1 || number_k > 16) return fail(60);
  if (segments.empty() || segments.size() > 16) return fail(60);
  unsigned key_length = 0;
  for (const SEGMENT_T& s : segments) {
    // This has to come before field_key_length, which uses the number to find the field's
    // definition.
    if (s.field < 0 || s.field > long(def->names.size())) return fail(60);
    key_length += field_key_length(*def, s.field);
  }
  if (key_length > 255) return fail(61);
  uint8_t* d = def->header + H_INDEX_DEFS + INDEX_DEF_SIZE * size_t(number_k - 1);
  // If an index number is listed twice, the later definition replaces the earlier one whole, with
  // no old segments left behind.
  std::memset(d, 0, INDEX_DEF_SIZE);
  // Byte 0 holds the segment count with the batch bit on top, bytes 1 to 16 the field numbers and
  // bytes 17 to 32 the flags.
  d[0] = uint8_t(segments.size() | (batch ? 0x80 : 0));
  for (size_t i = 0; i < segments.size(); ++i) {
    d[1 + i] = uint8_t(segments[i].field);
    d[17 + i] = segments[i].flags;
  }
  return 1;
}

int newer_indexes(READER_T& r, FILE_DEFINITION_T* def) {
  // A listing without an index section is valid and defines no index.
  if (!skip_to_section(r, nullptr)) return 1;
  while (r.more()) {
    std::vector<std::string> t = tokens(r.take());
    if (t.empty()) break;
    if (t.size() < 7) return fail(60);
    long k = number(t[0]);
    long count = number(t[6]);
    bool batch = t.size() > 7 && upper(t[7]) == "BATCH";
    if (count < 1 || count > 16) return fail(60);
    std::vector<SEGMENT_T> segments;
    // An index's first line has its number ahead of the field name and a continuation line does
    // not, so the caller says where the name stands. The two tokens after it are the descending
    // and no-case answers.
    auto segment = [&](const std::vector<std::string>& s, size_t at) {
      long field = field_by_name(*def, s[at]);
      uint8_t flags = 0;
      if (at + 1 < s.size() && upper(s[at + 1]) == "YES") flags |= 0x01;
      if (at + 2 < s.size() && upper(s[at + 2]) == "YES") flags |= 0x02;
      segments.push_back({field, flags});
    };
    segment(t, 1);
    // The first line supplied one segment, so count - 1 lines follow. A blank line or the end of
    // the text among them is an error, not the end of the section.
    for (long i = 1; i < count; ++i) {
      std::vector<std::string> s = tokens(r.take());
      if (s.empty()) return fail(60);
      segment(s, 0);
    }
    if (!store_index(def, k, segments, batch)) return 0;
    r.take();  // the separator after the index's last segment
  }
  return 1;
}

int older_indexes(READER_T& r, FILE_DEFINITION_T* def) {
  while (skip_to_section(r, "INDEX")) {
    std::vector<std::string> t = tokens(r.take());
    if (t.size() < 2) return fail(60);
    long k = number(t[1]);
    std::vector<SEGMENT_T> segments;
    bool batch = false;
    // Fields start at the fifth token and are given by number, not by name as in the newer layout.
    // The third and fourth tokens are not used.
    for (size_t i = 4; i < t.size(); ++i) {
      if (upper(t[i]) == "BATCH") {
        batch = true;
        // The word also adds a record-number segment, so fields 3 and 5 followed by BATCH give the
        // segments 3, 5 and 0. It counts towards the limit of six below.
        segments.push_back({0, 0});
      } else {
        long field = number(t[i]);
        if (field < 0) return fail(60);
        segments.push_back({field, 0});
      }
    }
    if (segments.size() > 6) return fail(60);
    if (!store_index(def, k, segments, batch)) return 0;
  }
  return 1;
}

}  // namespace

// Returns the file number, which is at least 1, or 0 with an error pending; def may then be partly
// filled. The order is fixed: header values first, then the fields, which are checked against the
// record length, then the indexes, which refer to those fields.
int parse_definition_lines(const std::vector<std::string>& raw, FILE_DEFINITION_T* def) {
  *def = FILE_DEFINITION_T{};
  std::vector<std::string> lines;
  for (std::string l : raw) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    lines.push_back(l);
  }
  if (lines.size() < 3) return fail(60);
  READER_T r{lines};
  bool older = contains(lines[0], "FILE DEFINITION LISTING");
  long file_number;
  std::string root, display, logical;
  long record_length, max_records;
  if (older) {
    // The header is read by line position: a bare take passes over a line that carries no value.
    // Adding or removing one shifts the values read after it.
    file_number = file_number_after_hash(r.take());
    r.take();
    root = from_position_30(r.take());
    display = from_position_30(r.take());
    logical = from_position_30(r.take());
    r.take();
    record_length = number(token_after(r.take(), '='));
    max_records = number(token_after(r.take(), '='));
    def->header[H_REUSE] = contains(r.take(), "RE-USED") ? 1 : 0;
    def->header[H_REREAD] = contains(r.take(), "ACTIVE") ? 1 : 0;
  } else {
    r.take();
    r.take();
    std::string third = r.take();
    if (!contains(third, "FILE DEFINITION FOR FILE")) return fail(60);
    file_number = file_number_after_hash(third);
    r.take();
    root = text_after_colon(r.take());
    display = text_after_colon(r.take());
    logical = text_after_colon(r.take());
    r.take();
    record_length = number(token_after(r.take(), ':'));
    max_records = number(token_after(r.take(), ':'));
    std::string compression = upper(token_after(r.take(), ':'));
    static const char* const names[] = {"NONE", "FAST", "STANDARD", "CUSTOM"};
    for (int i = 0; i < 4; ++i)
      if (compression == names[i]) def->header[H_COMPRESSION] = uint8_t(i);
    def->header[H_REUSE] = contains(r.take(), "YES") ? 1 : 0;
    def->header[H_REREAD] = contains(r.take(), "YES") ? 1 : 0;
    // The check-word line may be missing. A next line that starts with a dash is taken as the rule
    // before the fields and left in place.
    if (r.more() && !(r.lines[r.next].size() && r.lines[r.next][0] == '-')) {
      def->header[H_CHECKSUMS] = contains(r.take(), "YES") ? 'i' : 0;
    }
  }
  if (file_number < 1 || file_number > 255) return fail(60);
  // Records above 512 bytes span whole 128-byte units; a compressed record must fit the
  // 15-bit length word of its stored form.
  if (record_length < 1 || record_length > 65535 ||
      (record_length > 512 && record_length % 128 != 0) ||
      (def->header[H_COMPRESSION] != 0 && record_length > 32000))
    return fail(60);
  // The largest maximum, FFFFFEh, fits in the 3 bytes a record number takes in a key.
  if (max_records < 0 || max_records > 0xFFFFFE) return fail(60);
  if (!put_name(def->entry, FL_ROOT, E_ROOT_MAX, root) ||
      !put_name(def->entry, FL_DISPLAY, E_DISPLAY_MAX, display) ||
      !put_name(def->entry, FL_LOGICAL, E_LOGICAL_MAX, logical))
    return fail(60);
  put_le16(def->header + H_RECORD_LENGTH, uint16_t(record_length));
  put_le32(def->header + H_MAX_RECORDS, uint32_t(max_records));

  FIELD_STATE_T s{def};
  s.record_length = unsigned(record_length);
  if (skip_to_section(r, nullptr)) {
    while (r.more()) {
      std::vector<std::string> t = tokens(r.take());
      if (t.empty()) break;
      // Fields must be numbered 1, 2, 3 without gaps, since the number is not stored and follows
      // from the field's place.
      if (number(t[0]) != s.count + 1) return fail(60);
      if (!(older ? older_field(s, t) : newer_field(s, t))) return 0;
    }
  }
  // Stays 0 when no numbered line was found; a definition without fields is accepted here.
  def->header[H_NF] = uint8_t(s.count);
  if (!(older ? older_indexes(r, def) : newer_indexes(r, def))) return 0;
  return int(file_number);
}

std::vector<std::string> tag_file_lines(const FILE_DEFINITION_T& def) { return def.names; }

std::vector<std::string> fd_file_lines(const FILE_DEFINITION_T& def, int n) {
  std::string logical(reinterpret_cast<const char*>(def.entry + FL_LOGICAL),
                      strnlen(reinterpret_cast<const char*>(def.entry + FL_LOGICAL),
                              E_LOGICAL_MAX));
  std::string number_text = std::to_string(n);
  std::vector<std::string> out;
  out.push_back("#REPLACE FILE" + number_text + " " + logical);
  out.push_back("#REPLACE " + logical + ".RECNUM |FN" + number_text + ",0");
  for (size_t i = 0; i < def.names.size(); ++i) {
    uint8_t type = def.header[H_FIELD_DEFS + 8 * i + 4];
    // Types other than N and D are written as |FS. For file 12 with logical name CUST, an A field
    // NAME in second place gives #REPLACE CUST.NAME |FS12,2.
    const char* kind = type == FT_N ? "|FN" : type == FT_D ? "|FD" : "|FS";
    out.push_back("#REPLACE " + logical + "." + def.names[i] + " " + kind + number_text + "," +
                  std::to_string(i + 1));
  }
  return out;
}

namespace {

constexpr size_t LISTING_LINE_SIZE = 2049;

// filelist.cfg opened on its own record for writing entries; the file table reads the same
// file through its record and sees every entry written here.
bool open_filelist_for_writing(DBFILE_T* list) {
  // A file that opens read-only counts as a failure. The list is closed here in that case; after
  // success the caller must close it.
  if (dbfile_open(list, "filelist.cfg") != 0 || list->read_only) {
    dbfile_close(list);
    set_error(75);
    return false;
  }
  return true;
}

std::string c_string(const uint8_t* bytes, size_t max) {
  return std::string(reinterpret_cast<const char*>(bytes),
                     strnlen(reinterpret_cast<const char*>(bytes), max));
}

// Writes `lines` into a new file `name` through an output channel.
bool write_lines(const std::string& name, const std::vector<std::string>& lines) {
  CHANNEL_T ch;
  bool was_pending = error_pending();
  open_channel(&ch, name.c_str(), CHANNEL_OUTPUT);
  bool ok = !ch.status;
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    channel_write_line(&ch, lines[i].c_str());
    ok = !ch.status;
  }
  // The channel is closed even after a failed open or write, and a failing close also makes the
  // result false.
  if (close_channel(&ch) != 0) ok = false;
  // An error raised in here is cleared so that the caller can set its own, 62. One that was
  // pending before the call is left alone.
  if (!was_pending && error_pending()) {
    clear_error();
    ok = false;
  }
  return ok;
}

}  // namespace

int parse_definition(FILE_DEFINITION_T* def, const char* name) {
  *def = FILE_DEFINITION_T{};
  bool was_pending = error_pending();
  CHANNEL_T ch;
  open_channel(&ch, name, CHANNEL_INPUT);
  if (ch.status) {
    close_channel(&ch);
    if (!was_pending) clear_error();
    return fail(60);
  }
  std::vector<std::string> lines;
  std::vector<char> line(LISTING_LINE_SIZE);
  for (;;) {
    size_t n = channel_read_line(&ch, line.data(), line.size());
    // The status alone does not end the loop: a last line without a line end may come together
    // with it, and its bytes are kept.
    if (ch.status && n == 0) break;
    lines.emplace_back(line.data(), n);
  }
  close_channel(&ch);
  // Clears what opening, reading or closing raised, so that a failure afterwards shows the
  // parser's error. An error pending from before is kept.
  if (!was_pending) clear_error();
  return parse_definition_lines(lines, def);
}

// Makes sure that entries 1 to n exist without changing those that can be read. With entries up to
// 3 and n = 5, the first three are read and 4 and 5 are written as zeros. Entry k starts at k
// times the entry size, so the space before entry 1 is not touched.
int extend_filelist(int n) {
  if (n < 1 || n > 255) return fail(75);
  DBFILE_T list;
  if (!open_filelist_for_writing(&list)) return 0;
  uint8_t entry[DEF_ENTRY_SIZE];
  bool at_end = false;
  bool ok = true;
  for (int k = 1; k <= n && ok; ++k) {
    if (!at_end) {
      // Starts as a failure, so a read that leaves it unset counts as the end of the file.
      int status = 255;
      dbfile_read_at(&list, entry, sizeof entry, uint32_t(k) * DEF_ENTRY_SIZE, &status);
      at_end = status != 0;
    }
    if (at_end) {
      std::memset(entry, 0, sizeof entry);
      ok = dbfile_write_at(&list, entry, sizeof entry, uint32_t(k) * DEF_ENTRY_SIZE) == 0;
    }
  }
  dbfile_close(&list);
  return ok ? 1 : fail(75);
}

// The entry must hold DEF_ENTRY_SIZE bytes, which are written as they stand and replace the whole
// slot of number n.
int write_filelist_entry_bytes(int n, const uint8_t* entry) {
  if (n < 1 || n > 255) return fail(75);
  DBFILE_T list;
  if (!open_filelist_for_writing(&list)) return 0;
  bool ok = dbfile_write_at(&list, entry, DEF_ENTRY_SIZE, uint32_t(n) * DEF_ENTRY_SIZE) == 0;
  dbfile_close(&list);
  return ok ? 1 : fail(75);
}

// The .TAG file is named after the root and the .FD file after the logical name. If the second
// cannot be written, the first stays on disk and the result is still 0 with error 62.
int write_tag_and_fd(const FILE_DEFINITION_T& def, int n) {
  std::string root = c_string(def.entry + FL_ROOT, E_ROOT_MAX);
  std::string logical = c_string(def.entry + FL_LOGICAL, E_LOGICAL_MAX);
  if (!write_lines(root + ".TAG", tag_file_lines(def))) return fail(62);
  if (!write_lines(logical + ".FD", fd_file_lines(def, n))) return fail(62);
  return 1;
}

}  // namespace qx
