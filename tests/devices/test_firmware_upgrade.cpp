// Firmware upgrades over the virtual devices: the image the device verifies
// (size and sum), the requests byte for byte, event 5 from "started" through
// percent to the end, flag bit 0 while the upgrade owns the records, the
// checks and their texts, the confirmation, and the failures.
//
// The operations run on the test thread with fast sleeps; one test per
// family goes through AM_UpgradeFirmware and its thread.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/identification.h"
#include "platform/input.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/sim/sim_model.h"
#include "testing/virtual/firmware_images.h"
#include "tests/devices/test_identification_fixture.h"

using namespace devtest;
using namespace idtest;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct FwEvent {
    AM_FIRMWARE_PROGRESS p{};
    std::uint32_t deviceFlags = 0, logicFlags = 0;  // of the records with the event's unique id, at the event
};

std::mutex gMutex;
std::condition_variable gChanged;
std::vector<FwEvent> gEvents;
std::function<void(const FwEvent&)> gOnEvent;  // set before an upgrade starts

void AMLIB_CALL Callback(AM_CALLBACK_EVENT e) {
    if (e.type != AM_EVENT_FIRMWARE) return;
    FwEvent ev;
    ev.p = *static_cast<const AM_FIRMWARE_PROGRESS*>(e.data);
    ev.deviceFlags = AM_GetDeviceInfoByUinqueID(ev.p.uniqueId).flags;
    ev.logicFlags = AM_GetDeviceLogicInfoByUinqueID(ev.p.uniqueId).flags;
    if (gOnEvent) gOnEvent(ev);
    std::lock_guard<std::mutex> lock(gMutex);
    gEvents.push_back(ev);
    gChanged.notify_all();
}

std::vector<FwEvent> Events() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gEvents;
}

bool WaitForEnd(unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(gMutex);
    return gChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] {
        return !gEvents.empty() && (gEvents.back().p.status & (1 | 2 | 4)) != 0;
    });
}

// The library without a window thread, the fast sleeps on this thread.
struct Library {
    Library() {
        vdev::Bus();
        AM_SetSimpleMode(0);
        EXPECT_EQ(AM_InitLib(Callback, nullptr, 0), 1);
        sim::SetFastSleep(true);
        sim::SetFirmwareAnswer(false);
    }
    ~Library() { sim::SetFastSleep(false); }
};

template <typename Twin>
std::uint32_t Identified(std::shared_ptr<Twin> twin, std::uint16_t pid, int instance) {
    const Placed p = Place(twin, 0x1a2b, pid, Instance(instance));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    twin->ClearLog();
    return AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
}

// A type-12 PAR2801 device: IC kind 2, model 7, sensor 1, version 70 build 0.
std::shared_ptr<vdev::Par2801Device> Par2801(std::uint32_t& uid) {
    vdev::Par2801Device::Identity id;
    id.kind = 0x40;
    id.code3 = 7;
    id.detail = 1;
    id.status1 = 0x34;
    id.status2 = 0x12;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    uid = Identified(twin, 0x2800, 1);
    return twin;
}

vdev::ImageSpec Par2801Image(std::size_t size = 4000) {
    vdev::ImageSpec s;
    s.size = size;
    s.icKind = 2;
    s.model = 7;
    s.detail = 1;
    s.version = 71;
    s.build = 2;
    return s;
}

int RunData(std::uint32_t uid, const Bytes& image, int noConfirm, int showMessages) {
    const AM_OP_FIRMWARE_DATA op = AM_GetDeviceInfoByUinqueID(uid).ops.firmwareData;
    EXPECT_NE(op, nullptr);
    return op ? op(uid, image.data(), static_cast<int>(image.size()), noConfirm, showMessages) : -1;
}

Bytes Par2801Report(std::initializer_list<std::uint8_t> head) {
    Bytes r(21, 0);
    std::copy(head.begin(), head.end(), r.begin());
    return r;
}

