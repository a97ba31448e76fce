// The processor's breakpoint for a program's "debugger" key: a trap that an attached debugger
// takes over; without one nothing happens, as the breakpoint interrupt did under DOS.
#pragma once

namespace qx::plat {

void break_into_debugger();

}  // namespace qx::plat
