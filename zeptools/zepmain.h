// The common main of the ZEP tools: the standard descriptors kept off files, the tool's
// console taken for the run and given back after it.
#pragma once

namespace qx::zep {

// Runs `run` between opening and closing the console and returns its exit code.
int run_zep_tool(int argc, char** argv, int (*run)(int argc, char** argv));

}  // namespace qx::zep
