// The console side of the command-line tool: UTF-8 text to the console as
// UTF-16 (WriteConsoleW), or as UTF-8 bytes when redirected; every write is
// flushed, so a pipe sees each line as it happens.
#pragma once

#include <string>

namespace cli::console {

void Init();
// Puts back what Init changed in the console; before the program ends.
void Restore();
bool OutIsConsole();
void Out(const std::string& utf8);
void Err(const std::string& utf8);
// A progress line: redrawn in place on a console, a line of its own otherwise
// (only when the text changed).
void Progress(const std::string& consoleLine, const std::string& plainLine);
// Ends a progress line that was drawn in place.
void EndProgress();
// Reads one line from the standard input (UTF-8); false at its end.
bool ReadLine(std::string& out);

}  // namespace cli::console
