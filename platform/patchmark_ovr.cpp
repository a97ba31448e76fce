// The default overlay-area marker (6284 paragraphs). It is linked only when the program does
// not define its own marker with QX_DEFINE_OVRBUFFER.
#include "platform/patchmark.h"

QX_DEFINE_OVRBUFFER(6284)
