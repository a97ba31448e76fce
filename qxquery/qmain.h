// QXQUERY's main routine.
#pragma once

namespace qx {

// Runs the tool; the exit code is 0.
int QueryToolMain(int argc, char** argv);

}  // namespace qx
