// The size patch markers: an 11-character text, its zero byte and a 16-bit little-endian word,
// kept once in the writable data of the program so that QXOVL can find and rewrite the word.
// The words are read back through a volatile access, so a patched file takes effect.
#pragma once
#include <cstdint>

namespace qx::plat {

// The stack-size word that follows "STACKSIZE>>" and its zero byte, in bytes (as built: 9216).
// Calling it also links the overlay-area marker (the default of patchmark_ovr.cpp unless the
// program defines its own with QX_DEFINE_OVRBUFFER). Never fails.
uint16_t stack_size_word();

// The overlay-area word that follows "OVRBUFFER>>" and its zero byte, in 16-byte paragraphs
// (as built: 6284). There is no overlay area on Linux: the word is kept and patchable only.
// Never fails.
uint16_t ovrbuffer_word();

}  // namespace qx::plat

// The bytes of the overlay-area marker: "OVRBUFFER>>", its zero byte and the word.
extern "C" volatile unsigned char qx_ovrbuffer_marker[14];

// Defines the overlay-area marker with its word `paragraphs`, and ovrbuffer_word(), in the file
// that uses it. A program that needs another value than the default uses it once at namespace
// scope in its own main file; the default then stays out of the link.
// REQUIRES: used at most once per program, outside any namespace.
#define QX_DEFINE_OVRBUFFER(paragraphs)                                                     \
  extern "C" {                                                                              \
  __attribute__((used)) volatile unsigned char qx_ovrbuffer_marker[14] = {                  \
      'O', 'V', 'R', 'B', 'U', 'F', 'F', 'E', 'R', '>', '>', 0,                             \
      (unsigned char)((paragraphs) & 0xFF), (unsigned char)(((paragraphs) >> 8) & 0xFF)};   \
  }                                                                                         \
  uint16_t qx::plat::ovrbuffer_word() {                                                     \
    return uint16_t(qx_ovrbuffer_marker[12] | (qx_ovrbuffer_marker[13] << 8));              \
  }
