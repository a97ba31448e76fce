// The stack room on Linux: the thread's stack bounds from pthread_getattr_np, read once per
// thread, against the caller's frame address.
#include "platform/stackroom.h"

#include <pthread.h>

#include <cstdint>

namespace qx::plat {

namespace {

// The lowest address of the thread's stack, 0 until read, 1 when it cannot be read.
thread_local uintptr_t stack_low = 0;

uintptr_t read_stack_low() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 1;
  void* base = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || !base) return 1;
  return reinterpret_cast<uintptr_t>(base);
}

}  // namespace

size_t stack_room() {
  if (!stack_low) stack_low = read_stack_low();
  if (stack_low == 1) return SIZE_MAX / 2;
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > stack_low ? size_t(here - stack_low) : 0;
}

}  // namespace qx::plat
