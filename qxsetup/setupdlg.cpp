// QXSETUP's dialogue: the list of terminals, adding one, the menu, the edit questions with
// their checks, the settings listing shown or printed, and saving the chosen entry with
// record 0 and entry 0 of filelist.cfg. Nothing is written before the user chooses to save.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/termlist.h"
#include "qxsetup/setupio.h"

namespace qx::setup {

namespace {

// Drives a text dialogue that edits one terminal entry in memory. run_setup loads the file image,
// lets the user pick or add an entry, and hands over to menu, whose functions change, show or
// print the shared `terminal` record. Answers go straight into that record, so a later question
// sees the earlier ones. The image in the session stays as read until save builds a new one from
// it and passes it on. All input and output runs through `io`, which must be set before any helper
// here is called.
const char* const TITLE = "Tessarin 3.0 Terminal Installation";
const char* const INVALID_ENTRY = "Invalid entry, try again...\n";
constexpr size_t LINE_CAPACITY = 128;
// Counted in cells, width times height: at 256 columns, 127 lines (32512) pass and 128 lines
// (32768) do not.
constexpr int MAX_SCREEN_CELLS = 32767;  // the window manager's limit

// Borrowed from the caller of run_setup, so the table must live as long as the dialogue runs.
const SETUP_IO_T* io = nullptr;
// Turned off while a new terminal gets its first settings, because its clear-screen codes are not
// yet confirmed. The menu turns it on again.
bool clearing_allowed = true;

void out(const char* text) { io->write(text); }
void out(const std::string& text) { io->write(text.c_str()); }
void out_number(long n) { out(std::to_string(n)); }

// A failure that ends the program, on a line of its own.
void fail(const char* text) {
  out("\n");
  // The hook matters because run_setup clears the screen after the menu returns for a listed
  // terminal, which would wipe text written in the ordinary way.
  if (io->failure) {
    io->failure(text);
  } else {
    out(text);
  }
  out("\n");
}

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Letters come back as capitals, so the dialogue compares against capitals only, and typed names
// are stored in capitals too. The end of the input ends the program here, so callers need not
// handle a negative key.
int read_key() {
  int k = io->read_key();
  if (k < 0) io->terminate(0);
  return upper(k);
}

// A typed line: Enter or line feed ends it, Backspace rubs out, Ctrl-C ends QXSETUP.
std::string read_line() {
  // Turned on for each typed line; nothing in this dialogue hides it again.
  io->show_cursor(1);
  std::string line;
  for (;;) {
    int k = read_key();
    if (k == 13 || k == 10) break;
    if (k == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Backspace only moves the cursor left, so a blank is written over the character and the
        // cursor moved back once more.
        out("\b \b");
      }
      continue;
    }
    if (k == 3) {
      out("\n\nProgram terminated.\n");
      io->terminate(0);
    }
    // At most 127 characters are kept. Further keys are dropped without an echo, so the screen
    // shows exactly what is stored; Enter and Backspace still work because they are tested
    // earlier.
    if (line.size() + 1 >= LINE_CAPACITY) continue;  // the buffer is full
    line.push_back(char(k));
    char echo[2] = {char(k), 0};
    out(echo);
  }
  out("\n");
  return line;
}

// The number of a typed answer: leading characters up to the first digit or "-" are skipped,
// then a sign and digits; a long run of digits saturates instead of wrapping. `*empty` tells
// an answer without any number.
long parse_number(const std::string& text, bool* empty) {
  // Text after the number is ignored: "abc-12x" gives -12 and "12-3" gives 12.
  size_t i = 0;
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9') && text[i] != '-') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  long value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // Stops growing at nine digits, which fits even a 32-bit long: 12345678901 becomes 123456789,
    // with the remaining digits read but not added.
    if (value < 100000000) value = value * 10 + (text[i] - '0');
  }
  // A lone "-" counts as no number, though the value returned is 0.
  if (empty) *empty = !digits;
  return negative ? -value : value;
}

// Asks until the number fits. An empty answer reads as 0 and is refused, because both callers
// start their range at 1 or higher; a caller that allows 0 would take Enter as an answer.
long number_in_range(long low, long high) {
  for (;;) {
    long n = parse_number(read_line(), nullptr);
    if (n >= low && n <= high) return n;
    out(INVALID_ENTRY);
  }
}