// Event 5 from 0x20 (percent 0) through rising percent to the final status;
// flag bit 0 set at every event, cleared afterwards.
void ExpectProgress(const std::vector<FwEvent>& ev, std::uint32_t uid, std::uint32_t finalStatus, bool logicToo) {
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev.front().p.status & 0x20, 0x20u);
    EXPECT_EQ(ev.front().p.percent, 0.0f);
    float last = 0;
    for (const FwEvent& e : ev) {
        EXPECT_EQ(e.p.uniqueId, uid);
        EXPECT_GE(e.p.percent, last);
        last = e.p.percent;
        EXPECT_EQ((logicToo ? e.logicFlags : e.deviceFlags) & 1u, 1u);
    }
    EXPECT_EQ(ev.back().p.status & 7u, finalStatus);
    const AM_ITEM_DEF dev = AM_GetDeviceInfoByUinqueID(uid);
    EXPECT_EQ(dev.flags & 1u, 0u);
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(uid).flags & 1u, 0u);
}

std::u16string WriteTemp(const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() / ("trellisk-fw-" + std::to_string(std::random_device{}()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    const std::string s = path.string();
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// Through the export and its thread, from a file: update mode, pages, close;
// the device holds and verifies exactly the image.
TEST(Par2801Upgrade, FromAFileOnItsThread) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    const Bytes image = vdev::BuildImage(Par2801Image());
    const std::u16string path = WriteTemp(vdev::ImageFile(image));
    const std::u16string wide(path.begin(), path.end());
    const std::size_t threads = plat::DetachedThreadsRunning();  // the scroll worker's
    ASSERT_EQ(AM_UpgradeFirmware(uid, reinterpret_cast<const am_wchar*>(wide.c_str()), 1, 1), 1);
    ASSERT_TRUE(WaitForEnd(20000));
    for (int i = 0; i < 2000 && plat::DetachedThreadsRunning() > threads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(plat::DetachedThreadsRunning(), threads) << "the upgrade thread ended";
    std::filesystem::remove(std::filesystem::path(path));
    ExpectProgress(Events(), uid, 1, true);
    EXPECT_GT(Events().back().p.percent, 99.0f);  // writes / (size / 16 + 1): just below 100
    EXPECT_TRUE(twin->ImageVerified());
    EXPECT_EQ(twin->Image(), image);
    const auto log = twin->Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].bytes, Par2801Report({5, 0x0E, 0x55, 0x50}));
    EXPECT_EQ(log[1].bytes, Par2801Report({5, 0x00, 0x00, 0x12, 0x12}));
    EXPECT_EQ(log[2].bytes, Par2801Report({5, 0x0A}));
    Bytes firstWrite = Par2801Report({5, 0x0B, 0, 0, 0});
    std::copy(image.begin(), image.begin() + 16, firstWrite.begin() + 5);
    EXPECT_EQ(log[3].bytes, firstWrite);
    const std::uint16_t sum = vdev::ImageSum(image);
    EXPECT_EQ(log.back().bytes, Par2801Report({5, 0x0D, static_cast<std::uint8_t>(image.size()),
                                               static_cast<std::uint8_t>(image.size() >> 8), 0, 0,
                                               static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)}));
    EXPECT_TRUE(sim::FirmwareDialogs().empty());
}

// Waits: 150 after update mode, 600 after the erase word, 1 per write, 100
// before and 500 after the close.
TEST(Par2801Upgrade, SleepsTheProtocolsWaits) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    const Bytes image = vdev::BuildImage(Par2801Image(1792 + 32));
    const std::uint64_t before = sim::SleptMs();
    ASSERT_EQ(RunData(uid, image, 1, 0), 1);
    EXPECT_EQ(sim::SleptMs() - before, 150u + 600u + (112u + 2u) + 100u + 500u);
}

