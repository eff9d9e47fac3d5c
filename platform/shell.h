// The shell: opening programs, folders and addresses, and its "show desktop"
// toggle. The caller has initialised COM on its thread.
#pragma once

namespace plat {

// Opens `target` (a program, a shell folder such as "::{CLSID}", or an
// address) as the shell's default verb does, shown normal. True when the
// shell took it.
bool ShellOpen(const char16_t* target);

// Shows the desktop, or brings the windows back, through the shell's
// automation object. True when the object answered.
bool ShellToggleDesktop();

}  // namespace plat