// "question d<BS>": the answer's 1-based place in `letters`, Enter giving the default.
int letter_choice(const char* question, const char* letters, int default_place) {
  for (;;) {
    char prompt[160];
    // The closing backspace leaves the cursor on the default letter, so the echo of the typed key
    // replaces it.
    std::snprintf(prompt, sizeof prompt, "%s %c\b", question, letters[default_place - 1]);
    out(prompt);
    int k = read_key();
    if (k >= 32 && k != 255) {
      char echo[2] = {char(k), 0};
      out(echo);
    }
    out("\n");
    if (k == 13 || k == 10) return default_place;
    // Key 0 must be kept out: strchr would find the string's terminator and return a place one
    // past the last letter.
    const char* at = k > 0 && k < 256 ? std::strchr(letters, k) : nullptr;
    if (at) return int(at - letters) + 1;
    out(INVALID_ENTRY);
  }
}

bool yes_no(const char* question, bool default_yes) {
  return letter_choice(question, "YN", default_yes ? 1 : 2) == 1;
}

bool is_this_correct() {
  out("\n");
  // Enter means yes, so accepting the settings takes one key.
  return yes_no("Is this correct? (Y/N)", true);
}

void clear_screen() {
  // The one gate for clearing: code that called io->clear_screen directly would ignore
  // clearing_allowed.
  if (clearing_allowed) io->clear_screen();
}

void header() {
  clear_screen();
  out(TITLE);
  out("\n");
  out(std::string(75, '=') + "\n");
}

void function_header(const char* title) {
  header();
  out(title);
  out("\n");
  out(std::string(75, '=') + "\n");
  out("\n");
}

// A code field starts with its count, and the codes follow: the bytes 3, 8, 32, 8 show as "8 32 8
// ". A count of 0 shows as NONE.
std::string codes_text(const uint8_t* field) {
  if (field[0] == 0) return "NONE  ";
  std::string s;
  for (int i = 1; i <= field[0]; ++i) s += std::to_string(field[i]) + " ";
  return s;
}

// A code-list question: the label, the current codes, and a line that keeps, empties or
// replaces them. `width` is the field's size: it holds width - 1 codes.
void ask_codes(const char* label, uint8_t* field, int width) {
  for (;;) {
    out(label);
    out(codes_text(field));
    std::string line = read_line();
    if (line.empty()) return;
    // The first letter decides, so "NONE" and "N" both empty the field.
    if (line[0] == 'N' || line[0] == 'n') {
      field[0] = 0;
      return;
    }
    // Codes are gathered here and copied only once the whole line has passed, so a refused line
    // leaves the field as it was and the question shows the old codes again.
    std::vector<uint8_t> codes;
    bool again = false;
    size_t i = 0;
    while (i < line.size() && !again) {
      char c = line[i];
      if (c >= '0' && c <= '9') {
        long value = 0;
        // The cap keeps the value below 1000000 however many digits are typed, and the loop still
        // consumes them, so a long number is refused once as greater than 255.
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
          if (value < 100000) value = value * 10 + (line[i] - '0');
        // A code of 0 is dropped without a message. The index already stands past its digits, so
        // the loop moves on.
        if (value == 0) continue;
        if (value > 255) {
          out("Values greater than 255 are not allowed.\n");
          again = true;
        } else if (int(codes.size()) < width - 1) {
          // One byte of the field is the count: a field of 8 takes 7 codes, and an eighth brings
          // the message while the first seven are kept.
          codes.push_back(uint8_t(value));
        } else {
          out("Code too long, extra ignored.\n");
        }
      } else if (c == '-') {
        // Only the sign is skipped; the digits after it are read as an ordinary code, so "-5"
        // stores 5.
        out("Negative values are not allowed, the absolute value will be used.\n");
        ++i;
      } else if (c == ' ') {
        ++i;
      } else {
        out("Please limit answers to numbers only.\n");
        again = true;
      }
    }
    if (again) continue;
    field[0] = uint8_t(codes.size());
    for (size_t k = 0; k < codes.size(); ++k) field[k + 1] = codes[k];
    return;
  }
}

// A byte-sized answer after a prompt that shows the current value: empty keeps it.
void ask_byte(const char* prompt, uint8_t* value, long high) {
  for (;;) {
    out(prompt);
    out_number(*value);
    out(" ");
    std::string line = read_line();
    if (line.empty()) return;
    bool empty = false;
    long n = parse_number(line, &empty);
    // A line with text but no digits is refused here; otherwise it would be stored as 0.
    if (!empty && n >= 0 && n <= high) {
      *value = uint8_t(n);
      return;
    }
    out(INVALID_ENTRY);
  }
}

