// The firmware upgrade's dialogs: its refusal messages and its Yes/No
// confirmation. Both block the calling thread (an upgrade thread) until the
// user answers.
#pragma once

namespace plat {

// The window title of both dialogs, so a script or a test can find them.
inline constexpr const char16_t* kFirmwareDialogTitle = u"Firmware upgrade";

// A message with an OK button.
void ShowFirmwareMessage(const char16_t* text);
// A question with Yes and No buttons; true for Yes.
bool AskFirmwareQuestion(const char16_t* text);

}  // namespace plat
