// The one national-settings record of the process and its defaults.
#include "lib/natset.h"

namespace qx {

namespace {
NATIONAL_SETTINGS_T settings;
}

NATIONAL_SETTINGS_T& natset() { return settings; }

void natset_defaults() { settings = NATIONAL_SETTINGS_T{}; }

}  // namespace qx
