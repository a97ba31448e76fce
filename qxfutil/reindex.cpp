// QXSORT from QXMAINT: the index selection of the reindex screen, the list file QXSORT reads,
// the run with its log, and the header check and repair that end in a QXSORT run on the
// repaired file. Paths go into the list only where QXSORT reads them as one word.
#include "qxfutil/reindex.h"

#include <cstring>
#include <random>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/progexec.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/rebuild.h"
#include "qxsort/iload.h"

namespace qx {

// Drives QXSORT for the reindex screen and for header repair. The chosen indexes sit in one mask
// per file; they become lines of a temporary list file, QXSORT runs on that list and its log is
// scanned for trouble and then shown. The header check reads the .DAT directly and returns result
// bits, which decide what the repair restores from the .HDR copy or computes from the file size. A
// repaired count ends in a QXSORT run of its own. These two names hold the current list and log,
// and an empty name means there is none.
std::string sort_list_name, sort_log_name;

namespace {

// Index i is bit i - 1. The three tables are indexed by file number, and valid_file guards access
// from outside.
uint16_t selected_mask[REINDEX_FILES];
uint16_t undefined_mask[REINDEX_FILES];
bool loaded_flag[REINDEX_FILES];
int selected_count = 0;

bool valid_file(int n) { return n >= 0 && n < REINDEX_FILES; }

constexpr size_t SORT_LINE_MAX = 127;  // QXSORT reads a line into 128 bytes

// A new file with an unpredictable relative name in the current directory, created
// exclusively (mode 0600) and closed; its name, or "" when none could be made.
std::string make_temporary(const char* prefix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = prefix;
    for (int k = 0; k < 5; ++k) name += letters[rd() % 36];
    name += ".TMP";
    int h = plat::file_ops().open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE |
                                                    plat::OPEN_EXCLUSIVE | plat::OPEN_PRIVATE,
                                  nullptr);
    // A name already taken leads to another try, up to 64 in all; any other failure, such as a
    // directory without write access, would repeat and ends at once.
    if (h == -EEXIST) continue;
    if (h < 0) return "";
    plat::file_ops().close(h);
    return name;
  }
  return "";
}

void remove_name(std::string* name) {
  if (!name->empty()) plat::file_ops().unlink(name->c_str());
  name->clear();
}

// Writes `text` over the temporary `name` (made by make_temporary). 0, or 1.
int write_temporary(const std::string& name, const std::string& text) {
  // Opened without the create flag, so the file must still exist and keeps the private mode it was
  // made with.
  int h = plat::file_ops().open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_TRUNCATE, nullptr);
  if (h < 0) return 1;
  bool ok = plat::file_ops().write_at(h, text.data(), text.size(), 0) == int64_t(text.size());
  // A close can be the first to report a failed write, so it counts as much as a short write does.
  if (plat::file_ops().close(h) != 0) ok = false;
  return ok ? 0 : 1;
}

// The list line of one file: its number, and its indexes unless all are chosen.
std::string file_line(int n, uint16_t mask, int b, int d) {
  std::string line = std::to_string(n) + " ";
  if (mask != ALL_INDEXES) {
    line += "-i ";
    for (int i = 1; i <= 15; ++i)
      if (mask & (1u << (i - 1))) line += std::to_string(i) + " ";
  }
  // File 12 with mask 0x0005, b = 1 and d = 0 gives "12 -i 1 3 -ba -db ". The & 3 and & 1 keep the
  // lookups inside their strings.
  line += std::string("-b") + "baif"[b & 3] + " -d" + "ba"[d & 1] + " ";
  return line;
}

// The data file's full name, found beside where the search path finds it, or "".
std::string dat_path_of(FILE_REF_T ref) {
  std::string name = std::string(root_name(ref)) + ".DAT";
  // A file that is not found may leave an error pending. It is cleared, as the empty name says the
  // same, but an error that was there before the call is kept.
  bool was = error_pending();
  const char* found = find_file_path(name.c_str());
  if (!was && error_pending()) clear_error();
  return found ? std::string(found) : std::string();
}

