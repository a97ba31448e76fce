// The 4GL source generator: writes the query in the tables as the source text of a program
// that opens its files, asks for the selection values, finds and tests the records and writes
// them in one of the run's four layouts. Every word of 4GL comes from the UI program's texts.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// Program forms: the run's layouts.
enum : int { QG_REPORT = 0, QG_ONE_PER_LINE = 1, QG_COMMAS = 2, QG_BLANKS = 3 };

// The names the generated text uses. Each entry may be null: then the file's logical name
// from filelist.cfg, and the field's name from the field-name file of the file (text 4) or
// text 5, as the field lists show them. Field 0 is always named by text 21.
struct QGEN_NAMES_T {
  std::string (*file_name)(int file);
  std::string (*field_name)(int file, int field);
};
extern QGEN_NAMES_T qgen_names;

// The files the generated program opens (bit n = file n) and the path search's visited set.
extern uint8_t qgen_used_files[32];
extern uint8_t qgen_visited_files[32];

// Depth-first search from file a to `target` along the relations of the open query files
// (query_file_used): 1 when found, every file on the path after a added to qgen_used_files;
// a dead end is unmarked in the visited set again so that other paths may pass it.
int FindRelationPath(int a, int target);

// The window image of a field of type `type` (FT_*), `length` bytes and `decimal_bytes`, for
// a column of width w: w - 1 characters (D fields at most 10).
std::string QueryWindowImage(int type, int length, int decimal_bytes, int width);

// Writes the query in the tables (filled without converting the criteria values) as program
// text in form 0..3 through OpenQueryOutput(output_name); nothing is written when that
// cancels. The print fields' widths become their section numbers, and forms 1 and 2 clear
// their line flags: the tables are to be freed afterwards.
void GenerateProgram(int form, const char* output_name, int main_file, int index);

}  // namespace qx
