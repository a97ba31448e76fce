// DIALCONV's main: the banner, the command line (file arguments, type switches and options),
// the usage text, the table of format drivers, and the conversion loop that drives the source
// and the destination through the user-field header, the individuals and the groups.
#include "dialconv/dialconv.h"

#include <cstring>

#include "dialconv/dcmsg.h"
#include "dialconv/dctext.h"
#include "platform/files.h"

namespace qx::dc {

bool verbose_flag = false;
bool append_flag = false;
bool overwrite_flag = false;
int user_field_count = 0;

namespace {

struct FORMAT_T {
  const char* type_switch;
  const char* extension;
  const FORMAT_DRIVER_T* driver;
};

// One column of the driver table per format.
const FORMAT_T formats[FORMAT_COUNT] = {
    {"/PB", ".PB", &pb_driver},     // KTF phone book
    {"/CSV", ".CSV", &csv_driver},  // comma-separated values
    {"/TSV", ".TSV", &tsv_driver},  // tab-separated values
    {"/TXT", ".TXT", &txt_driver},  // fixed-field text
    {"/DAT", ".DAT", &dat_driver},  // user data base, read only
    {"/FXD", ".FXD", &fxd_driver},  // Telvo fax directory, read only
};

const char usage_text[] =
    "\n"
    "Usage: DIALCONV <source [/type]> <destination [/type]> [/OPTIONS]\n"
    "\n"
    "If the file type cannot be determined from the .EXTension, the\n"
    "optional type parameter can be used to indicate the file type.\n"
    "\n"
    "Extension  :  Equivalent type parameter\n"
    "---------     -------------------------\n"
    " .PB          /PB         KTF Compatible phone book file\n"
    " .CSV         /CSV        Comma Separated value file\n"
    " .TSV         /TSV        Tab Separated value file\n"
    " .TXT         /TXT        Fixed Field ASCII file\n"
    " .DAT         /DAT        User Data Base (valid for source only)\n"
    " .FXD         /FXD        Telvo Data Base (valid for source only)\n"
    "\n"
    "Options: /HELP      This Help Message\n"
    "         /?         This Help MEssage\n"
    "         /VERBOSE   Print details of import/export operation\n"
    "         /APPEND    Append export information to existing destination file\n"
    "         /MERGE     Merge export information into existing destination file\n"
    "                     (The /MERGE and /APPEND options are identical).\n"
    "         /OVERWRITE Overwrite the output file\n";

// The command line in use.
int arg_count = 0;
char** args = nullptr;

// On Linux every absolute path begins with "/" as a switch does: a word that begins with "/"
// is a switch only when it holds no other "/".
bool is_switch(const char* word) {
  return word[0] == '/' && std::strchr(word + 1, '/') == nullptr;
}

// The format whose type switch `word` is, or -1.
int type_switch_format(const char* word) {
  for (int f = 0; f < FORMAT_COUNT; ++f)
    if (equal_nocase(word, formats[f].type_switch)) return f;
  return -1;
}

// The format of the extension of the last name in `path`, or -1.
int extension_format(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return -1;
  for (int f = 0; f < FORMAT_COUNT; ++f)
    if (equal_nocase(dot, formats[f].extension)) return f;
  return -1;
}

// Takes the switch at `index`. False when it asked for help ("/HELP" or any switch holding
// "?"): the usage text is written and the program ends with 0.
bool parse_switch(int index) {
  const char* word = args[index];
  if (equal_nocase(word, "/HELP") || std::strchr(word, '?')) {
    say("%s", usage_text);
    return false;
  }
  if (equal_nocase(word, "/VERBOSE"))
    verbose_flag = true;
  else if (equal_nocase(word, "/MERGE") || equal_nocase(word, "/APPEND"))
    append_flag = true;
  else if (equal_nocase(word, "/OVERWRITE"))
    overwrite_flag = true;
  else
    say("Invalid switch %s.\n", word);
  return true;
}

constexpr int HELP_SHOWN = -1;

// Takes every switch from `index` on; returns the index of the first word that is not one, or
// HELP_SHOWN.
int parse_switches(int index) {
  while (index < arg_count && is_switch(args[index]))
    if (!parse_switch(index++)) return HELP_SHOWN;
  return index;
}

// Takes the file argument at `index` with its type switch and the switches after it. Returns
// the next index with *path and *format set; 0 after the usage text when no argument is left
// or after a message when the type is unknown; or HELP_SHOWN.
int parse_file_argument(int index, const char** path, int* format) {
  if (index >= arg_count) {
    say("%s", usage_text);
    return 0;
  }
  *path = args[index++];
  *format = -1;
  if (index < arg_count && is_switch(args[index])) {
    *format = type_switch_format(args[index]);
    if (*format >= 0) ++index;
  }
  if (*format < 0) *format = extension_format(*path);
  if (*format < 0) {
    say("Unknown file type.  File %s.\n", *path);
    return 0;
  }
  return parse_switches(index);
}

}  // namespace

int convert_phonebook(const char* source, int source_format, const char* dest, int dest_format) {
  const FORMAT_DRIVER_T& in = *formats[source_format].driver;
  const FORMAT_DRIVER_T& out = *formats[dest_format].driver;
  verbose("Converting %s %s to %s %s\n", source, formats[source_format].type_switch, dest,
          formats[dest_format].type_switch);
  if (in.open_source(source)) return 66;

  // Writing into the source would destroy it: refused before anything is written.
  if (plat::file_ops().same_file(source, dest) == 1) {
    say("Input and output are the same file.  File %s.\n", dest);
    in.close_source();
    return 67;
  }

  if (!append_flag && !overwrite_flag) {
    int h = plat::file_ops().open(dest, plat::OPEN_READ, nullptr);
    if (h >= 0) {
      plat::file_ops().close(h);
      say("File %s already exists. Overwrite (y or [n])? ", dest);
      int c = read_answer();
      if (c != 'y' && c != 'Y') {
        in.close_source();
        return 0;
      }
    }
  }

  if (out.open_dest(dest)) {
    in.close_source();
    return 67;
  }

  int result = 0;
  FIELD_NAMES_T names = {};
  int n = in.read_fields(names);
  if (n == 0) {
    result = 71;
  } else {
    user_field_count = n;
    out.write_fields(n, names);

    static PB_ENTRY_T entry, group, work;
    in.start_individuals();
    while (result == 0 && in.read_individual(&entry) == 0)
      if (out.write_individual(&entry)) result = 69;

    int last_group = 0;
    if (result == 0) in.start_groups();
    while (result == 0 && in.read_group(&group) == 0) {
      last_group = out.write_group(&work, &group);
      if (last_group) continue;  // this group is skipped, members and all
      in.start_members();
      while (result == 0 && in.read_member(&group, &entry) == 0)
        if (out.add_member(&work, &entry)) result = 70;
      if (result == 0 && out.end_group(&work)) result = 70;
    }
    if (result == 0 && last_group) result = 70;
  }
  out.close_dest();
  in.close_source();
  return result;
}

int dialconv_main(int argc, char** argv) {
  arg_count = argc;
  args = argv;
  say("DIALCONV - Version 1.03  Fax phone book converter for KTF, text, data base and Telvo "
      "files\n");
  int index = parse_switches(1);
  const char *source = nullptr, *dest = nullptr;
  int source_format = -1, dest_format = -1;
  if (index != HELP_SHOWN) index = parse_file_argument(index, &source, &source_format);
  if (index == 0) return 64;
  if (index != HELP_SHOWN) index = parse_file_argument(index, &dest, &dest_format);
  if (index == 0) return 65;
  if (index == HELP_SHOWN) return 0;
  if (source_format == dest_format) {
    say("Both input and output files are of type %s.\n", formats[source_format].type_switch);
    return 68;
  }
  return convert_phonebook(source, source_format, dest, dest_format);
}

}  // namespace qx::dc
