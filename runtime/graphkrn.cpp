// The graphics kernel binding: the control block and its two flags, the loader's steps that
// fill the control block and the kernel's data block, unloading after the kernel's shut-down,
// the common call entry with its load on first use, and the typed calls.
#include "runtime/graphkrn.h"

#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "platform/console.h"
#include "platform/krnload.h"

namespace qx {

// Keeps at most one graphics kernel loaded and passes the typed calls on to it. A typed call
// collects the addresses of its arguments and goes through graphics_kernel_call, which loads the
// default kernel on first use and then looks the function number up in the kernel's table. The
// control block holds the loader's flags and segment words; a nonzero KCB_DATA_SEGMENT is what the
// code here takes as "loaded". load() sets that word last, after the kernel has started, and
// unload() runs the shut-down function before it releases the kernel.
alignas(16) uint8_t graphics_kernel_control[GK_CONTROL_SIZE];

// Handed to kernel_start with its count. It holds the number of each typed call below and 442 for
// the shut-down; keep it in step with them, since a number without a table entry makes
// graphics_kernel_call return 0 and do nothing.
const uint16_t graphics_kernel_functions[] = {
    0,   1,   2,   3,   4,   9,   11,  13,  16,  20,  21,  25,  26,  27,  31,  35,  38,  39,  42,  45,
    46,  47,  48,  49,  51,  52,  58,  67,  73,  74,  93,  103, 104, 115, 116, 120, 121, 122, 127,
    129, 131, 132, 133, 134, 144, 149, 151, 155, 164, 165, 182, 185, 202, 204, 211, 215, 264, 442};
const size_t graphics_kernel_function_count =
    sizeof graphics_kernel_functions / sizeof graphics_kernel_functions[0];

namespace {

constexpr int SHUT_DOWN = 442;
const char DEFAULT_KERNEL[] = "gkxbcpl.krn";
const char ERROR_TEXT[] = "Kernel error.\r\n$";
const char RESIDENT_SIGNATURE[] = "Kvex RsvMem";

plat::GK_KERNEL_T kernel;
std::string explicit_name;
// False until kcb() has filled the control block; graphics_kernel_reset clears it to have the
// defaults written again.
bool control_ready = false;

// Gives the control block, filling it with defaults on first use. The helpers below reach the
// block through here, so none of them can see it before the defaults are in place.
uint8_t* kcb() {
  if (!control_ready) {
    std::memset(graphics_kernel_control, 0, sizeof graphics_kernel_control);
    std::memcpy(graphics_kernel_control + KCB_DEFAULT_NAME, DEFAULT_KERNEL, sizeof DEFAULT_KERNEL);
    put_le16(graphics_kernel_control + KCB_USE_DEFAULT, 1);
    put_le16(graphics_kernel_control + KCB_EXPLICIT_FLAG, 1);
    // The 16 bytes end with the '$' and leave out the terminating null; write_kernel_error stops
    // at that '$'.
    std::memcpy(graphics_kernel_control + KCB_ERROR_TEXT, ERROR_TEXT, 16);
    std::memcpy(graphics_kernel_control + KCB_SIGNATURE, RESIDENT_SIGNATURE, 12);
    control_ready = true;
  }
  return graphics_kernel_control;
}

uint16_t word(size_t at) { return get_le16(kcb() + at); }
void set_word(size_t at, uint16_t v) { put_le16(kcb() + at, v); }

// Segments are not addresses here: a block's segment is its paragraph number, kept out of
// the range of the loader's result codes, so that a load still reports it as the DOS loader
// did and a result of 256 or more always means "loaded".
uint16_t segment_of(const void* p) {
  // Only the low 16 bits of the paragraph number are kept: address 0x12345670 gives 0x4567.
  uint16_t seg = uint16_t(reinterpret_cast<uintptr_t>(p) >> 4);
  // A small number is lifted, 0x0042 to 0x0142. The result is therefore never 0, which
  // KCB_DATA_SEGMENT needs as its mark for "loaded".
  return seg < 0x100 ? uint16_t(seg | 0x100) : seg;
}

// A result of the loader: kept as the last result, and written to the kernel's error word
// while a kernel is loaded.
int loader_result(int result) {
  set_word(KCB_LAST_RESULT, uint16_t(result));
  if (word(KCB_DATA_SEGMENT) != 0 && kernel.data)
    put_le16(kernel.data + KDATA_ERROR_WORD, uint16_t(result));
  return result;
}

// Refuses while the busy word is set or when no kernel is loaded. The shut-down function runs
// first because the release takes the kernel away. Success returns KERNEL_UNLOADED directly, not
// through loader_result, so the last result stays 0.
int unload() {
  if (word(KCB_BUSY) != 0) return loader_result(plat::KERNEL_BUSY);
  if (word(KCB_DATA_SEGMENT) == 0) return loader_result(plat::KERNEL_WRONG_STATE);
  if (GK_FUNCTION shut_down = kernel.table.functions[SHUT_DOWN]) shut_down(0, nullptr);
  plat::kernel_release(&kernel);
  std::memset(kcb(), 0, 16);
  set_word(KCB_LAST_RESULT, 0);
  return plat::KERNEL_UNLOADED;
}

// Reads a kernel, links it to the control block and starts it. Returns the data segment, 256 or
// more, on success and a loader code otherwise. A second load is refused while a kernel is loaded:
// it has to be unloaded first.
int load() {
  if (word(KCB_DATA_SEGMENT) != 0) return loader_result(plat::KERNEL_WRONG_STATE);
  const char* name = word(KCB_USE_DEFAULT) ? reinterpret_cast<const char*>(kcb() + KCB_DEFAULT_NAME)
                                           : explicit_name.c_str();
  int rc = plat::kernel_read(name, &kernel);
  if (rc != 0) return loader_result(rc);
  std::memcpy(kcb() + KCB_HEADER, kernel.header_bytes, plat::KRN_HEADER_SIZE);
  uint16_t code_seg = segment_of(kernel.code), data_seg = segment_of(kernel.data);
  put_le16(kernel.code, data_seg);  // the kernel's code finds its data through its first word
  put_le16(kernel.data + KDATA_PAGE_WORD, 0x1000);
  const uintptr_t control = reinterpret_cast<uintptr_t>(kcb());
  // The control block's address is stored as offset and segment. The block is aligned to 16 bytes,
  // so the offset is 0.
  put_le16(kernel.data + KDATA_CONTROL, uint16_t(control & 0xF));
  put_le16(kernel.data + KDATA_CONTROL + 2, segment_of(kcb()));
  // A jump table entry takes four bytes with its segment in the upper word, so entry 3 gets
  // code_seg at byte 14 of the table.
  for (int n = 0; n < GK_FUNCTIONS; ++n) put_le16(kernel.data + KDATA_JUMP_TABLE + 4 * n + 2, code_seg);
  set_word(KCB_BUSY, 0);
  set_word(KCB_CODE_BLOCK, code_seg);
  set_word(KCB_CODE_SEGMENT, code_seg);
  set_word(KCB_DATA_BLOCK, data_seg);
  rc = plat::kernel_start(&kernel, kcb(), graphics_kernel_functions, graphics_kernel_function_count);
  // When the start fails the kernel is released and the six bytes from KCB_CODE_BLOCK are zeroed.
  // KCB_DATA_SEGMENT has not been set yet, so the next call tries a load again.
  if (rc != 0) {
    plat::kernel_release(&kernel);
    std::memset(kcb() + KCB_CODE_BLOCK, 0, 6);
    return loader_result(rc);
  }
  // From here on graphics_kernel_call uses the table instead of loading.
  set_word(KCB_DATA_SEGMENT, data_seg);
  set_word(KCB_DATA_SEGMENT_COPY, data_seg);
  set_word(KCB_LAST_RESULT, 0);
  return data_seg;
}

// "Kernel error." through the console, so that the screen's renderer knows what went out.
void write_kernel_error() {
  const uint8_t* text = kcb() + KCB_ERROR_TEXT;
  for (size_t i = 0; i < 16 && text[i] != '$'; ++i) {
    // Control characters such as the carriage return and line feed go out as codes, the rest as
    // text.
    if (text[i] < 0x20)
      plat::console_write_codes(text + i, 1);
    else
      plat::console_write_text(text + i, 1);
  }
  plat::console_flush();
}

// Calls function n with its arguments' addresses.
template <size_t N>
int call(int n, void* const (&argv)[N]) {
  // N comes from the braced list at the call, so the argument count cannot disagree with the
  // array.
  return graphics_kernel_call(n, int(N), argv);
}
int call0(int n) { return graphics_kernel_call(n, 0, nullptr); }
// Drops const so that names and source buffers fit the array of plain pointers.
void* in(const void* p) { return const_cast<void*>(p); }

}  // namespace

// Entry for the typed calls. With no kernel loaded it switches to the default name, so a kernel
// chosen by set_graphics_kernel_name must be loaded before the first call. If loading fails, the
// error text is written and the loader's code returned.
int graphics_kernel_call(int n, int argc, void* const* argv) {
  if (word(KCB_DATA_SEGMENT) == 0) {
    set_word(KCB_USE_DEFAULT, 1);
    int rc = load_graphics_kernel();
    if (word(KCB_DATA_SEGMENT) == 0) {
      write_kernel_error();
      return rc;
    }
  }
  // A number out of range or without a function gives 0, the same as a function that returns 0.
  if (n < 0 || n >= GK_FUNCTIONS || !kernel.table.functions[n]) return 0;
  return kernel.table.functions[n](argc, argv);
}

// Selects the kernel for the next load without loading it. A null or empty name leaves both flags
// 0, the combination that load_graphics_kernel takes as a request to unload.
void set_graphics_kernel_name(const char* name) {
  set_word(KCB_USE_DEFAULT, 0);
  explicit_name = name ? name : "";
  set_word(KCB_EXPLICIT_FLAG, explicit_name.empty() ? 0 : 1);
}

int load_graphics_kernel() {
  if (word(KCB_USE_DEFAULT) == 0 && word(KCB_EXPLICIT_FLAG) == 0) return unload();
  return load();
}

int load_graphics_kernel_file(const char* name) {
  set_graphics_kernel_name(name);
  int rc = load_graphics_kernel();
  // A successful load returns a segment, such as 0x4567, which becomes 0 here; smaller codes pass
  // through.
  return rc >= 0x100 ? 0 : rc;
}

void graphics_kernel_status(int16_t* first, int16_t* second) {
  // The test keeps a mere status query from loading the default kernel through fn20.
  if (word(KCB_DATA_SEGMENT) != 0) {
    graphics_kernel_fn20(first, second);
    return;
  }
  *first = plat::KERNEL_NONE_LOADED;
  *second = int16_t(word(KCB_LAST_RESULT));
}

int graphics_kernel_loaded() { return word(KCB_DATA_SEGMENT) != 0 ? 1 : 0; }

// Reads the picture straight from the table, so it never causes a load. Without a kernel the
// caller gets an empty picture whose path is an empty string, not null.
void graphics_kernel_picture(GK_PICTURE_T* out, int take) {
  if (word(KCB_DATA_SEGMENT) != 0 && kernel.table.picture) {
    kernel.table.picture(out, take);
    return;
  }
  *out = GK_PICTURE_T{};
  out->picture_path = "";
}

void graphics_kernel_reset() {
  if (word(KCB_DATA_SEGMENT) != 0) {
    // unload() refuses a busy kernel, so the word is cleared first.
    set_word(KCB_BUSY, 0);
    unload();
  }
  plat::kernel_release(&kernel);
  explicit_name.clear();
  // Makes the following kcb() rebuild the whole block, including the default name and both flags.
  control_ready = false;
  kcb();
}

// ---- the typed calls ----

int graphics_kernel_fn0(float x, float y, float r) { return call(0, {&x, &y, &r}); }
int graphics_kernel_fn1(float x, float y, float a, float b) { return call(1, {&x, &y, &a, &b}); }
int graphics_kernel_fn2(float x, float y, float a, float b) { return call(2, {&x, &y, &a, &b}); }
int graphics_kernel_fn3(float a) { return call(3, {&a}); }
int graphics_kernel_fn4() { return call0(4); }
int graphics_kernel_fn9(float a, float b) { return call(9, {&a, &b}); }
// Integer arguments are narrowed to 16 bits in a local whose address is passed, here and in the
// calls below: 40000 would arrive as -25536.
int graphics_kernel_fn11(int n) {
  int16_t v = int16_t(n);
  return call(11, {&v});
}
int graphics_kernel_fn13(int mode) {
  int16_t v = int16_t(mode);
  return call(13, {&v});
}
int graphics_kernel_fn16(int flag, int a, int b) {
  int16_t f = int16_t(flag), x = int16_t(a), y = int16_t(b);
  return call(16, {&f, &x, &y});
}
int graphics_kernel_fn20(int16_t* first, int16_t* second) {
  *first = *second = 0;
  // The results are zeroed before the call, as in the other calls with single result values, so
  // they read 0 when loading fails or the function is absent.
  return call(20, {first, second});
}
int graphics_kernel_fn21(float* x, float* y, int16_t* w) {
  *x = *y = 0;
  *w = 0;
  return call(21, {x, y, w});
}
int graphics_kernel_fn25(float* x, float* y, int16_t* w) {
  *x = *y = 0;
  *w = 0;
  return call(25, {x, y, w});
}
int graphics_kernel_fn26(int16_t cell[6]) {
  for (int i = 0; i < 6; ++i) cell[i] = 0;
  return call(26, {cell, cell + 1, cell + 2, cell + 3, cell + 4, cell + 5});
}
int graphics_kernel_fn27(float a, float b) { return call(27, {&a, &b}); }
int graphics_kernel_fn31(float a, float b) { return call(31, {&a, &b}); }
int graphics_kernel_fn35(float x, float y) { return call(35, {&x, &y}); }
int graphics_kernel_fn38(int x, int y, uint8_t* row, int mode) {
  int16_t dx = int16_t(x), dy = int16_t(y), m = int16_t(mode);
  // The row is itself the argument's address, unlike the numbers, which are passed through locals.
  return call(38, {&dx, &dy, row, &m});
}
int graphics_kernel_fn39(float x, float y, float a, int n) {
  int16_t v = int16_t(n);
  return call(39, {&x, &y, &a, &v});
}
int graphics_kernel_fn42(float a, float b) { return call(42, {&a, &b}); }
int graphics_kernel_fn45(float a) { return call(45, {&a}); }
int graphics_kernel_fn46(int foreground) {
  int16_t v = int16_t(foreground);
  return call(46, {&v});
}
int graphics_kernel_fn47(const char* name) { return call(47, {in(name)}); }
int graphics_kernel_fn48(int value) {
  int16_t v = int16_t(value);
  return call(48, {&v});
}
int graphics_kernel_fn49(int a) {
  int16_t v = int16_t(a);
  return call(49, {&v});
}
int graphics_kernel_fn51(int a, int b, int c, int d) {
  int16_t v[4] = {int16_t(a), int16_t(b), int16_t(c), int16_t(d)};
  return call(51, {v, v + 1, v + 2, v + 3});
}
int graphics_kernel_fn52(int foreground, int background) {
  int16_t f = int16_t(foreground), b = int16_t(background);
  return call(52, {&f, &b});
}
int graphics_kernel_fn58() { return call0(58); }
int graphics_kernel_fn67(float left, float bottom, float right, float top) {
  return call(67, {&left, &bottom, &right, &top});
}
int graphics_kernel_fn73(float* r) {
  *r = 0;
  return call(73, {r});
}
int graphics_kernel_fn74(int16_t* adapter) {
  *adapter = 0;
  return call(74, {adapter});
}
int graphics_kernel_fn93(int16_t* w) {
  *w = 0;
  return call(93, {w});
}
int graphics_kernel_fn103(const char* name) { return call(103, {in(name)}); }
int graphics_kernel_fn104(const char* name) { return call(104, {in(name)}); }
int graphics_kernel_fn115(int option, int value) {
  int16_t o = int16_t(option), v = int16_t(value);
  return call(115, {&o, &v});
}
int graphics_kernel_fn116(int mode, int16_t* w) {
  int16_t m = int16_t(mode);
  *w = 0;
  return call(116, {&m, w});
}
int graphics_kernel_fn120() { return call0(120); }
int graphics_kernel_fn121(float x, float y, int16_t* dx, int16_t* dy) {
  *dx = *dy = 0;
  return call(121, {&x, &y, dx, dy});
}
int graphics_kernel_fn122(int dx, int dy, float* x, float* y) {
  int16_t a = int16_t(dx), b = int16_t(dy);
  *x = *y = 0;
  return call(122, {&a, &b, x, y});
}
// The four values are in the order fn67 takes them, which the picture functions rely on to restore
// the window.
int graphics_kernel_fn127(float window[4]) {
  for (int i = 0; i < 4; ++i) window[i] = 0;
  return call(127, {window, window + 1, window + 2, window + 3});
}
int graphics_kernel_fn129(int a) {
  int16_t v = int16_t(a);
  return call(129, {&v});
}
int graphics_kernel_fn131(int a, int b) {
  int16_t x = int16_t(a), y = int16_t(b);
  return call(131, {&x, &y});
}
int graphics_kernel_fn132(float* x, float* y, int16_t* w) {
  *x = *y = 0;
  *w = 0;
  return call(132, {x, y, w});
}
int graphics_kernel_fn133(const char* name) { return call(133, {in(name)}); }
int graphics_kernel_fn134(int w) {
  int16_t v = int16_t(w);
  return call(134, {&v});
}
// Without a working kernel both values stay 0, which limits a saved picture to one pixel each way.
int graphics_kernel_fn144(int16_t* largest_x, int16_t* largest_y) {
  *largest_x = *largest_y = 0;
  return call(144, {largest_x, largest_y});
}
// The second value keeps its full 32 bits; only n is narrowed.
int graphics_kernel_fn149(int n, int32_t v) {
  int16_t a = int16_t(n);
  return call(149, {&a, &v});
}
int graphics_kernel_fn151(int16_t* colours) {
  *colours = 0;
  return call(151, {colours});
}
int graphics_kernel_fn155(float a) { return call(155, {&a}); }
// Both states and room are the caller's own variables, so what the kernel changes in them is seen
// after the call and is there for the next row.
int graphics_kernel_fn164(int16_t* state1, uint8_t* destination, int16_t* room, int16_t* state2,
                          const uint8_t* source, int count) {
  int16_t n = int16_t(count);
  return call(164, {state1, destination, room, state2, in(source), &n});
}
int graphics_kernel_fn165(int16_t* state1, uint8_t* destination, int16_t* position,
                          int16_t* state2, const uint8_t* source, int length) {
  int16_t n = int16_t(length);
  return call(165, {state1, destination, position, state2, in(source), &n});
}
int graphics_kernel_fn182(int x1, int x2, int y, uint8_t* row) {
  int16_t a = int16_t(x1), b = int16_t(x2), c = int16_t(y);
  return call(182, {&a, &b, &c, row});
}
int graphics_kernel_fn185(uint8_t c) { return call(185, {&c}); }
int graphics_kernel_fn202() { return call0(202); }
int graphics_kernel_fn204(const char* name) { return call(204, {in(name)}); }
int graphics_kernel_fn211(uint8_t* row, const uint8_t* pixels, int width) {
  int16_t w = int16_t(width);
  return call(211, {row, in(pixels), &w});
}
// The ten words go as one argument, not as ten addresses in the way of fn26, and are not zeroed
// beforehand.
int graphics_kernel_fn215(int16_t record[10]) { return call(215, {record}); }
int graphics_kernel_fn264(int16_t* size, int n) {
  int16_t v = int16_t(n);
  *size = 0;
  return call(264, {size, &v});
}

}  // namespace qx
