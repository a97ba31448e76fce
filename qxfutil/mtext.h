// QXMAINT's texts by number, as the work model and the report read them: a source that the
// program points at its UI program's texts, each text checked once against the arguments its
// callers pass and then formatted into a bounded buffer; and the five text slots.
#pragma once
#include <initializer_list>
#include <string>

#include "lib/argfmt.h"

namespace qx {

// Text n of the UI program, null when it has none. Null source: no texts.
using MAINT_TEXT_SOURCE = const char* (*)(int n);
void set_maint_text_source(MAINT_TEXT_SOURCE source);

// Text n as it stands ("" when none).
const char* maint_text(int n);

// Text n formatted with `args` of the kinds in `signature` ("s" text, "d" number).
std::string maint_format(int n, const char* signature, std::initializer_list<FORMAT_ARG_T> args);

// The exit-status window's line for error `error`: "Error #%d: %s." with its text from the
// error-text files, trailing blanks cut.
std::string maint_error_line(int error);

// The text slots: 8232 (field 0's name), 8210 (a field without a name, with its number),
// 8217 (a file without a name, with its number), 8209, 8216; filled from the source.
void fill_text_slots();
std::string field_zero_name();
std::string unnamed_field(int k);
std::string unnamed_file(int n);

}  // namespace qx
