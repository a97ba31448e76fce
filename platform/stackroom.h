// How much of the machine stack is left: the object system's message sends and the
// interpreter's nested runs recurse on it, and stop with the system's stack error before it
// runs out.
#pragma once
#include <cstddef>

namespace qx::plat {

// Bytes of the calling thread's stack that lie below the caller's frame (the stack grows
// down). The thread's stack bounds are read once per thread; when they cannot be read the
// answer is a large number (no limit known).
size_t stack_room();

}  // namespace qx::plat
