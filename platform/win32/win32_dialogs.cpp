// The firmware dialogs as system message boxes, owned by no window and kept
// in front so the user sees them over the client's windows.
#include <windows.h>

#include "platform/dialogs.h"

namespace plat {
namespace {

const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

}  // namespace

void ShowFirmwareMessage(const char16_t* text) {
    MessageBoxW(nullptr, W(text), W(kFirmwareDialogTitle), MB_OK | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND);
}

bool AskFirmwareQuestion(const char16_t* text) {
    return MessageBoxW(nullptr, W(text), W(kFirmwareDialogTitle),
                       MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND) == IDYES;
}

}  // namespace plat
