#pragma once
// The one reading of an on/off switch in the environment (a trace, a forced
// code path): on while the variable is set to anything but "" or "0". Callers
// read it once and keep the answer, so a switch holds for the whole process.
namespace base {

bool environmentFlag(const char* variable);

} // namespace base
