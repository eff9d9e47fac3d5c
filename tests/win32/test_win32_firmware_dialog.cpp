// The firmware upgrade's confirmation on real Win32 (under Wine): an upgrade
// from a file with show-messages set shows its Yes/No message box, and the
// answer given with real X input (xdotool clicks the button) decides the
// result. The device is the virtual PAR2801 twin on the virtual bus.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/identification.h"
#include "platform/dialogs.h"
#include "testing/virtual/family_par2801.h"
#include "testing/virtual/firmware_images.h"
#include "testing/virtual/virtual_bus.h"
#include "testing/win32/wine_ui.h"

namespace {

using wine_ui::PumpUntil;

std::mutex gMutex;
std::vector<AM_FIRMWARE_PROGRESS> gProgress;

void AMLIB_CALL OnEvent(AM_CALLBACK_EVENT e) {
    if (e.type != AM_EVENT_FIRMWARE) return;
    std::lock_guard<std::mutex> lock(gMutex);
    gProgress.push_back(*static_cast<const AM_FIRMWARE_PROGRESS*>(e.data));
}

std::uint32_t FinalStatus() {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& p : gProgress)
        if (p.status & 7u) return p.status & 7u;
    return 0;
}

HWND FindBox() {
    return FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(plat::kFirmwareDialogTitle));
}

std::wstring TempImageFile(const std::vector<std::uint8_t>& bytes) {
    wchar_t dir[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"tfw", 0, path);
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return path;
}

class Win32FirmwareDialog : public ::testing::TestWithParam<int> {};

// Clicks the box's Yes or No button with the pointer, as a user would.
TEST_P(Win32FirmwareDialog, AnswerDecidesTheUpgrade) {
    const int button = GetParam();
    ASSERT_TRUE(wine_ui::XdotoolInstalled()) << "xdotool is not installed";
    vdev::Bus();
    vdev::Par2801Device::Identity id;
    id.kind = 0x40;  // type 12
    id.code3 = 7;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    vdev::InterfaceSpec spec = twin->Interface(0x1a2b, 0x2800, u"9&fw01");
    const std::u16string path = spec.path;
    twin->AddTo(vdev::Bus(), std::move(spec));
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(OnEvent, nullptr, 0), 1);
    ASSERT_TRUE(amlib::IdentifyPath(path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str())).uniqueId;
    ASSERT_NE(uid, 0u);
    twin->ClearLog();

    vdev::ImageSpec image;
    image.size = 2000;
    image.icKind = 2;
    image.model = 7;
    image.version = 71;
    const std::vector<std::uint8_t> bytes = vdev::BuildImage(image);
    const std::wstring file = TempImageFile(vdev::ImageFile(bytes));
    ASSERT_EQ(AM_UpgradeFirmware(uid, reinterpret_cast<const am_wchar*>(file.c_str()), 0, 1), 1);

    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindBox()) != nullptr && IsWindowVisible(box); }, 10000))
        << "no confirmation box";
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);  // the static text of a message box
    EXPECT_NE(std::wstring(text).find(L"確認更新嗎?"), std::wstring::npos);
    RECT r{};
    HWND target = GetDlgItem(box, button);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(GetWindowRect(target, &r));
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // Wine sees X input only over its own windows: move there, then click.
    ASSERT_TRUE(wine_ui::Xdotool(wine_ui::MoveTo(x, y) + L" sleep 0.3 click 1"));
    ASSERT_TRUE(PumpUntil([] { return FinalStatus() != 0; }, 30000)) << "the upgrade did not end";
    ASSERT_TRUE(PumpUntil([] { return FindBox() == nullptr; }, 5000));
    DeleteFileW(file.c_str());

    if (button == IDYES) {
        EXPECT_EQ(FinalStatus(), 1u);
        EXPECT_TRUE(twin->ImageVerified());
        EXPECT_EQ(twin->Image(), bytes);
    } else {
        EXPECT_EQ(FinalStatus(), 4u);
        EXPECT_TRUE(twin->Log().empty()) << "nothing is sent after No";
    }
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(uid).flags & 1u, 0u);
    // The upgrade thread has ended once the flag is clear and the event came.
    wine_ui::PumpFor(300);
    AM_FreeLib();
}

INSTANTIATE_TEST_SUITE_P(Buttons, Win32FirmwareDialog, ::testing::Values(IDYES, IDNO),
                         [](const auto& info) { return std::string(info.param == IDYES ? "Yes" : "No"); });

}  // namespace