bool exists(const std::string& name) { return plat::file_ops().kind(name.c_str()) == plat::KIND_REGULAR; }

// Opens the .DAT for exclusive use (deny-write sharing); error 75, or 8275 when another
// program holds it. 0 or 1.
int open_exclusive(DBFILE_T* dat, const std::string& name) {
  swap_share_mode(SHARE_DENY_WRITE);
  push_open_mode(plat::OPEN_READ_WRITE);
  int failed = dbfile_open(dat, name.c_str());
  pop_open_mode();
  restore_share_mode();
  // An open that fell back to read-only does not count, since a repair has to write.
  if (!failed && !dat->read_only) return 0;
  if (!failed) dbfile_close(dat);
  clear_error();
  // This second open, in the caller's own modes, is a probe that separates 75 from 8275: a file
  // that opens now exists but could not be had for exclusive writing. It is closed again at once.
  if (dbfile_open(dat, name.c_str())) {
    clear_error();
    set_error(75);
  } else {
    dbfile_close(dat);
    set_error(8275);
  }
  set_error_detail(name.c_str());
  return 1;
}

}  // namespace

void set_index_selected(int n, int bit, bool on) {
  if (!valid_file(n) || bit < 0 || bit > 15) return;
  uint16_t b = uint16_t(1u << bit);
  // The count moves only when the bit really changes, so choosing an index twice counts it once.
  bool was = (selected_mask[n] & b) != 0;
  if (on && !was) selected_count++;
  if (!on && was) selected_count--;
  selected_mask[n] = on ? uint16_t(selected_mask[n] | b) : uint16_t(selected_mask[n] & ~b);
}
bool index_selected(int n, int bit) { return valid_file(n) && bit >= 0 && bit <= 15 && (selected_mask[n] >> bit) & 1; }
uint16_t selected_indexes(int n) { return valid_file(n) ? selected_mask[n] : 0; }
int selected_index_count() { return selected_count; }
void clear_index_selection() {
  std::memset(selected_mask, 0, sizeof selected_mask);
  selected_count = 0;
}
void set_index_undefined(int n, int bit, bool on) {
  if (!valid_file(n) || bit < 0 || bit > 15) return;
  uint16_t b = uint16_t(1u << bit);
  undefined_mask[n] = on ? uint16_t(undefined_mask[n] | b) : uint16_t(undefined_mask[n] & ~b);
}
bool index_undefined(int n, int bit) { return valid_file(n) && bit >= 0 && bit <= 15 && (undefined_mask[n] >> bit) & 1; }
void clear_undefined_masks() { std::memset(undefined_mask, 0, sizeof undefined_mask); }
void set_definitions_loaded(int n, bool loaded) { if (valid_file(n)) loaded_flag[n] = loaded; }
bool definitions_loaded(int n) { return valid_file(n) && loaded_flag[n]; }
void clear_loaded_flags() { std::memset(loaded_flag, 0, sizeof loaded_flag); }

// Turns a choice of all defined indexes into ALL_INDEXES, for which file_line writes no -i part.
// With undefined mask 0xFFF8 the complement is 0x0007, so choosing indexes 1 to 3 is a full
// choice. Files whose definitions are not loaded are left alone, as their undefined mask says
// nothing yet.
void normalize_selection() {
  for (int n = 1; n < REINDEX_FILES; ++n)
    if (loaded_flag[n] && selected_mask[n] && selected_mask[n] == uint16_t(~undefined_mask[n]))
      selected_mask[n] = ALL_INDEXES;
}