// Each refusal: its text (shown only with show-messages), status 4, result
// 5, nothing sent to the device, flag bit 0 cleared.
TEST(Par2801Upgrade, RefusalsAndTheirTexts) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    const AM_ITEM_DEF dev = AM_GetDeviceInfoByUinqueID(uid);
    auto with = [](std::function<void(vdev::ImageSpec&)> change) {
        vdev::ImageSpec s = Par2801Image();
        change(s);
        return vdev::BuildImage(s);
    };
    const struct {
        const char* what;
        Bytes image;
        int show;
        std::u16string text;  // empty: no dialog
    } cases[] = {
        // Without the block the IC kind reads 0, which a type-12 device does not take.
        {"no marker", with([](auto& s) { s.withBlock = false; }), 1, u"IC不符"},
        {"no marker, quietly", with([](auto& s) { s.withBlock = false; }), 0, u""},
        {"IC kind", with([](auto& s) { s.icKind = 3; }), 1, u"IC不符"},
        {"model", with([](auto& s) { s.model = 8; }), 1,
         u"裝置: " + amlib::FieldText(dev.name) + u"\n檔案適用機種: " +
             amlib::FieldText(amlib::firmware::ParseFirmware(with([](auto& s) { s.model = 8; })).modelName) +
             u"\n\n機種不符!!"},
        {"sensor", with([](auto& s) { s.detail = 2; }), 1,
         u"裝置Sensor: " + amlib::FieldText(dev.chipName) + u"\n檔案適用Sensor: " +
             amlib::FieldText(amlib::firmware::ParseFirmware(with([](auto& s) { s.detail = 2; })).sensorName) +
             u"\n\nSensor不符!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ClearFirmwareDialogs();
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        twin->ClearLog();
        EXPECT_EQ(RunData(uid, c.image, 1, c.show), 5);
        EXPECT_TRUE(twin->Log().empty());
        const auto dialogs = sim::FirmwareDialogs();
        if (c.text.empty()) {
            EXPECT_TRUE(dialogs.empty());
        } else {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_FALSE(dialogs[0].question);
            EXPECT_EQ(dialogs[0].text, c.text);
        }
        const auto ev = Events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].p.status & 4u, 4u);
        EXPECT_EQ(ev[0].deviceFlags & 1u, 1u);
        EXPECT_EQ(AM_GetDeviceInfoByUinqueID(uid).flags & 1u, 0u);
        EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(uid).flags & 1u, 0u);
    }
}

// Shift overrides the model and sensor checks, not the IC kind.
TEST(Par2801Upgrade, ShiftOverridesModelAndSensor) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    vdev::ImageSpec other = Par2801Image();
    other.model = 8;
    other.detail = 2;
    sim::HardwareKey(0, plat::KeyInput{plat::kVkShift, 0x2A, 0, 0, 0});
    ASSERT_TRUE(plat::KeyIsDown(plat::kVkShift));
    EXPECT_EQ(RunData(uid, vdev::BuildImage(other), 1, 1), 1);
    other.icKind = 1;
    EXPECT_EQ(RunData(uid, vdev::BuildImage(other), 1, 1), 5);
}

// A type-2 device takes IC kind 0: an image without the block passes the IC
// check and meets the model check; with Shift held, the missing block.
TEST(Par2801Upgrade, ImageWithoutTheBlockOnAType2Device) {
    Library lib;
    vdev::Par2801Device::Identity id;
    id.code3 = 7;
    id.detail = 1;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const std::uint32_t uid = Identified(twin, 0x2800, 1);
    ASSERT_EQ(AM_GetDeviceInfoByUinqueID(uid).type, 2u);
    vdev::ImageSpec s = Par2801Image();
    s.withBlock = false;
    const Bytes image = vdev::BuildImage(s);
    EXPECT_EQ(RunData(uid, image, 1, 1), 5);
    ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
    EXPECT_NE(sim::FirmwareDialogs()[0].text.find(u"機種不符!!"), std::u16string::npos);
    sim::ClearFirmwareDialogs();
    sim::HardwareKey(0, plat::KeyInput{plat::kVkShift, 0x2A, 0, 0, 0});
    ASSERT_TRUE(plat::KeyIsDown(plat::kVkShift));
    EXPECT_EQ(RunData(uid, image, 1, 1), 5);
    ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
    EXPECT_EQ(sim::FirmwareDialogs()[0].text, u"檔案錯誤!");
    EXPECT_TRUE(twin->Log().empty());
}

