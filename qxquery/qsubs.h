// Kept queries: the definition file (a few lines of numbers and texts written through a
// channel), the QUERY catalogue that names each definition under the main file's logical name,
// the keep, the listing of a main file's kept queries and the load that replays a definition
// into the screens as if it were typed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Objects of the keep, load and program-source screens.
enum : int {
  QO_KEPT_LIST = 15, QO_SOURCE_SCREEN = 18, QO_SOURCE_FORM = 19, QO_KEEP_SCREEN = 23, QO_SOURCE_OK = 21, QO_KEEP_REPLACE = 25,
  QO_KEEP_OK = 26,
};

// The catalogue's root name, fields and index.
constexpr const char* QUERY_CATALOG_ROOT = "QUERY";
enum : int { QC_LOGICAL_NAME = 1, QC_QUERY_NAME = 2, QC_DEFINITION = 3, QC_BY_NAME = 1 };
// The logical name is padded to this many characters for the listing's search.
constexpr size_t QC_NAME_PAD = 10;
// Lines of a definition file longer than this are damaged.
constexpr size_t QDEF_LINE_LIMIT = 4096;
// More lines than this: damaged.
constexpr size_t QDEF_LINES_LIMIT = 20000;

struct QDEF_CRITERION_T {
  int file = 0, field = 0;
  int mode_number = 0;  // the criterion's mode + 1 (0 read as mode 0)
  std::string value;    // as typed
};
struct QDEF_PRINT_T {
  int file = 0, field = 0, width = 1;
  int new_line = 0, total = 0;
};
struct QUERY_DEFINITION_T {
  int main_file = 0, index = 0;
  std::vector<QDEF_CRITERION_T> criteria;
  std::vector<QDEF_PRINT_T> print;
  std::string title;
  int32_t line_width = 0;
};

// Reads one number of a number line: skips the character at *pos (the "|"), takes the
// decimal digits up to the next "|" or the end, and leaves *pos on that "|". False when no
// digit was read, a character other than a digit came first, or the number exceeds 32 bits.
bool ReadDefinitionNumber(const std::string& line, size_t* pos, uint32_t* value);

// Parses the lines of a definition file (line ends removed). False for anything that is not a
// definition: a number line that is not "|", digits and "|" with the right count of numbers;
// file 1..255, index 0..16, mode number 0..7, flags 0 or 1, widths 1..32767, line width
// 1..32766; missing lines.
bool ParseQueryDefinition(const std::vector<std::string>& lines, QUERY_DEFINITION_T* d);

// The lines of a definition file.
std::vector<std::string> FormatQueryDefinition(const QUERY_DEFINITION_T& d);

// The name with the extension of its last path component (if any) replaced by text 66.
std::string DefinitionFileName(const std::string& name);

// Opens QUERY under the lowest file number with no open file; the number is kept in the
// controller. Returns 0, or 1 with the engine's error pending (no catalogue).
int OpenQueryCatalog();
void CloseQueryCatalog();

// Writes the query in the tables (filled without conversion) as definition file `def_name`
// and saves its catalogue record (replacing record `record` when it is not 0 and can be read).
// Error 1 when the file cannot be written; the engine's error when the record is not saved.
// Returns 0, or 1 with the error pending. REQUIRES: the catalogue is open.
int SaveQueryDefinition(int32_t record, const char* def_name, const char* query_name,
                        int main_file, int index);

// Reads definition `name` (its extension replaced by text 66) into the screens. Returns 1, or
// 0 with error 33 (the name as detail) when it cannot be read or is damaged, or when its main
// file does not open. The loaded-record memory becomes the record that the load screen read
// (0 for any other load).
int LoadQueryDefinition(const char* name);

// The controller's keep (message 1061): 1 when kept, 0 when not (the keep screen stays).
int KeepQuery();

// The load screen's list (object 15): the kept queries of the current main file in the
// catalogue's name order, each valued by its record number. Returns the number listed.
int ListKeptQueries();

// Loads the kept query whose record number is the list's current value. 1 when loaded.
int LoadKeptQuery();

}  // namespace qx