bool path_fits_sort_line(const std::string& path, size_t rest) {
  // The 3 stands for the "-p " written before the path, so with rest 0 a path may have up to 124
  // characters. A leading "-" could be read as an option.
  if (path.empty() || path[0] == '-' || 3 + path.size() + rest > SORT_LINE_MAX) return false;
  for (unsigned char c : path)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

void close_file_handles(FILE_REF_T ref) {
  FCB_T* f = definition_block(ref);
  if (!f) return;
  // Only the pool's handles are closed; the control block stays, so the definition remains loaded
  // while QXSORT, a separate process, works on the files.
  if (f->dat) file_pool_close(f->dat);
  if (f->vld) file_pool_close(f->vld);
}

int write_sort_line(const std::string& line) {
  remove_name(&sort_list_name);
  sort_list_name = make_temporary("L");
  if (sort_list_name.empty()) return 1;
  // After a failed write the name stays in sort_list_name, so that the next remove_name on it
  // deletes the partial file.
  return write_temporary(sort_list_name, line + "\r\n");
}

int write_sort_list(int b, int d) {
  std::string text;
  for (int n = 1; n < REINDEX_FILES; ++n) {
    if (!selected_mask[n]) continue;
    FILE_REF_T ref = file_ref(n);
    // Files without a loaded definition have no handles to give up here.
    if (test_status(ref, ST_LOADED)) close_file_handles(ref);
    text += file_line(n, selected_mask[n], b, d) + "\r\n";
  }
  remove_name(&sort_list_name);
  sort_list_name = make_temporary("L");
  if (sort_list_name.empty()) return 1;
  return write_temporary(sort_list_name, text);
}

bool run_sort_and_scan_log() {
  maint_hooks.please_wait(true, 16423, "QXSORT");
  remove_name(&sort_log_name);
  // The log is created here, exclusively and under an unpredictable name, before QXSORT is told to
  // write to it.
  sort_log_name = make_temporary("S");
  bool problems = false;
  if (sort_log_name.empty()) {
    maint_hooks.error_box(24578, "", 0);
    remove_name(&sort_list_name);
    maint_hooks.please_wait(false, 0, "");
    return true;
  }
  maint_hooks.console(true);
  std::string path;
  // Stays -1 when the program is not found, which ends in the same box 16448 as a failed run.
  int result = -1;
  if (plat::find_system_program("qxsort", &path) == 0) {
    // A status of 3 is an ordinary exit code and the log is read; 139 is 128 + 11, a run ended by
    // signal 11, and counts as not run.
    int status = plat::process_ops().spawn_wait(
        path.c_str(), {"qxsort", "-c", "-q", "-l", sort_log_name, "-f", sort_list_name}, 0);
    // As through the command processor: any exit code counts as run; a signal does not.
    result = (status < 0 || (status > 128 && status <= 128 + 64)) ? 1 : 0;
  }
  // QXSORT has finished with the list, so it is deleted whatever the result; the log is kept for
  // the caller.
  remove_name(&sort_list_name);
  maint_hooks.console(false);
  CHANNEL_T log;
  channel_reset(&log);
  if (result == 0) open_channel(&log, sort_log_name.c_str(), CHANNEL_INPUT);
  if (result != 0 || channel_status(&log)) {
    clear_error();
    maint_hooks.error_box(16448, "QXSORT", 0);
    problems = true;
  } else {
    bool finished = false;
    char line[256];
    for (;;) {
      size_t got = channel_read_line(&log, line, sizeof line);
      // Zero bytes alone may be an empty line; the log ends only when the channel reports a status
      // as well.
      if (got == 0 && channel_status(&log)) break;
      std::string word(line, strcspn(line, " "));
      if (word == "BADORDUP") problems = true;
      if (word == "ENDSORTLOG") finished = true;
    }
    clear_error();
    if (problems) maint_hooks.error_box(20547, sort_log_name.c_str(), 0);
    if (!finished) maint_hooks.error_box(20571, sort_log_name.c_str(), 0);
  }
  close_channel(&log);
  clear_error();
  maint_hooks.please_wait(false, 0, "");
  return problems;
}

int show_sort_log(std::vector<std::string>* lines) {
  CHANNEL_T log;
  channel_reset(&log);
  open_channel(&log, sort_log_name.c_str(), CHANNEL_INPUT);
  if (channel_status(&log)) {
    close_channel(&log);
    clear_error();
    return 1;
  }
  char line[256];
  for (;;) {
    size_t got = channel_read_line(&log, line, sizeof line);
    if (got == 0 && channel_status(&log)) break;
    // The first 12 characters of a line, which hold the keywords looked for in the scan, are cut:
    // a line of 20 keeps its last 8, and one of 12 or fewer becomes empty.
    lines->push_back(got > 12 ? std::string(line + 12, got - 12) : std::string());
  }
  close_channel(&log);
  clear_error();
  return 0;
}

int run_reindex(int b, int d) {
  // Must come before the list is written, because file_line decides by the mask whether to name
  // the indexes.
  normalize_selection();
  if (write_sort_list(b, d)) {
    remove_name(&sort_list_name);
    return 1;
  }
  // After problems the log is left on disk, since the box shown to the user names it.
  if (run_sort_and_scan_log()) return 1;
  maint_hooks.exit_status(EXIT_OPEN, "");
  std::vector<std::string> lines;
  int failed = show_sort_log(&lines);
  if (failed) {
    maint_hooks.status_line(maint_format(16415, "s", {FORMAT_ARG_T::of(sort_log_name.c_str())}));
  } else {
    for (const std::string& line : lines) maint_hooks.status_line(line);
    // Deleted only once its lines were read; when reading failed, the status line gives the name
    // of the log that remains.
    remove_name(&sort_log_name);
  }
  maint_hooks.exit_status(EXIT_SHOW, "");
  return failed;
}

namespace {

// The line of a header repair's result.
int repair_text(int result) {
  // Results 0 to 4 pick their text by position; anything else is shown like result 1.
  static const int texts[] = {24594, 24595, 24596, 24597, 24598};
  return result >= 0 && result <= 4 ? texts[result] : 24595;
}

}  // namespace

void check_headers(const std::vector<int>& files) {
  maint_hooks.exit_status(EXIT_OPEN, "");
  maint_hooks.task_window(TASK_OPEN, maint_text(24590));
  for (int n : files) {
    FILE_REF_T ref = file_ref(n);
    const std::string logical = logical_name(ref);
    const FORMAT_ARG_T name = FORMAT_ARG_T::of(logical.c_str());
    auto line = [&](int text) { maint_hooks.status_line(maint_format(text, "s", {name})); };
    maint_hooks.task_window(TASK_TEXT, maint_format(24591, "s", {name}));
    int result = check_file_header(ref);
    // The result already carries the outcome. An error left pending would keep repair_file_header
    // from writing the header and would show up again under a later file.
    clear_error();
    if (result == 0) {
      line(24588);
    } else if (result == 1) {
      line(24589);
    } else if (result == 8) {
      line(24595);
    } else if (result & 6) {
      // Bits 2 and 4 can both be set: result 6 prints both lines and asks for both repairs in one
      // call.
      if (result & 2) line(24592);
      if (result & 4) line(24593);
      int repaired = repair_file_header(ref, (result & 4) != 0, (result & 2) != 0);
      if (repaired == 2)
        maint_hooks.status_line(maint_format(24596, "sd", {name, FORMAT_ARG_T::of(int64_t(n))}));
      else
        line(repair_text(repaired));
      // The repair's own error gets an extra line and is cleared, so the next file starts without
      // one.
      if (error_pending()) {
        int error = error_number();
        clear_error();
        maint_hooks.status_line(maint_error_line(error));
      }
    }
    // Asked between files, so a repair that has begun is finished before the loop stops.
    if (maint_hooks.cancelled()) break;
  }
  maint_hooks.task_window(TASK_CLOSE, "");
  maint_hooks.exit_status(EXIT_SHOW, "");
}

// Returns 0 for a header that matches its checksums, 1 for a file without them and 8 when it
// cannot be opened or read, with the error left pending. Otherwise bit 4 marks a damaged header
// and bit 2 damaged counts.
int check_file_header(FILE_REF_T ref) {
  std::string name = dat_path_of(ref);
  if (name.empty()) name = std::string(root_name(ref)) + ".DAT";
  DBFILE_T dat;
  if (open_exclusive(&dat, name)) return 8;
  std::vector<uint8_t> image(FCB_IMAGE_SIZE, 0);
  int st = 255;
  int result;
  if (dbfile_read_at(&dat, image.data(), HDR_PROBE_SIZE, 0, &st) != HDR_PROBE_SIZE || st) {
    set_error(75);
    result = 8;
  } else if (image[H_LAYOUT_MARK] == 0) {
    result = 1;
  } else {
    uint8_t status = 255;
    int64_t size = file_size(&dat, &status);
    // Clamped at both ends: a negative size gives 0, which the length test below turns into result
    // 8, and a long file is read no further than the image holds.
    size_t want = size_t(std::min<int64_t>(std::max<int64_t>(size, 0), int64_t(FCB_IMAGE_SIZE)));
    if (dbfile_read_at(&dat, image.data(), want, 0, &st) != want || st || want < HDR_FIXED_SIZE) {
      set_error(75);
      result = 8;
    } else if (image[H_CHECKSUMS] == CHECKSUMS_ON || exists(with_extension(name, ".HDR"))) {
      // Reached with the checksum byte on or with a .HDR beside the .DAT, so a damaged byte alone
      // does not make the file pass for one without checksums.
      result = 0;
      int nf = image[H_NF];
      // A field count that needs more header than was read already proves damage, and the CRC is
      // then not computed.
      if (header_defined_size(nf) > want || check_header_crc(image.data())) result |= 4;
      bool big = image[H_BYTE_ORDER] != 1;
      // The image is still in the file's own byte order, so both words are read accordingly. Word
      // 16 holds the CRC of the first 16 bytes and word 18 must be zero.
      uint16_t word16 = big ? get_be16(&image[16]) : get_le16(&image[16]);
      uint16_t word18 = big ? get_be16(&image[18]) : get_le16(&image[18]);
      if (header_crc16(image.data(), 16) != word16 || word18 != 0) result |= 2;
    } else {
      result = 1;
    }
  }
  dbfile_close(&dat);
  return result;
}

// Returns 0 with the copy's header in f, 3 when the copy cannot be opened and 4 when it is
// damaged. The block is untouched until size and CRC have passed, but a failure of
// check_header_image leaves it overwritten.
int load_header_copy(const char* name, FCB_T* f) {
  DBFILE_T copy;
  if (dbfile_open(&copy, name)) {
    clear_error();
    return 3;
  }
  std::vector<uint8_t> image(3072, 0);
  uint8_t status = 255;
  int64_t size = file_size(&copy, &status);
  size_t want = size_t(std::min<int64_t>(std::max<int64_t>(size, 0), 3072));
  int st = 255;
  size_t got = dbfile_read_at(&copy, image.data(), want, 0, &st);
  dbfile_close(&copy);
  if (got < HDR_FIXED_SIZE || header_defined_size(image[H_NF]) > got || check_header_crc(image.data())) return 4;
  uint8_t mode = f->image[H_MODE];
  // The CRC was checked on the bytes as stored, so swap_header may run only from here on.
  // FCB_IMAGE_SIZE must not exceed the 3072 bytes of the buffer.
  std::memcpy(f->image, image.data(), FCB_IMAGE_SIZE);
  swap_header(f->image);
  // The mode belongs to this block and not to the file, so the value it had before the copy is put
  // back.
  f->image[H_MODE] = mode;
  if (check_header_image(f->image)) {
    clear_error();
    return 4;
  }
  return 0;
}

int repair_file_header(FILE_REF_T ref, bool fix_header, bool fix_counts) {
  std::string name = dat_path_of(ref);
  if (name.empty()) name = std::string(root_name(ref)) + ".DAT";
  auto* dat = new DBFILE_T;
  if (open_exclusive(dat, name)) {
    delete dat;
    return 1;
  }
  FCB_T block;
  // The copy beside the .DAT only: another directory's copy is not this file's.
  int copy = load_header_copy(with_extension(name, ".HDR").c_str(), &block);
  if (copy) {
    dbfile_close(dat);
    delete dat;
    clear_error();
    return copy;
  }
  int32_t count = 0;
  if (fix_counts) {
    uint8_t status = 255;
    // m is the length after the 3072 bytes of header.
    int64_t m = file_size(dat, &status) - 3072;
    int L = fcb_record_length(&block);
    int64_t c;
    // Record 0 is not counted, hence the - 1. A compressed file has 4 bytes per record here, so m
    // = 400 gives 99. With L = 100 and 5 records per block, m = 5320 gives 10 * 5 + 200 / 100 - 1
    // = 51. With L = 128, m = 1280 gives 9.
    if (fcb_compression(&block)) c = m / 4 - 1;
    else if (L % 128) c = (m / 512) * fcb_records_per_block(&block) + (m % 512) / L - 1;
    else c = m / L - 1;
    // A .DAT shorter than its header and record 0 holds no records.
    count = c < 0 ? 0 : int32_t(std::min<int64_t>(c, INT32_MAX));
    // The size cannot tell which records were deleted, so all are counted as in use and the
    // deleted head is zeroed. With the header also under repair the values go into the block and
    // are written with it below.
    if (fix_header) {
      fcb_set_u32(&block, H_HIGHEST, uint32_t(count));
      fcb_set_u32(&block, H_IN_USE, uint32_t(count));
      fcb_set_u32(&block, H_DELETED_HEAD, 0);
    } else {
      // Only the counts are damaged, so just this area at the start of the .DAT is rewritten, in
      // the file's byte order and with the CRC in the place where check_file_header looks for it.
      uint8_t dyn[DYNAMIC_SIZE] = {};
      bool big = fcb_big_endian(&block);
      auto put32 = [&](uint8_t* p, uint32_t v) { big ? put_be32(p, v) : put_le32(p, v); };
      put32(dyn + 0, uint32_t(count));
      put32(dyn + 4, 0);
      put32(dyn + 8, uint32_t(count));
      put32(dyn + 12, fcb_u32(&block, H_MAX_RECORDS));
      uint16_t crc = header_crc16(dyn, 16);
      big ? put_be16(dyn + 16, crc) : put_le16(dyn + 16, crc);
      if (dbfile_write_at(dat, dyn, DYNAMIC_SIZE, 0)) set_error(78);
    }
  }
  if (fix_header && !error_pending()) {
    block.dat = dat;
    // The counts in the .HDR copy may be older than the data, so the intact ones in the .DAT
    // replace them before the header is written.
    if (!fix_counts) read_dynamic_header(&block);
    // The .HDR is rewritten only after the .DAT's header was written, so a failure there leaves
    // the good copy as it was.
    if (!error_pending() && !write_header_to(&block, dat) && fcb_checksums_on(&block)) {
      // The copy goes beside the .DAT it belongs to.
      std::vector<uint8_t> image(FCB_IMAGE_SIZE);
      size_t size = encode_header_image(&block, image.data());
      DBFILE_T hdr;
      if (dbfile_create(&hdr, with_extension(name, ".HDR").c_str()) ||
          dbfile_write_at(&hdr, image.data(), size, 0))
        set_error(4148);
      dbfile_close(&hdr);
    }
    // The block only borrowed the file, which is closed and deleted below.
    block.dat = nullptr;
  }
  // The exclusive open has to end before QXSORT, a separate process, can work on the file.
  dbfile_close(dat);
  delete dat;
  if (error_pending()) return 1;
  // Without a new count, or with no records, there is nothing to sort again.
  if (!fix_counts || count <= 0) return 0;
  std::string stem = with_extension(name, "");
  // The path names exactly the file that was repaired; the file number is used when QXSORT could
  // not read the path as one word.
  std::string line = path_fits_sort_line(stem, 0) ? "-p " + stem : std::to_string(ref.file);
  // The header is already repaired at this point, so a failing sort gives 2 and leaves any log on
  // disk for the user.
  if (write_sort_line(line) || run_sort_and_scan_log()) return 2;
  remove_name(&sort_log_name);
  return 0;
}

}  // namespace qx