// The question by version; No declines with status 4 and sends nothing; an
// older image with no-confirm goes on without a dialog.
TEST(Par2801Upgrade, ConfirmationByVersion) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);  // version 70 build 0, checksum 0x1234
    const struct {
        std::uint8_t version, build;
        const char16_t* ending;
    } cases[] = {
        {71, 0, u"\n\n確認更新嗎?"},
        {70, 0, u"\n\n版本相同, 確認更新嗎?"},
        {69, 9, u"\n\n裝置版本較新, 確認更新成舊版嗎?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        vdev::ImageSpec s = Par2801Image();
        s.version = c.version;
        s.build = c.build;
        const Bytes image = vdev::BuildImage(s);
        sim::ClearFirmwareDialogs();
        twin->ClearLog();
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        EXPECT_EQ(RunData(uid, image, 0, 0), 2);
        const auto dialogs = sim::FirmwareDialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(dialogs[0].question);
        const std::u16string text = dialogs[0].text;
        EXPECT_EQ(text.substr(text.size() - std::u16string(c.ending).size()), c.ending);
        EXPECT_NE(text.find(u"checksum:1234"), std::u16string::npos);
        EXPECT_TRUE(twin->Log().empty());
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].p.status, 4u | (c.version == 70 ? 0x10u : 0u));
    }
    EXPECT_EQ(sim::FirmwareDialogs()[0].text.substr(0, 5), u"原本版本:");
    sim::ClearFirmwareDialogs();
    vdev::ImageSpec older = Par2801Image();
    older.version = 60;
    EXPECT_EQ(RunData(uid, vdev::BuildImage(older), 1, 1), 1);
    EXPECT_TRUE(sim::FirmwareDialogs().empty());
    sim::SetFirmwareAnswer(true);
    EXPECT_EQ(RunData(uid, vdev::BuildImage(older), 0, 1), 1);
    EXPECT_EQ(sim::FirmwareDialogs().size(), 1u);
}

// Lost page writes: the page is sent again and the image still verifies.
TEST(Par2801Upgrade, IncompletePageIsSentAgain) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    const Bytes image = vdev::BuildImage(Par2801Image(5000));
    twin->dropPageWrites = 3;
    EXPECT_EQ(RunData(uid, image, 1, 0), 1);
    EXPECT_TRUE(twin->ImageVerified());
    EXPECT_EQ(twin->Image(), image);
    // A device that never holds a page: the transfer fails after its resends.
    twin->dropPageWrites = 1000000;
    { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
    EXPECT_EQ(RunData(uid, image, 1, 0), 0);
    EXPECT_EQ(Events().back().p.status & 7u, 2u);
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(uid).flags & 1u, 0u);
}

// Unplugged mid-transfer: status 2, result 0, flags cleared.
TEST(Par2801Upgrade, DeviceVanishesMidTransfer) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    gOnEvent = [twin](const FwEvent& e) {
        if (e.p.percent > 30.0f) twin->vanishMidCommand = true;
    };
    EXPECT_EQ(RunData(uid, vdev::BuildImage(Par2801Image(8000)), 1, 0), 0);
    gOnEvent = nullptr;
    ExpectProgress(Events(), uid, 2, true);
    EXPECT_FALSE(twin->ImageVerified());
}

// A file larger than the image buffer is refused before any byte is sent.
TEST(Par2801Upgrade, OversizedFileIsRefused) {
    Library lib;
    std::uint32_t uid = 0;
    auto twin = Par2801(uid);
    const std::u16string path = WriteTemp(Bytes(amlib::firmware::kImageBufferBytes + 1, 0x42));
    const AM_OP_FIRMWARE_FILE op = AM_GetDeviceInfoByUinqueID(uid).ops.firmwareFile;
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op(uid, reinterpret_cast<const am_wchar*>(path.c_str()), 1, 0), 5);
    std::filesystem::remove(std::filesystem::path(path));
    EXPECT_TRUE(twin->Log().empty());
}