// Width or height: 0 or an empty line keeps the size; the screen may not exceed what the
// window manager can hold.
void ask_size(const char* prompt, uint8_t* last, int other_size) {
  for (;;) {
    out(prompt);
    out_number(*last + 1);
    out("\b\b");
    std::string line = read_line();
    bool empty = false;
    long n = parse_number(line, &empty);
    if (empty || n == 0) return;
    if (n >= 1 && n <= 256 && n * other_size <= MAX_SCREEN_CELLS) {
      *last = uint8_t(n - 1);
      return;
    }
    out(INVALID_ENTRY);
  }
}

void write_code_questions_intro() {
  function_header("Function 2  -  Set screen control codes");
  out("Your current screen control code settings will be displayed below.\n");
  out("Press <RETURN> to retain the current setting, or enter the new numbers\n");
  out("(in decimal and separated by spaces) to change.\n");
  out("Type \"NONE\" if your screen or terminal does not have the requested function.\n");
  out("\n");
}

void line_part(TERMINAL_T& t) {
  ask_codes("  Codes to precede line position:   ", t.line_codes, 8);
  ask_byte("  Line position offset (bias)       ", &t.line_bias, 255);
}

void column_part(TERMINAL_T& t) {
  ask_codes("  Codes to precede column position: ", t.column_codes, 8);
  ask_byte("  Column position offset (bias)     ", &t.column_bias, 255);
}

void set_parameters() {
  TERMINAL_T& t = terminal;
  // The record is changed as answers arrive, with no copy to return to. Answering "no" at the end
  // repeats the questions with the latest answers as defaults.
  do {
    write_code_questions_intro();
    out("  Should screen writes be Generic, Interrupt 10,\n");
    // The place of the letter less 1 is the stored mode, so "GIMF" must keep the order of the
    // names in settings_listing: M is third and gives 2.
    int mode = letter_choice("  Memory mapped, or Flicker suppressed? (G/I/M/F)", "GIMF",
                             (t.screen_mode & 3) + 1) - 1;
    if (mode != t.screen_mode) {
      t.screen_mode = uint8_t(mode);
      clear_screen();
      // The following questions must already appear through the newly chosen driver, so it is
      // selected at once and the heading written again on the cleared screen.
      io->select_driver();
      clear_screen();
      write_code_questions_intro();
    } else {
      out("\n");
    }
    if (t.screen_mode != SM_GENERIC) {
      // Modes other than generic skip the code questions, so the rub-out sequence is fixed here: a
      // count of 3, then backspace, blank, backspace.
      t.backspace_codes[0] = 3;
      t.backspace_codes[1] = 8;
      t.backspace_codes[2] = 32;
      t.backspace_codes[3] = 8;
    } else {
      ask_codes("  Clear screen:                        ", t.clear_codes, 12);
      ask_codes("  Clear to end of screen:              ", t.clear_eol_codes, 8);
      ask_codes("  Highlighted screen:                  ", t.highlight_codes, 12);
      ask_codes("  Non highlighted screen:              ", t.normal_codes, 12);
      ask_codes("  Destructive back space:              ", t.backspace_codes, 8);
      ask_codes("  Screen initialization:               ", t.init_codes, 20);
      ask_codes("  Screen exit code:                    ", t.exit_codes, 20);
    }
    // Width is checked against the stored height, then height against the width just given, so the
    // pair that results stays within the cell limit.
    ask_size("  How many characters wide is your screen? ", &t.last_column, t.last_row + 1);
    ask_size("  How many lines high is your screen?      ", &t.last_row, t.last_column + 1);
    int bits = letter_choice("  Use 7 bit (standard only) or 8 bit (all) ascii characters? (7/8)",
                             "78", (t.cursor_flags & CF_EIGHT_BIT) ? 2 : 1);
    if (bits == 2)
      t.cursor_flags |= CF_EIGHT_BIT;
    else
      t.cursor_flags &= uint8_t(~CF_EIGHT_BIT);
    out("\n");
    if (t.screen_mode == SM_GENERIC) {
      out("Cursor positioning codes\n");
      int first = letter_choice("  Line position first or Column? (L/C)", "LC",
                                (t.cursor_flags & CF_LINE_FIRST) ? 1 : 2);
      // The chosen order also decides which group of questions comes first.
      if (first == 1) {
        t.cursor_flags |= CF_LINE_FIRST;
        line_part(t);
        column_part(t);
      } else {
        column_part(t);
        line_part(t);
        t.cursor_flags &= uint8_t(~CF_LINE_FIRST);
      }
      ask_codes("  Cursor positioning termination code: ", t.cursor_end_codes, 8);
      int form = letter_choice("  Send cursor positioning codes in binary or ascii? (B/A)", "BA",
                               (t.cursor_flags & CF_DECIMAL) ? 2 : 1);
      if (form == 2)
        t.cursor_flags |= CF_DECIMAL;
      else
        t.cursor_flags &= uint8_t(~CF_DECIMAL);
      for (;;) {
        out("  Number of nulls to send after clear screen and cursor positioning: ");
        out_number(terminal_pad_count(t));
        out(" ");
        std::string line = read_line();
        if (line.empty()) break;
        bool empty = false;
        long n = parse_number(line, &empty);
        if (!empty && n >= 0 && n <= 124) {
          // Nulls are stored in units of four, rounded up, above the three low flag bits that the
          // mask keeps: 1 to 4 store 1, 5 stores 2, and 124 stores 31, the most that five bits can
          // hold.
          t.cursor_flags = uint8_t((t.cursor_flags & 0x07) | (((n + 3) / 4) << CF_PAD_SHIFT));
          break;
        }
        out(INVALID_ENTRY);
      }
    }
  } while (!is_this_correct());
  // The size may have changed since the driver was selected at the mode question, so it is
  // selected again to take the final size.
  io->select_driver();
}

