// DOS file names: splitting a name into node, drive, directory, root, extension and ";"
// suffix, the validity check of the file pool, and extension changes.
#pragma once
#include <cstddef>

namespace qx {

constexpr size_t FILE_PART_SIZE = 256;  // every part of a split name: 255 characters + NUL
constexpr size_t FILE_NAME_LIMIT = 80;  // names built by change_extension: 80 characters

struct FILE_NAME_PARTS_T {
  char node[FILE_PART_SIZE];       // always empty
  char drive[FILE_PART_SIZE];      // with its colon, "C:"
  char directory[FILE_PART_SIZE];  // with its separators, "\DATA\"
  char root[FILE_PART_SIZE];       // "CUSTOMER"
  char extension[FILE_PART_SIZE];  // without the dot, "DAT"
  char suffix[FILE_PART_SIZE];     // the text after a final ";", without it
};

// Splits `name` (cut at 255 characters) into its parts. While the last separator of the name
// (the last of "\", "]", "/", "." and ";") is a ";", the text after it becomes the suffix and
// the name ends there. Then, from the end: the extension when the last separator was ".",
// else the root; a "." outside the directory and drive switches to the root and is dropped;
// "\", "/" and "]" outside the drive switch to the directory, which keeps them; ":" switches
// to the drive, which keeps it. A null name gives empty parts.
void split_file_name(const char* name, FILE_NAME_PARTS_T* parts);

// 1 when `name`, trailing blanks not counted, is a valid file name: at most 79 characters, no
// node and no suffix, a drive of at most 18 characters, a directory below 80, a root of at
// most 8, an extension of at most 3 (4 with its dot) and root and extension with its dot
// below 13; else 0.
int valid_file_name(const char* name);

// Removes the extension and the suffix of `name` in place; returns name.
char* strip_extension(char* name);

// 1 when `name` contains ".".
int has_dot(const char* name);

// The first 80 characters of `name` without their extension, followed by `extension` (for
// example ".VRX"), the whole cut at 80 characters, into `destination`; returns destination.
// REQUIRES: destination holds 81 bytes; it may be `name` itself.
char* change_extension(const char* name, char* destination, const char* extension);

}  // namespace qx