TEST(FirmwareExports, WithoutAnOperation) {
    Library lib;
    const Bytes image(16, 0);
    EXPECT_EQ(AM_UpgradeFirmware(12345u, image.data(), 16, 1, 0), 0);
    EXPECT_EQ(AM_UpgradeFirmware(12345u, static_cast<const am_wchar*>(nullptr), 1, 0), 0);
}

namespace {

vdev::Par2403Receiver::Identity ReceiverForUpgrade() {
    vdev::Par2403Receiver::Identity id = ReceiverWithSlots1And3();
    id.firmwareRev = 12;
    id.build = 3;
    id.transmitters[1].bytes[0] = 20;  // slot 3: version 20, build 1, IC kind 6
    id.transmitters[1].bytes[1] = 1;
    id.transmitters[1].bytes[6] = 6;
    return id;
}

vdev::ImageSpec ImageFor(std::uint8_t icKind, std::uint8_t version, std::size_t size = 3000) {
    vdev::ImageSpec s;
    s.size = size;
    s.icKind = icKind;
    s.version = version;
    return s;
}

Bytes Par2403Report(std::initializer_list<std::uint8_t> head) {
    Bytes r(65, 0);
    std::copy(head.begin(), head.end(), r.begin());
    for (int i = 1; i < 64; ++i) r[64] ^= r[i];
    return r;
}

}  // namespace

// A newer image: no question; unlock, start, pieces of 57, close, restart,
// lock; the receiver verified the image.
TEST(Par2403Upgrade, ReceiverNewerImage) {
    Library lib;
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t uid = Identified(twin, 0x2400, 1);
    const Bytes image = vdev::BuildImage(ImageFor(4, 13));
    const std::uint64_t before = sim::SleptMs();
    EXPECT_EQ(RunData(uid, image, 0, 1), 1);
    EXPECT_EQ(sim::SleptMs() - before, 200u + 1000u);
    EXPECT_TRUE(sim::FirmwareDialogs().empty());
    EXPECT_TRUE(twin->ImageVerified());
    EXPECT_EQ(twin->Image(), image);
    EXPECT_TRUE(twin->Restarted());
    ExpectProgress(Events(), uid, 1, false);
    const auto log = twin->Log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[1].bytes, Par2403Report({0x00, 0x03, 0x01}));
    Bytes piece = Par2403Report({});
    const std::uint8_t head[] = {0x00, 0x03, 0x02, 57, 0, 0, 57};  // the second piece, at 57
    std::copy(std::begin(head), std::end(head), piece.begin());
    std::copy(image.begin() + 57, image.begin() + 114, piece.begin() + 7);
    piece[64] = 0;
    for (int i = 1; i < 64; ++i) piece[64] ^= piece[i];
    EXPECT_EQ(log[3].bytes, piece);
    const std::uint16_t sum = vdev::ImageSum(image);
    const std::size_t pieces = (image.size() + 56) / 57;
    EXPECT_EQ(log[2 + pieces].bytes,
              Par2403Report({0x00, 0x03, 0x03, static_cast<std::uint8_t>(image.size()),
                             static_cast<std::uint8_t>(image.size() >> 8), 0, static_cast<std::uint8_t>(sum),
                             static_cast<std::uint8_t>(sum >> 8), 0}));
    EXPECT_EQ(log[3 + pieces].bytes, Par2403Report({0x00, 0x03, 0x04, 0x01}));
}

// Equal or older asks; the wrong IC kind refuses with "IC不符!", and so does
// an image without the identification block (its IC kind reads 0).
TEST(Par2403Upgrade, ReceiverChecksAndQuestions) {
    Library lib;
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t uid = Identified(twin, 0x2400, 1);
    vdev::ImageSpec noBlock = ImageFor(4, 13);
    noBlock.withBlock = false;
    for (const Bytes& image : {vdev::BuildImage(ImageFor(5, 13)), vdev::BuildImage(noBlock)}) {
        sim::ClearFirmwareDialogs();
        EXPECT_EQ(RunData(uid, image, 1, 1), 5);
        ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
        EXPECT_EQ(sim::FirmwareDialogs()[0].text, u"IC不符!");
    }
    sim::ClearFirmwareDialogs();
    EXPECT_EQ(RunData(uid, vdev::BuildImage(ImageFor(4, 12)), 0, 0), 2);
    ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
    EXPECT_NE(sim::FirmwareDialogs()[0].text.find(u"版本相同"), std::u16string::npos);
    EXPECT_TRUE(twin->Log().empty());
    sim::SetFirmwareAnswer(true);
    EXPECT_EQ(RunData(uid, vdev::BuildImage(ImageFor(4, 11)), 0, 0), 1);
    EXPECT_NE(sim::FirmwareDialogs().back().text.find(u"裝置版本較新"), std::u16string::npos);
}

