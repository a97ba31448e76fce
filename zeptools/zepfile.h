// Files of the word-processor tools in 128-byte random records, as DOS file control blocks
// gave them, over the platform file table; and the DOS names that the tools store or build
// (8 + 3 characters) taken from Linux paths.
#pragma once
#include <cstdint>
#include <string>

namespace qx::zep {

constexpr int kRecord = 128;

// An open file.
struct RECFILE_T {
  int handle = -1;
  int64_t size = 0;  // bytes
  bool read_only = false;
};

// Opens `name` for reading and writing (a file that refuses writing is opened for reading and
// read_only is set). True on success; false, with the file closed, when it cannot be opened.
bool rec_open(const std::string& name, RECFILE_T* f);

// Creates `name` exclusively after removing a file of that name: with the permission bits of
// the file `like` (and its group where that may be given) when one is named, else 0666 less
// the umask. True on success.
bool rec_create(const std::string& name, RECFILE_T* f, const std::string& like = "");

// The file's size in records (a partial last record counts).
uint32_t rec_count(const RECFILE_T& f);

// Reads record `n` into `buf` (128 bytes). Returns 0 for a whole record, 3 for a partial last
// record (the rest of `buf` set to zero), 1 when the record lies beyond the end (buf zeroed),
// -1 for a read error.
int rec_read(RECFILE_T& f, uint32_t n, uint8_t* buf);

// Writes `count` bytes (a multiple of 128, at least one record) from `buf` as records n, n+1,
// ... True when every byte was written.
bool rec_write(RECFILE_T& f, uint32_t n, const uint8_t* buf, size_t count = kRecord);

// Closes the file. True when the close succeeded (a file not open closes successfully).
bool rec_close(RECFILE_T& f);

// Removes `name`; true when it is gone (also when it was not there).
bool rec_delete(const std::string& name);

// Renames `from` to `to`; true on success.
bool rec_rename(const std::string& from, const std::string& to);

// True when both names lead to the same existing file (other spelling or a link included).
bool rec_same_file(const std::string& a, const std::string& b);

// A Linux path seen as a DOS name: the directory part (with its trailing "/", or empty), and
// the base name's name and extension as typed.
struct DOSNAME_T {
  std::string dir;
  std::string name;
  std::string ext;  // without the dot; empty when the name has none
  bool has_dot = false;
};

// Splits `path`. False when its base name cannot be written as a DOS name: 1 to 8 name and
// at most 3 extension characters, each a letter, a digit or one of / # - @ & $ _ ! % ( ) { } ~
// when `strict` is false, or only letters, digits and / # - @ & $ when it is true.
bool split_dos_name(const std::string& path, bool strict, DOSNAME_T* out);

// The 11-byte FCB form of a DOS name: name and extension upper-cased and blank-padded.
std::string fcb_form(const DOSNAME_T& n);

// The same directory and name with extension `ext`.
std::string with_extension(const DOSNAME_T& n, const std::string& ext);

}  // namespace qx::zep
