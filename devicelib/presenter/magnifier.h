// Magnifier: what the input step calls.
#pragma once

namespace presenter {

bool MagnifierVisible();
void MagnifierFollow();
// The system has no magnifier: the lens is never shown.
bool MagnifierUnavailable();

}  // namespace presenter