// A transmitter through the receiver: update mode, pieces of 26, close; the
// transmitter verified the image. Its question carries its own version.
TEST(Par2403Upgrade, TransmitterThroughTheReceiver) {
    Library lib;
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t rx = Identified(twin, 0x2400, 1);
    const Bytes image = vdev::BuildImage(ImageFor(6, 21, 1000));
    sim::SetFirmwareAnswer(true);
    const std::uint64_t before = sim::SleptMs();
    EXPECT_EQ(RunData(rx + 3, image, 0, 1), 1);
    EXPECT_EQ(sim::SleptMs() - before, 1000u);
    ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
    EXPECT_EQ(sim::FirmwareDialogs()[0].text.substr(0, 23), u"原本版本:20 build 1\n檔案版本:21");
    EXPECT_TRUE(twin->TxImageVerified(3));
    EXPECT_EQ(twin->TxImage(3), image);
    ExpectProgress(Events(), rx + 3, 1, true);
    const auto relayed = twin->Relayed();
    ASSERT_GE(relayed.size(), 3u);
    EXPECT_EQ(relayed[0], (std::pair<int, Bytes>{3, {0x01}}));
    Bytes first = {0x02, 0, 0, 26};
    first.insert(first.end(), image.begin(), image.begin() + 26);
    EXPECT_EQ(relayed[1], (std::pair<int, Bytes>{3, first}));
    const std::uint16_t sum = vdev::ImageSum(image);
    EXPECT_EQ(relayed.back(), (std::pair<int, Bytes>{3, {0x03, 0xE8, 0x03, static_cast<std::uint8_t>(sum),
                                                          static_cast<std::uint8_t>(sum >> 8), 0}}));
    EXPECT_EQ(twin->Log().back().bytes, Par2403Report({0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00}));
}

// Not connected: its text and 5, no event; a transmitter that stops
// answering: status 2 and 0; the wrong IC kind: "IC不符!".
TEST(Par2403Upgrade, TransmitterFailures) {
    Library lib;
    vdev::Par2403Receiver::Identity id = ReceiverForUpgrade();
    id.transmitters[0].connected = false;
    auto twin = std::make_shared<vdev::Par2403Receiver>(id);
    const std::uint32_t rx = Identified(twin, 0x2400, 1);
    const Bytes image = vdev::BuildImage(ImageFor(6, 21, 500));
    EXPECT_EQ(RunData(rx + 1, image, 1, 1), 5);
    ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
    EXPECT_EQ(sim::FirmwareDialogs()[0].text, u"未偵測到連線");
    EXPECT_TRUE(Events().empty());

    sim::ClearFirmwareDialogs();
    EXPECT_EQ(RunData(rx + 3, vdev::BuildImage(ImageFor(5, 21, 500)), 1, 1), 5);
    EXPECT_EQ(sim::FirmwareDialogs().at(0).text, u"IC不符!");
    // Without the block the IC kind reads 0: slot 3 wants 6.
    vdev::ImageSpec noBlock = ImageFor(6, 21, 500);
    noBlock.withBlock = false;
    sim::ClearFirmwareDialogs();
    EXPECT_EQ(RunData(rx + 3, vdev::BuildImage(noBlock), 1, 1), 5);
    EXPECT_EQ(sim::FirmwareDialogs().at(0).text, u"IC不符!");
    EXPECT_TRUE(twin->Relayed().empty());

    // It stops answering once the pieces have begun.
    gOnEvent = [twin](const FwEvent& e) {
        if (e.p.percent > 20.0f) twin->SetTxSilent(3, true);
    };
    { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
    EXPECT_EQ(RunData(rx + 3, image, 1, 0), 0);
    gOnEvent = nullptr;
    EXPECT_EQ(Events().back().p.status & 7u, 2u);
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(rx + 3).flags & 1u, 0u);
    EXPECT_EQ(twin->Log().back().bytes, Par2403Report({0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00}));
}

