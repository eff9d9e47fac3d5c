// Test-side view of the simulated overlay seam: what the overlays put on the
// screen, their regions, the screen they capture, the clipboard, the files
// they write, and the magnifier. The library never includes this header.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/overlay.h"

namespace sim {

struct Presented {
    plat::Pixels pixels;
    plat::Point topLeft;
    int width = 0;
    int height = 0;
    int count = 0;  // presents so far
};
std::optional<Presented> LastPresented(plat::WindowHandle window);
std::optional<plat::OverlayRegion> RegionOf(plat::WindowHandle window);
int RegionChanges(plat::WindowHandle window);
// Threads that hid the system cursor.
int CursorHidingThreads();
// Top-level windows from the top of the stacking order down.
std::vector<plat::WindowHandle> StackingOrder();

// The screen a capture reads: without one, captures fail.
void SetScreen(const plat::Pixels& screen);
void SetScreenDpi(int dpiX, int dpiY);
std::vector<plat::Rect> Captures();

// The clipboard's CF_DIB block; empty when none was put there.
std::vector<std::uint8_t> ClipboardDib();
plat::WindowHandle ClipboardOwner();

// The file store: the desktop folder, the folders and files made.
void SetDesktopFolder(const std::u16string& path);
void SetLocalDateTime(const std::u16string& date, const std::u16string& time);
std::vector<std::u16string> Folders();
// Every file, with the PNG's pixels when one was written to it.
std::map<std::u16string, std::optional<plat::Pixels>> Files();
// PNG writes fail while set.
void FailPngWrites(bool fail);

void SetMagnifierAvailable(bool available);
std::vector<plat::Rect> MagnifierSources();

}  // namespace sim
