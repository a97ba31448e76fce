// The property lists QXMAINT's handlers keep on their objects: entries {type byte 0, a 32-bit
// value, a property number} in the object's property table, and their misuse reported in the
// internal-error box.
#pragma once
#include <cstdint>

#include "ui/object.h"

namespace qx {

void property_add(OBJECT_T* object, int n);
void property_remove(OBJECT_T* object, int n);
// Whether the object's list holds property n (no misuse report).
bool property_present(OBJECT_T* object, int n);
int32_t property_get(OBJECT_T* object, int n);
void property_set(OBJECT_T* object, int n, int32_t value);

// Where misuse goes: the fatal internal-error box (the program's), with its format text.
extern void (*property_misuse_hook)(const char* text);

}  // namespace qx