// The receiver answers busy while it erases its image area after the start,
// for longer than the start's 8 ms: the upgrade waits for it and goes on; a
// receiver that never becomes ready fails the transfer (status 2). The
// elapsed time is the transfer's own: with the sleeps counted, not spent, the
// 200 ms after the start and the erase would show in it.
TEST(Par2403Upgrade, ReceiverBusyErasingIsWaitedFor) {
    Library lib;
    for (const std::uint32_t erase : {0u, 100u, 1000u}) {
        SCOPED_TRACE(erase);
        auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
        const std::uint32_t uid = Identified(twin, 0x2400, static_cast<int>(erase) + 1);
        twin->eraseMs = erase;
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        const Bytes image = vdev::BuildImage(ImageFor(4, 13));
        EXPECT_EQ(RunData(uid, image, 1, 0), 1);
        EXPECT_TRUE(twin->ImageVerified());
        EXPECT_EQ(twin->Image(), image);
        EXPECT_TRUE(twin->Restarted());
        ExpectProgress(Events(), uid, 1, false);
        EXPECT_LT(Events().back().p.elapsedMs, 200u);
    }
    auto stuck = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t uid = Identified(stuck, 0x2400, 9);
    stuck->eraseMs = 3600000;
    { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
    EXPECT_EQ(RunData(uid, vdev::BuildImage(ImageFor(4, 13)), 1, 0), 0);
    ExpectProgress(Events(), uid, 2, false);
    EXPECT_FALSE(stuck->ImageVerified());
    for (const auto& r : stuck->Log()) EXPECT_FALSE(r.bytes[1] == 0x03 && r.bytes[2] == 0x02) << "no piece went out";
}

// A transmitter that takes its time to enter update mode (it erases first):
// the elapsed time counts from the first piece.
TEST(Par2403Upgrade, TransmitterElapsedTimeIsTheTransfers) {
    Library lib;
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t rx = Identified(twin, 0x2400, 1);
    twin->SetTxEraseMs(3, 3000);
    const Bytes image = vdev::BuildImage(ImageFor(6, 21, 1000));
    EXPECT_EQ(RunData(rx + 3, image, 1, 0), 1);
    EXPECT_TRUE(twin->TxImageVerified(3));
    ExpectProgress(Events(), rx + 3, 1, true);
    EXPECT_LT(Events().back().p.elapsedMs, 3000u);
}

// A transmitter's offsets and size are 16-bit, the receiver's 24-bit: a
// larger image (its last piece padded to full length) would wrap and
// overwrite its own start. It is refused as a wrong file before any byte
// goes out.
TEST(Par2403Upgrade, ImagesTooLargeForTheOffsetsAreRefused) {
    Library lib;
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t rx = Identified(twin, 0x2400, 1);
    const struct {
        const char* what;
        std::uint32_t uid;
        std::uint8_t icKind;
        std::size_t size;
    } cases[] = {
        {"transmitter, last piece past 64 KiB", rx + 3, 6, 2520 * 26 + 1},
        {"transmitter, 64 KiB", rx + 3, 6, 0x10000},
        {"transmitter, 70000 bytes", rx + 3, 6, 70000},
        {"receiver, last piece past 16 MiB", rx, 4, 0x1000000 / 57 * 57 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ClearFirmwareDialogs();
        twin->ClearLog();
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        EXPECT_EQ(RunData(c.uid, vdev::BuildImage(ImageFor(c.icKind, 21, c.size)), 1, 1), 5);
        ASSERT_EQ(sim::FirmwareDialogs().size(), 1u);
        EXPECT_EQ(sim::FirmwareDialogs()[0].text, u"檔案錯誤!");
        EXPECT_TRUE(twin->Log().empty()) << "nothing sent";
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].p.status & 7u, 4u);
    }
    EXPECT_TRUE(twin->Relayed().empty());
    // The largest image a transmitter takes goes through: 2520 pieces of 26.
    const Bytes largest = vdev::BuildImage(ImageFor(6, 21, 2520 * 26));
    EXPECT_EQ(RunData(rx + 3, largest, 1, 0), 1);
    EXPECT_TRUE(twin->TxImageVerified(3));
    EXPECT_EQ(twin->TxImage(3), largest);
}

