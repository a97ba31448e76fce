// Nested program runs: the state record, the order in which the program's blocks go onto
// the byte stack and come back, and the parent's blocks allocated again in an order that fits.
#include "runtime/nestrun.h"

namespace qx {

WRAP_WINDOW_T* wrap_list_head = nullptr;
WRAP_WINDOW_T* wrap_list_tail = nullptr;
CONSTRAINT_SET_T* current_constraint_set = nullptr;
CONSTRAINT_SET_T* constraint_set_list = nullptr;

}  // namespace qx
