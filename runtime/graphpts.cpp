// The chart points of the graphics commands: a list of labelled values on the heap, with the
// sum, the count, the smallest and the largest value, and a read cursor. Only a reset frees
// the list, so it lives on from one program to the next.
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/graphgrp.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

struct CHART_POINT_T {
  char* label;          // a heap copy of the label text
  double value;
  CHART_POINT_T* next;
};

constexpr double NO_SMALLEST = 1e300, NO_LARGEST = -1e300;

struct CHART_T {
  CHART_POINT_T* head = nullptr;
  CHART_POINT_T* last = nullptr;
  CHART_POINT_T* cursor = nullptr;
  double sum = 0, smallest = NO_SMALLEST, largest = NO_LARGEST;
  uint16_t count = 0;
} chart;

// Heap memory for a point or a label; without it the program stops with the check's text.
void* chart_memory(size_t n, int line, const char* pointer) {
  void* p = mem_alloc_retry(n);
  if (!p) {
    char text[80];
    internal_check_text(text, sizeof text, "graphgrp", line, pointer);
    internal_error(text);
  }
  return p;
}

void store_real(const uint8_t* descriptor, double value) {
  acc.real = value;
  store_operand(descriptor, VT_REAL);
}

}  // namespace

void chart_reset() {
  for (CHART_POINT_T* p = chart.head; p;) {
    CHART_POINT_T* next = p->next;
    mem_free(&p->label);
    mem_free(&p);
    p = next;
  }
  chart = CHART_T{};
}

void chart_add() {
  auto* p = static_cast<CHART_POINT_T*>(chart_memory(sizeof(CHART_POINT_T), 957, "vp"));
  p->next = nullptr;
  load_operand_as(cmdregs.op1, VT_STRING);
  p->label = static_cast<char*>(chart_memory(size_t(valstr_length) + 1, 968, "vp->label"));
  std::memcpy(p->label, valstr, valstr_length);
  p->label[valstr_length] = '\0';
  load_operand_as(cmdregs.op2, VT_REAL);
  p->value = acc.real;
  if (chart.last)
    chart.last->next = p;
  else
    chart.head = p;
  chart.last = p;
  chart.sum += p->value;
  if (p->value < chart.smallest) chart.smallest = p->value;
  if (p->value > chart.largest) chart.largest = p->value;
  ++chart.count;
}

void chart_sum_and_count() {
  store_real(cmdregs.op1, chart.sum);
  acc.integer = chart.count;
  store_operand(cmdregs.op2, VT_INTEGER);
}

void chart_smallest_and_largest() {
  store_real(cmdregs.op1, chart.smallest);
  store_real(cmdregs.op2, chart.largest);
}

void chart_first() {
  chart.cursor = chart.head;
  chart_next();
}

void chart_next() {
  const CHART_POINT_T* p = chart.cursor;
  set_valstr_text(p ? p->label : "");
  store_operand(cmdregs.op1, VT_STRING);
  store_real(cmdregs.op2, p ? p->value : 0);
  if (p) chart.cursor = p->next;
}

}  // namespace qx
