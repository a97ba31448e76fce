// Definition listings (.DEF) of database files, in the older ("23") and the newer ("30")
// layout: the header image, the filelist.cfg entry and the field names they describe; and the
// two side files for programmers, the field-name list (.TAG) and the compiler include (.FD).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

constexpr size_t DEF_HEADER_SIZE = 2776;  // the header image a listing fills
constexpr size_t DEF_ENTRY_SIZE = 128;    // one filelist.cfg entry
constexpr int DEF_MAX_FIELDS = 255;

// Filled from a listing: `header` and `entry` zeroed first, then set field by field.
struct FILE_DEFINITION_T {
  uint8_t header[DEF_HEADER_SIZE] = {};
  uint8_t entry[DEF_ENTRY_SIZE] = {};
  std::vector<std::string> names;  // field names, field 1 first
};

// Parses the lines of a listing into *def. Returns the listing's file number (1..255), or 0
// with error 60 (not a listing, its heading lines missing, a number or a name out of bounds)
// or 61 (a field beyond the record length, more fields than 255, a key too long) pending.
int parse_definition_lines(const std::vector<std::string>& lines, FILE_DEFINITION_T* def);

// The .TAG file's lines: the field names in field order.
std::vector<std::string> tag_file_lines(const FILE_DEFINITION_T& def);

// The .FD file's lines for file number `n`: "#REPLACE FILE<n> <logical>", the RECNUM line, and
// one "#REPLACE <logical>.<field> |F<kind><n>,<i>" line per field.
std::vector<std::string> fd_file_lines(const FILE_DEFINITION_T& def, int n);

// Reads the listing `name` line by line through an input channel and parses it as
// parse_definition_lines does. Returns the listing's file number, or 0 with error 60 (the
// listing cannot be opened, is not a listing or a number or name is out of bounds) or 61.
// REQUIRES: the channel devices are registered.
int parse_definition(FILE_DEFINITION_T* def, const char* name);

// Makes sure filelist.cfg (found along the search list) has an entry n: entries 1..n are read
// in turn and, from the first that cannot be read on, each is written as 128 zero bytes.
// Returns 1; 0 with error 75 when filelist.cfg cannot be opened or written.
// REQUIRES: 1 <= n <= 255.
int extend_filelist(int n);

// Writes `entry` (128 bytes) as entry n of filelist.cfg. Returns 1; 0 with error 75.
int write_filelist_entry_bytes(int n, const uint8_t* entry);

// Writes the field-name list (root name + ".TAG") and the include file (logical name + ".FD")
// of file n through output channels, lines ending in CR LF. Returns 1; 0 with error 62 when
// either cannot be created or written.
int write_tag_and_fd(const FILE_DEFINITION_T& def, int n);

}  // namespace qx
