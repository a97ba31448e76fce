// The checks of the entry dialog's names: a logical name's characters and length, and whether
// a file of a name can be created.
#pragma once
#include <string>

namespace qx {

constexpr int LOGICAL_NAME_LIMIT = 15;

// 0 when `text` is a valid logical name: its first character in UI text 20604, every other in
// 20605, and never a "/", "\", ":", ".", blank or control character, at most 15 characters
// once its trailing "_" are dropped (they are dropped in place); 1 otherwise.
int valid_logical_name(std::string* text);

// 4 for an empty name or one that cannot be created; 2 when the name (with `extension` added
// when it has none) is found along the data path, its full name in *full; 1 when a new file of
// that name could be made (made exclusively and deleted again).
int can_create(const std::string& name, const char* extension, std::string* full);

}  // namespace qx