using EMIT = void (*)(const char* line);
// Together with emit_channel this gives settings_listing one form of output: lines come without an
// ending, and here the new line is added, while the channel adds its own.
void emit_console(const char* line) {
  out(line);
  out("\n");
}
void emit_channel(const char* line) { io->output_line(line); }

void code_line(EMIT emit, const char* label, const uint8_t* field) {
  std::string s = std::string(label) + codes_text(field) + " ";
  emit(s.c_str());
}

void value_line(EMIT emit, const char* label, const std::string& value) {
  emit((std::string(label) + value).c_str());
}

// Writes the same lines to the screen or the print channel, whichever `emit` leads to. Codes and
// cursor positioning are listed for the generic mode only, matching the questions set_parameters
// asks.
void settings_listing(EMIT emit) {
  const TERMINAL_T& t = terminal;
  static const char* const modes[] = {"Generic", "Interrupt 10", "Memory Mapped",
                                      "Memory Mapped (Flicker suppressed)"};
  emit("Screen control codes:");
  value_line(emit, "  Terminal type                        ", modes[t.screen_mode & 3]);
  bool generic = t.screen_mode == SM_GENERIC;
  if (generic) {
    code_line(emit, "  Clear screen:                        ", t.clear_codes);
    code_line(emit, "  Clear to end of screen:              ", t.clear_eol_codes);
    code_line(emit, "  Highlighted screen:                  ", t.highlight_codes);
    code_line(emit, "  Non highlighted screen:              ", t.normal_codes);
    code_line(emit, "  Destructive back space:              ", t.backspace_codes);
    code_line(emit, "  Screen initialization:               ", t.init_codes);
    code_line(emit, "  Screen exit code:                    ", t.exit_codes);
  }
  emit("");
  value_line(emit, "  Screen width (characters):           ", std::to_string(t.last_column + 1));
  value_line(emit, "  Screen height (lines):               ", std::to_string(t.last_row + 1));
  value_line(emit, "  Use 7 or 8 bit ascii characters:     ",
             (t.cursor_flags & CF_EIGHT_BIT) ? "8" : "7");
  emit("");
  if (generic) {
    emit("Cursor positioning:");
    value_line(emit, "  Line position first or column:       ",
               (t.cursor_flags & CF_LINE_FIRST) ? "Line" : "Column");
    code_line(emit, "  Codes to precede column position:    ", t.column_codes);
    value_line(emit, "  Column position offset (bias):       ", std::to_string(t.column_bias));
    code_line(emit, "  Codes to precede line position:      ", t.line_codes);
    value_line(emit, "  Line position offset (bias):         ", std::to_string(t.line_bias));
    code_line(emit, "  Cursor positioning termination code: ", t.cursor_end_codes);
    value_line(emit, "  Send cursor positioning codes in:    ",
               (t.cursor_flags & CF_DECIMAL) ? "ASCII" : "Binary");
    emit("  Number of nulls to send after clear  ");
    value_line(emit, "  screen and cursor positioning:       ",
               std::to_string(terminal_pad_count(t)));
    emit("");
  }
}

