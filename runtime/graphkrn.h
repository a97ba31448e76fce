// The graphics kernel binding: the kernel control block, loading and unloading the kernel
// (on first use with the default name), the status query, the common call entry and a typed
// call for each kernel function that the graphics commands and the graphics text driver use.
// Each typed call passes its arguments by reference (picture buffers as they are), clears
// its result places first, and returns the kernel's 16-bit result, or the load result when
// no kernel could be loaded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gkabi.h"

namespace qx {

// The kernel control block: a record whose layout the kernel may read.
enum : size_t {
  KCB_BUSY = 0,               // an unload is refused while not 0
  KCB_DATA_SEGMENT = 2,       // 0 = no kernel loaded
  KCB_DATA_SEGMENT_COPY = 4,
  KCB_DEFAULT_NAME = 16,      // "gkxbcpl.krn"
  KCB_EXPLICIT_NAME = 28,
  KCB_USE_DEFAULT = 32,
  KCB_EXPLICIT_FLAG = 34,
  KCB_CODE_BLOCK = 36,
  KCB_CODE_SEGMENT = 38,
  KCB_DATA_BLOCK = 40,
  KCB_HANDLE = 42,
  KCB_HEADER = 44,            // copy of the kernel file's header
  KCB_LAST_RESULT = 58,
  KCB_ERROR_TEXT = 60,        // "Kernel error.\r\n$"
  KCB_RESIDENT_ENTRY = 76,
  KCB_SIGNATURE = 80,         // "Kvex RsvMem"
};

// Places in the kernel's data block that the loader fills.
enum : size_t {
  KDATA_JUMP_TABLE = 0,       // 514 far pointers; the loader writes every segment half
  KDATA_CONTROL = 2068,       // far pointer to the control block
  KDATA_ERROR_WORD = 2082,    // results 2 and 3 while a kernel is loaded
  KDATA_PAGE_WORD = 3708,     // set to 1000h
};

extern uint8_t graphics_kernel_control[GK_CONTROL_SIZE];

// The common entry: loads the default kernel when none is loaded (writing "Kernel error."
// when that fails, and returning the load result), then calls function n.
int graphics_kernel_call(int n, int argc, void* const* argv);

// set_graphics_kernel_name, then load_graphics_kernel: 0 on success, else the result code.
// An empty name unloads the kernel.
int load_graphics_kernel_file(const char* name);
// The explicit kernel name (copied), use-default off, the explicit-name flag on unless empty.
void set_graphics_kernel_name(const char* name);
// Loads, or with both flags 0 unloads: the data segment (a value of 256 or more) after a
// load, 0 after an unload, else a result code (2 busy, 3 wrong state, 8, 10 + DOS error, 16).
int load_graphics_kernel();
// Loaded: kernel function 20; else first := 180 and second := the last load result.
void graphics_kernel_status(int16_t* first, int16_t* second);
// 1 while a kernel is loaded.
int graphics_kernel_loaded();
// The loaded kernel's picture (an empty one without a kernel); take clears its changed flag.
void graphics_kernel_picture(GK_PICTURE_T* out, int take);

// The typed calls, by kernel function number (the graphics commands' uses in brackets).
int graphics_kernel_fn0(float x, float y, float r);                   // circle
int graphics_kernel_fn1(float x, float y, float a, float b);          // ellipse
int graphics_kernel_fn2(float x, float y, float a, float b);          // rectangle
int graphics_kernel_fn3(float a);
int graphics_kernel_fn4();                                            // clear
int graphics_kernel_fn9(float a, float b);                            // line by
int graphics_kernel_fn11(int n);                                      // line style
int graphics_kernel_fn13(int mode);                                   // graphics mode
int graphics_kernel_fn16(int flag, int a, int b);                     // text cursor
int graphics_kernel_fn20(int16_t* first, int16_t* second);            // status
int graphics_kernel_fn21(float* x, float* y, int16_t* w);             // position
int graphics_kernel_fn25(float* x, float* y, int16_t* w);             // world position
int graphics_kernel_fn26(int16_t cell[6]);                            // text cell
int graphics_kernel_fn27(float a, float b);                           // line to
int graphics_kernel_fn31(float a, float b);                           // move (path)
int graphics_kernel_fn35(float x, float y);                           // move
int graphics_kernel_fn38(int x, int y, uint8_t* row, int mode);       // put a row
int graphics_kernel_fn39(float x, float y, float a, int n);           // filled circle
int graphics_kernel_fn42(float a, float b);                           // point
int graphics_kernel_fn45(float a);
int graphics_kernel_fn46(int foreground);
int graphics_kernel_fn47(const char* name);                           // font
int graphics_kernel_fn48(int value);                                  // fill style
int graphics_kernel_fn49(int a);                                      // write mode
int graphics_kernel_fn51(int a, int b, int c, int d);                 // text size
int graphics_kernel_fn52(int foreground, int background);
int graphics_kernel_fn58();
int graphics_kernel_fn67(float left, float bottom, float right, float top);  // world window
int graphics_kernel_fn73(float* r);                                   // aspect
int graphics_kernel_fn74(int16_t* adapter);
int graphics_kernel_fn93(int16_t* w);
int graphics_kernel_fn103(const char* name);                          // write PNG
int graphics_kernel_fn104(const char* name);                          // read PNG
int graphics_kernel_fn115(int option, int value);                     // printer option
int graphics_kernel_fn116(int mode, int16_t* w);                      // rotation flag
int graphics_kernel_fn120();
int graphics_kernel_fn121(float x, float y, int16_t* dx, int16_t* dy);
int graphics_kernel_fn122(int dx, int dy, float* x, float* y);
int graphics_kernel_fn127(float window[4]);
int graphics_kernel_fn129(int a);                                     // line width
int graphics_kernel_fn131(int a, int b);
int graphics_kernel_fn132(float* x, float* y, int16_t* w);
int graphics_kernel_fn133(const char* name);                          // display driver
int graphics_kernel_fn134(int w);
int graphics_kernel_fn144(int16_t* largest_x, int16_t* largest_y);
int graphics_kernel_fn149(int n, int32_t v);
int graphics_kernel_fn151(int16_t* colours);
int graphics_kernel_fn155(float a);
int graphics_kernel_fn164(int16_t* state1, uint8_t* destination, int16_t* room, int16_t* state2,
                          const uint8_t* source, int count);
int graphics_kernel_fn165(int16_t* state1, uint8_t* destination, int16_t* position,
                          int16_t* state2, const uint8_t* source, int length);
int graphics_kernel_fn182(int x1, int x2, int y, uint8_t* row);
int graphics_kernel_fn185(uint8_t c);                                 // draw a character
int graphics_kernel_fn202();                                          // print
int graphics_kernel_fn204(const char* name);                          // printer driver
int graphics_kernel_fn211(uint8_t* row, const uint8_t* pixels, int width);
int graphics_kernel_fn215(int16_t record[10]);
int graphics_kernel_fn264(int16_t* size, int n);

// The function numbers a kernel must have to be loaded.
extern const uint16_t graphics_kernel_functions[];
extern const size_t graphics_kernel_function_count;

// Unloads whatever is loaded and puts the control block back as at start-up (tests).
void graphics_kernel_reset();

}  // namespace qx