// While an upgrade of a device (or of a transmitter) runs, another one is
// refused at once with 3, in either form, from any thread, also from the
// first one's own callback and through the operation itself; nothing of it
// reaches the device. Once the first has ended, the device takes the next.
TEST(FirmwareExports, SecondUpgradeOfARunningDeviceIsRefused) {
    Library lib;
    std::uint32_t par2801 = 0;
    auto device = Par2801(par2801);
    auto receiver = std::make_shared<vdev::Par2403Receiver>(ReceiverForUpgrade());
    const std::uint32_t tx = Identified(receiver, 0x2400, 2) + 3;
    const struct {
        const char* what;
        std::uint32_t uid;
        Bytes image;
        std::function<int()> transfersStarted;
        std::function<bool()> verified;
    } cases[] = {
        {"PAR2801 device", par2801, vdev::BuildImage(Par2801Image(2000)),
         [&] {
             int n = 0;
             for (const auto& r : device->Log()) n += r.bytes == Par2801Report({5, 0x0E, 0x55, 0x50});
             return n;
         },
         [&] { return device->ImageVerified(); }},
        {"transmitter", tx, vdev::BuildImage(ImageFor(6, 21, 500)),
         [&] {
             int n = 0;
             for (const auto& r : receiver->Relayed()) n += r == std::pair<int, Bytes>{3, {0x01}};
             return n;
         },
         [&] { return receiver->TxImageVerified(3); }},
    };
    const std::size_t threads = plat::DetachedThreadsRunning();
    auto waitForThreads = [threads] {
        for (int i = 0; i < 2000 && plat::DetachedThreadsRunning() > threads; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = WriteTemp(vdev::ImageFile(c.image));
        const auto* file = reinterpret_cast<const am_wchar*>(path.c_str());
        std::atomic<int> fromCallback{-1}, opFromCallback{-1};
        gOnEvent = [&](const FwEvent& e) {
            if (e.p.status != 0x20 || e.p.percent != 0.0f) return;  // "started"
            fromCallback = AM_UpgradeFirmware(c.uid, c.image.data(), static_cast<int>(c.image.size()), 1, 0);
            opFromCallback = RunData(c.uid, c.image, 1, 0);
        };
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        ASSERT_EQ(AM_UpgradeFirmware(c.uid, c.image.data(), static_cast<int>(c.image.size()), 1, 0), 1);
        EXPECT_EQ(AM_UpgradeFirmware(c.uid, c.image.data(), static_cast<int>(c.image.size()), 1, 0), 3);
        EXPECT_EQ(AM_UpgradeFirmware(c.uid, file, 1, 0), 3);
        ASSERT_TRUE(WaitForEnd(20000));
        waitForThreads();
        gOnEvent = nullptr;
        EXPECT_EQ(fromCallback.load(), 3);
        EXPECT_EQ(opFromCallback.load(), 3);
        ExpectProgress(Events(), c.uid, 1, true);
        EXPECT_EQ(c.transfersStarted(), 1) << "one transfer reached the device";
        EXPECT_TRUE(c.verified());
        // Ended: the next upgrade starts.
        { std::lock_guard<std::mutex> lock(gMutex); gEvents.clear(); }
        ASSERT_EQ(AM_UpgradeFirmware(c.uid, file, 1, 0), 1);
        ASSERT_TRUE(WaitForEnd(20000));
        waitForThreads();
        EXPECT_EQ(Events().back().p.status & 7u, 1u);
        std::filesystem::remove(std::filesystem::path(path));
    }
}