void display_settings() {
  function_header("Function 3  -  Display current settings");
  settings_listing(emit_console);
  out("Press any key to continue...");
  read_key();
}

void print_settings() {
  function_header("Function 4  -  Print current settings");
  int where = letter_choice("Output to printer or file? (P/F)", "PF", 1);
  // This name selects the printer in open_output; choosing a file replaces it.
  std::string name = "=%PRN:";
  if (where == 2) {
    out("\n");
    for (;;) {
      out("File name to output to (<RETURN> to cancel): ");
      name = read_line();
      // Leaves before anything is opened, so there is no channel to close.
      if (name.empty()) return;
      if (io->valid_file_name(name.c_str())) break;
      out("Error, invalid file name. Please try again.\n");
    }
  }
  if (!io->open_output(name.c_str())) {
    out("The settings cannot be printed: the output cannot be opened.\n");
    out("Press any key to continue...");
    read_key();
    return;
  }
  char name_text[TERM_NAME_MAX + 1];
  terminal_name(terminal, name_text);
  io->output_line((std::string("Tessarin terminal configuration for: ") + name_text).c_str());
  io->output_line(" ");
  settings_listing(emit_channel);
  io->close_output();
}

struct SESSION_T {
  std::string path;       // termlist.cfg in use
  std::string image;      // its bytes as read
  // Kept apart because `terminal`, first filled from it, is overwritten by the chosen entry; save
  // also needs its reserved block.
  uint8_t record0[TERM_RECORD_SIZE];
  std::string slot;       // the chosen slot's 1024 bytes as read (or the template's)
  int entry = 0;          // k
  // Decides only whether the screen is cleared at the end.
  bool added = false;
};

std::string slot_bytes(const std::string& image, int n) {
  size_t at = termlist_entry_offset(n);
  // A slot cut short by the end of the file counts as missing, so the list ends before it.
  if (image.size() < at + TERM_SLOT_SIZE) return {};
  return image.substr(at, TERM_SLOT_SIZE);
}

int save(SESSION_T& s) {
  std::string image = s.image;
  // The chosen entry: the whole working record, the slot's spare bytes as read.
  std::string slot = s.slot.empty() ? std::string(TERM_SLOT_SIZE, '\0') : s.slot;
  // Encoding over the slot's old bytes, not over an empty buffer, is what preserves those outside
  // the record.
  terminal_encode(terminal, reinterpret_cast<uint8_t*>(slot.data()));
  size_t at = termlist_entry_offset(s.entry);
  // A slot that reaches past the end of the file makes the image grow, with zeros as filler until
  // the slot is put in.
  if (image.size() < at + TERM_SLOT_SIZE) image.resize(at + TERM_SLOT_SIZE, '\0');
  image.replace(at, TERM_SLOT_SIZE, slot);
  // Record 0: its reserved block as read, then the working record from byte 92 on.
  uint8_t working[TERM_RECORD_SIZE];
  terminal_encode(terminal, working);
  // Must follow the encoding, which would otherwise leave the chosen entry's reserved block in
  // record 0.
  std::memcpy(working, s.record0, TERM_RESERVED_SIZE);
  if (image.size() < TERM_SLOT_SIZE) image.resize(TERM_SLOT_SIZE, '\0');
  // Only the record's length is replaced, so the remaining bytes of slot 0 keep their contents.
  image.replace(0, TERM_RECORD_SIZE, reinterpret_cast<const char*>(working), TERM_RECORD_SIZE);
  if (!io->save_termlist(s.path, image)) {
    fail("The settings could not be saved in termlist.cfg.");
    return 1;
  }
  // The 12 letters are copied without a terminator; the zeros that fill the rest end the name.
  uint8_t entry0[128] = {};
  std::memcpy(entry0, "filelist.cfg", 12);
  // Written second: if this fails, termlist.cfg already holds the new settings although the exit
  // code is 1.
  if (!io->write_filelist_entry0(entry0)) {
    fail("filelist.cfg could not be written.");
    return 1;
  }
  return 0;
}

