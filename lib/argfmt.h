// Texts with arguments that come from outside the program (a UI program's message texts):
// each text is checked once, when it is loaded, against the kinds of the arguments its
// callers pass, and then formatted into a bounded buffer. A text is never used as a printf
// format: a conversion that does not fit its argument is written as it stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// One argument: a text or a number. The signature of a text is a string of kinds, "s" for a
// text and "d" for a number, in the order the callers pass them ("sds": text, number, text).
struct FORMAT_ARG_T {
  const char* text = nullptr;  // for a text argument (null counts as empty)
  int64_t number = 0;          // for a number argument
  static FORMAT_ARG_T of(const char* t) { return {t, 0}; }
  static FORMAT_ARG_T of(int64_t n) { return {nullptr, n}; }
};

// A checked text: literal runs and conversions, each conversion bound to its argument.
struct TEXT_FORMAT_T {
  struct PIECE_T {
    std::string literal;  // written as it stands when `argument` is -1
    int argument = -1;    // the argument this conversion formats
    char conversion = 0;  // 's', 'd', 'i', 'u', 'x', 'X', 'o' or 'c'
    bool left = false, plus = false, blank = false, zero = false, alternate = false;
    int width = -1, precision = -1;
  };
  std::vector<PIECE_T> pieces;
  bool defined = false;   // false: no text was loaded
};

// Widths and precisions above this are not conversions the system writes.
constexpr int FORMAT_FIELD_LIMIT = 255;

// Checks `text` (null: not defined) against `signature`. The k-th conversion belongs to the
// k-th argument: it is kept when its kind fits ("%s" a text; "%d", "%i", "%u", "%x", "%X", "%o",
// "%c", also with "h", "l" or "ll", a number) and its width and precision are plain numbers of
// at most 255; otherwise, and past the last argument, it is literal text. "%%" is a "%".
TEXT_FORMAT_T check_text_format(const char* text, const char* signature);

// Formats a checked text into `out` (size bytes, always terminated, output cut to fit) and
// returns the length written. `args` must follow the signature the text was checked with.
size_t format_text(const TEXT_FORMAT_T& format, const std::vector<FORMAT_ARG_T>& args, char* out,
                   size_t size);

}  // namespace qx
