// The file commands of the operating-system group as native calls of the file seam: erase,
// rename, copy and the directory listing, each over a name with DOS wildcards in the first
// data-path directory. No name ever reaches a command processor. Each returns DOS_DONE or
// DOS_NOT_DONE (runtime/sysgrp.h) for integer variable 12.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// `name` with the first directory of the data search path in front when it is a bare name
// (no drive, no directory), lower-cased (letters A to Z).
std::string prefix_data_path(const std::string& name);

// The name that DOS wildcards in `pattern` give for the file `name`: in the name and in the
// extension part separately, "?" takes the character of `name` at its place and "*" the rest
// of that part. A pattern without wildcards is the name itself.
std::string apply_name_pattern(const std::string& pattern, const std::string& name);

// Removes every regular file that `pattern` matches (case-insensitive); directories and
// devices are never removed. Not done when nothing matched or a removal failed.
int32_t erase_files(const std::string& pattern);

// Renames each regular file that `old_pattern` matches, within its directory, to the name
// `new_pattern` gives it; an existing file is never replaced. A new name with a drive or a
// directory is not done, and nothing is renamed.
int32_t rename_files(const std::string& old_pattern, const std::string& new_pattern);

// Copies each regular file that `source` matches to `destination`: into it when it is a
// directory, else to the name it gives (wildcards as for rename). An existing file is
// replaced, never the source itself; several files onto one plain name are not done.
int32_t copy_files(const std::string& source, const std::string& destination);

// Writes the entries that the DIR device lists for `pattern` at the cursor in columns of 16
// characters, directories in brackets. Not done when the listing cannot be made.
int32_t list_directory(const std::string& pattern);

}  // namespace qx