int menu(SESSION_T& s) {
  for (;;) {
    clearing_allowed = true;
    header();
    out("Editing         : " + s.path + "\n");
    char name[TERM_NAME_MAX + 1];
    terminal_name(terminal, name);
    out(std::string("Current terminal: ") + name + "\n");
    out("\n");
    out("Tessarin setup program functions:\n");
    out("\n");
    out("       2   Set terminal parameters\n");
    out("       3   Display current settings\n");
    out("       4   Print current settings\n");
    out("       5   Abort setup - Do NOT save changes\n");
    out("       6   End setup   - Save changes\n");
    out("\n");
    out("Select choice: ");
    switch (number_in_range(2, 6)) {
      case 2: set_parameters(); break;
      case 3: display_settings(); break;
      case 4: print_settings(); break;
      case 5: return 0;
      // The dialogue ends even when saving fails; there is no return to the menu for another try.
      case 6: return save(s);
    }
  }
}

}  // namespace

int run_setup(const SETUP_IO_T& table) {
  io = &table;
  clearing_allowed = true;
  SESSION_T s;
  // The size check protects the copy of record 0 below; an image too short for it is treated like
  // a file not found.
  if (!io->load_termlist(&s.path, &s.image) || s.image.size() < TERM_RECORD_SIZE) {
    out("      TERMLIST.CFG not found, cannot continue.\n");
    out("      Press any key to abort. ");
    // Read directly, so that input which has already ended leads to the return below and not to
    // terminate.
    io->read_key();
    return 0;
  }
  std::memcpy(s.record0, s.image.data(), TERM_RECORD_SIZE);
  terminal_decode(s.record0, &terminal);
  io->select_driver();

  for (int i = 0; i < 30; ++i) out("\n");
  out(TITLE);
  out("\n");
  out(std::string(75, '=') + "\n");
  out("\n");
  out("       Welcome to the Tessarin 3.0 Terminal Installation program.\n");
  out("       This program must be run to install Tessarin on your computer.\n");
  out("\n");
  out("Please choose one of the following:\n");
  out("\n");

  // The list: entries up to the "$" entry or the end of the file; the slot read last gives
  // the starting values of an added terminal.
  std::string last_slot;
  int n = 1;
  for (;; ++n) {
    std::string slot = slot_bytes(s.image, n);
    if (slot.empty()) break;
    // Set before the "$" test, so when that entry exists its own slot supplies the starting
    // values.
    last_slot = slot;
    TERMINAL_T entry;
    terminal_decode(reinterpret_cast<const uint8_t*>(slot.data()), &entry);
    char name[TERM_NAME_MAX + 1];
    terminal_name(entry, name);
    if (std::strcmp(name, "$") == 0) break;
    char line[64];
    std::snprintf(line, sizeof line, "%2d %s", n, name);
    out(line);
    if (n % 2)
      out(std::string(41 - std::strlen(name), ' '));
    else
      out("\n");
  }
  // One more than the last listed entry: after three terminals it is 4. An added terminal is saved
  // under this number, in the place of the "$" entry or in the first slot the file does not hold
  // whole.
  int m = n;
  out("\n");
  char line[80];
  std::snprintf(line, sizeof line, " %d %s", m, "My computer/terminal is not on this list");
  out(line);
  out("\n");
  out("\n");
  out("Select choice: ");
  s.entry = int(number_in_range(1, m));

  if (s.entry == m) {
    // A new terminal: it starts from the slot read last and stays in memory until saved.
    s.added = true;
    s.slot = last_slot;
    if (!last_slot.empty())
      terminal_decode(reinterpret_cast<const uint8_t*>(last_slot.data()), &terminal);
    out("Enter the terminal name (up to 20 chrs): ");
    std::string name = read_line();
    if (name.size() > TERM_NAME_MAX) name.resize(TERM_NAME_MAX);
    std::memset(terminal.reserved, 0, TERM_NAME_MAX + 1);
    terminal_set_name(&terminal, name.c_str());
    {
      TERMINAL_T r0;
      // Record 0 is decoded afresh because `terminal` no longer holds it once the template has
      // been loaded.
      terminal_decode(s.record0, &r0);
      terminal_copy_site_settings(&terminal, r0);
    }
    io->select_driver();
    // Must come before set_parameters, whose headings would otherwise send clear-screen codes that
    // still belong to the template.
    clearing_allowed = false;
    set_parameters();
  } else {
    s.slot = slot_bytes(s.image, s.entry);
    terminal_decode(reinterpret_cast<const uint8_t*>(s.slot.data()), &terminal);
    TERMINAL_T r0;
    terminal_decode(s.record0, &r0);
    terminal_copy_site_settings(&terminal, r0);
    // The menu must appear through the chosen entry's driver, not the one selected earlier for
    // record 0.
    io->select_driver();
  }
  int code = menu(s);
  if (!s.added) clear_screen();
  return code;
}

}  // namespace qx::setup
