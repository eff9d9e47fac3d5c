// The Windows side of the shell seam that tests reach below platform/shell.h:
// the shell's automation object and the methods it answers to.
#pragma once

namespace plat {

// Creates the shell's automation object and asks it for the dispatch id of
// `method`. True when the object was created and knows the method; the
// method is not called. The caller has initialised COM on its thread.
bool ShellAutomationHasMethod(const wchar_t* method);

}  // namespace plat
