// DIALCONV's shared records: the in-memory phone-book entry every format driver reads into and
// writes from, the user-field name slots, the table of format drivers, the switch flags and
// the conversion loop that drives a source and a destination driver.
#pragma once
#include <cstdint>

namespace qx::dc {

constexpr int MAX_USER_FIELDS = 10;
constexpr int MAX_LINKS = 1000;
constexpr int NAME_SIZE = 32;        // name with its NUL
constexpr int FAX_SIZE = 47;         // fax number with its NUL
constexpr int VALUE_SIZE = 60;       // user value with its NUL
constexpr int FIELD_NAME_SIZE = 15;  // user field name with its NUL

enum { KIND_INDIVIDUAL = 1, KIND_GROUP = 2 };
// In text files a group's start line carries hdw 255 and its closing line hdw 254.
enum { HDW_GROUP_START = 255, HDW_GROUP_END = 254 };

// One individual or group. A phone-book record in memory: values at fixed places, links from
// a fixed place (a group's members, an individual's groups).
struct PB_ENTRY_T {
  uint16_t slot;        // record number in a KTF phone book (0..999)
  uint16_t link_count;  // number of links
  uint16_t length;      // record length in a KTF file
  uint8_t kind;         // KIND_INDIVIDUAL or KIND_GROUP
  uint8_t hdw;          // hardware code
  char name[NAME_SIZE];
  char fax[FAX_SIZE];
  char user[MAX_USER_FIELDS][VALUE_SIZE];
  uint16_t links[MAX_LINKS];
};

// The user-field header: up to ten names of at most 14 characters.
using FIELD_NAMES_T = char[MAX_USER_FIELDS][FIELD_NAME_SIZE];

// The sixteen operations of one file format. Results are 0 for success unless stated.
struct FORMAT_DRIVER_T {
  int (*open_source)(const char* path);                      // non-zero on failure
  int (*open_dest)(const char* path);                        // non-zero on failure
  void (*close_source)();
  void (*close_dest)();
  void (*start_individuals)();
  int (*read_individual)(PB_ENTRY_T* entry);                 // 0: an individual was read
  int (*write_individual)(PB_ENTRY_T* entry);                // non-zero stops the conversion
  void (*start_groups)();
  int (*read_group)(PB_ENTRY_T* entry);                      // 0: a group was read
  int (*write_group)(PB_ENTRY_T* work, const PB_ENTRY_T* group);  // non-zero skips the group
  int (*end_group)(PB_ENTRY_T* work);                        // non-zero stops
  void (*start_members)();
  int (*read_member)(const PB_ENTRY_T* group, PB_ENTRY_T* entry);  // 0: a member was read
  int (*add_member)(PB_ENTRY_T* work, const PB_ENTRY_T* member);   // non-zero stops
  int (*read_fields)(FIELD_NAMES_T names);                   // -> user field count
  void (*write_fields)(int count, FIELD_NAMES_T names);
};

enum FORMAT { FMT_PB = 0, FMT_CSV = 1, FMT_TSV = 2, FMT_TXT = 3, FMT_DAT = 4, FMT_FXD = 5 };
constexpr int FORMAT_COUNT = 6;

// The drivers, one per format (each defined in its own module).
extern const FORMAT_DRIVER_T pb_driver;
extern const FORMAT_DRIVER_T csv_driver;
extern const FORMAT_DRIVER_T tsv_driver;
extern const FORMAT_DRIVER_T txt_driver;
extern const FORMAT_DRIVER_T dat_driver;
extern const FORMAT_DRIVER_T fxd_driver;

// Switch flags and the user field count that the text drivers use for the length of a line.
extern bool verbose_flag;    // "/VERBOSE"
extern bool append_flag;     // "/APPEND" and "/MERGE"
extern bool overwrite_flag;  // "/OVERWRITE"
extern int user_field_count;

// Runs the program: banner, switches, file arguments, conversion. Returns the exit code
// (0, or 64 to 71). "/HELP" and "/?" end it with 0 after the usage text.
int dialconv_main(int argc, char** argv);

// Converts the source file into the destination file through their drivers. Returns the exit
// code: 0, 66 (source not opened), 67 (destination not opened, or the same file as the
// source), 69 (an individual not written), 70 (a group not written or ended, a member not
// added), 71 (no user fields). REQUIRES: formats 0..5 and different from each other.
int convert_phonebook(const char* source, int source_format, const char* dest, int dest_format);

}  // namespace qx::dc
