// The file-style transports (FAMI, Muchip), the bounded overlapped transfers
// under them, and the transports that address a listed device.
#include <gtest/gtest.h>

#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/overlapped_io.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_muchip.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/family_par2801.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/transport_fixture.h"

using namespace transport_test;

namespace {

// Converts each int to a byte by truncation, then pads with zeros up to `size` (or cuts back to
// it). For example, Bytes({0x02, 0x00, 0x33, 0x44}, 8) gives those four bytes followed by four
// zeros.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v, std::size_t size) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    out.resize(size, 0);
    return out;
}

// A listed device of the family: in the device list, not opened.
Rig ListedRig(const vdev::WireFormat& wire, int n) {
    // The rig is built in query mode with false as its last argument. Its record, made from the
    // rig's path, then goes into the library's device list, so the transports that take an index
    // or unique id can find it.
    Rig rig = MakeRig(wire, n, amlib::DeviceMode::Query, false);
    AM_ITEM_DEF rec = devtest::FamilyRecord(7, rig.path);
    amlib::InsertDevice(rec);
    return rig;
}

// transfersNeverFinish leaves every transfer pending. The read and the write must each return a
// count of 0 with IoIncomplete and be cancelled, which makes two cancellations, and no transfer
// may stay live afterwards.
TEST(OverlappedTransfer, ATransferThatNeverFinishesIsCancelledAfterItsWaitWithTheShortCount) {
    Rig rig = MakeRig(vdev::wire::kMuchip, 1, amlib::DeviceMode::ReadWrite);
    rig.faults->transfersNeverFinish = true;
    std::vector<std::uint8_t> buf(16, kFill);
    const int cancelledBefore = vdev::Bus().CancelledTransfers();
    {
        SleepCounter slept;
        EXPECT_EQ(amlib::OverlappedRead(rig.handle, buf), 0u);
        EXPECT_EQ(amlib::LastTransferError(), plat::kHidErrorIoIncomplete);
        // The bus's wait (20 ms for a read), then the library's grace.
        if (auto ms = slept.Ms()) {
            EXPECT_LE(*ms, amlib::kOverlappedReadWaitMs + amlib::kOverlappedGraceMs);
        }
        EXPECT_EQ(amlib::OverlappedWrite(rig.handle, buf), 0u);
        EXPECT_EQ(amlib::LastTransferError(), plat::kHidErrorIoIncomplete);
    }
    // Counts are taken as differences from the values before, so cancellations from other tests on
    // the shared bus do not count.
    EXPECT_EQ(vdev::Bus().CancelledTransfers() - cancelledBefore, 2);
    EXPECT_EQ(vdev::Bus().LiveTransfers(), 0);
    // The cancelled read must have put nothing into the buffer.
    EXPECT_EQ(buf, std::vector<std::uint8_t>(16, kFill));
    rig.Close();
}

// The device echoes, so reading after a 4-byte write returns the same four bytes. A null handle
// reads nothing. A handle opened in query mode has its write refused with AccessDenied. No
// transfer may stay live.
TEST(OverlappedTransfer, CompletedTransfersAndHandlesThatCannotTransfer) {
    Rig rig = MakeRig(vdev::wire::kMuchip, 2, amlib::DeviceMode::ReadWrite);
    const std::vector<std::uint8_t> out = Bytes({1, 2, 3, 4}, 4);
    std::vector<std::uint8_t> in(4, 0);
    EXPECT_EQ(amlib::OverlappedWrite(rig.handle, out), 4u);
    EXPECT_EQ(amlib::LastTransferError(), plat::kHidOk);
    EXPECT_EQ(amlib::OverlappedRead(rig.handle, in), 4u);
    EXPECT_EQ(in, out);
    EXPECT_EQ(amlib::OverlappedRead(nullptr, in), 0u);
    Rig query = MakeRig(vdev::wire::kMuchip, 3, amlib::DeviceMode::Query);
    EXPECT_EQ(amlib::OverlappedWrite(query.handle, out), 0u);
    EXPECT_EQ(amlib::LastTransferError(), plat::kHidErrorAccessDenied);
    EXPECT_EQ(vdev::Bus().LiveTransfers(), 0);
    rig.Close();
    query.Close();
}

// Every row returns 1, even when no reply ever comes. With no reply, twelve writes reach the
// device and each read is cancelled. When transfers never finish, no write arrives and 24
// cancellations mean twelve rounds of a write plus a read.
TEST(MuchipTransport, RetriesWithTheMarkWhileTheReplyStaysIncomplete) {
    const struct {
        const char* what;
        bool noReply;
        bool neverFinish;
        int wantReply;
        std::size_t writesSeen;  // writes that reached the device
        int cancelled;           // transfers cancelled while pending
        bool echoed;
    } rows[] = {
        {"the reply comes at once", false, false, 1, 1, 0, true},
        {"no reply wanted: one write", false, false, 0, 1, 0, false},
        {"no reply: twelve reads, the request again after each but the last", true, false, 1, 12, 12, false},
        {"a platform that keeps answering pending: still twelve rounds", false, true, 1, 0, 24, false},
    };
    int n = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Rig rig = MakeRig(vdev::wire::kMuchip, ++n, amlib::DeviceMode::ReadWrite);
        rig.dev->noReply = row.noReply;
        rig.faults->transfersNeverFinish = row.neverFinish;
        std::vector<std::uint8_t> request = Bytes({0x02, 0x00, 0x33, 0x44}, 8);
        std::vector<std::uint8_t> reply(8, kFill);
        const int cancelledBefore = vdev::Bus().CancelledTransfers();
        EXPECT_EQ(am_muchip_sendCommand(rig.handle, request.data(), 8, reply.data(), 8, row.wantReply), 1);
        const auto log = rig.dev->Log();
        ASSERT_EQ(log.size(), row.writesSeen);
        // The first write carries byte 1 as given (0). Every later write has it set to 1.
        for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].bytes[1], i == 0 ? 0 : 1) << "write " << i;
        EXPECT_EQ(vdev::Bus().CancelledTransfers() - cancelledBefore, row.cancelled);
        if (row.echoed) {
            EXPECT_EQ(reply, Bytes({0x02, 0x00, 0x33, 0x44}, 8));
        }
        rig.Close();
    }
}

// The FAMI transport is addressed by list index 0 and opens the device for each call. Flags 8
// still writes but reads nothing back, and index 1 fails because only one device is listed.
// Afterwards no handle or transfer may be left behind.
TEST(FamiTransport, WritesAndReadsThirtyTwoBytesOnTheListedDevice) {
    devtest::StartLibrary(0);
    Rig rig = ListedRig(vdev::wire::kFami, 20);
    std::vector<std::uint8_t> data = Bytes({0x07, 0x11, 0x22}, 32);
    std::vector<std::uint8_t> reply(32, kFill);
    EXPECT_EQ(am_fami_sendCommand(0, data.data(), reply.data(), 5, 0), 1);
    EXPECT_EQ(reply, data);
    ASSERT_EQ(rig.dev->Log().size(), 1u);
    EXPECT_EQ(rig.dev->Log()[0].bytes, data);

    reply.assign(32, kFill);
    EXPECT_EQ(am_fami_sendCommand(0, data.data(), reply.data(), 5, 8), 1);
    EXPECT_EQ(reply, std::vector<std::uint8_t>(32, kFill)) << "flags 8 reads nothing";
    EXPECT_EQ(rig.dev->Log().size(), 2u);

    EXPECT_EQ(am_fami_sendCommand(1, data.data(), reply.data(), 5, 0), 0) << "no second device";
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
    EXPECT_EQ(vdev::Bus().LiveTransfers(), 0);
}

// The first `busyOpens` opens fail with a sharing violation. With 3 failures every attempt fails
// and the result is 0. With 2, the third attempt opens the device and the result is 1. Both rows
// show exactly three opens.
TEST(FamiTransport, ReadWriteOpenTriesThreeTimesAgainstASharingViolation) {
    devtest::StartLibrary(0);
    Rig rig = ListedRig(vdev::wire::kFami, 21);
    const struct {
        int busyOpens;
        int result;
    } rows[] = {{3, 0}, {2, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.busyOpens);
        const int opensBefore = vdev::Bus().OpensOf(rig.path);
        rig.faults->openError = plat::kHidErrorSharingViolation;
        rig.faults->failOpens = row.busyOpens;
        std::vector<std::uint8_t> data(32, 1), reply(32, 0);
        EXPECT_EQ(am_fami_sendCommand(0, data.data(), reply.data(), 0, 8), row.result);
        EXPECT_EQ(vdev::Bus().OpensOf(rig.path) - opensBefore, 3);
    }
}

TEST(AddressedTransport, ByUniqueIdAndByIndexOpenTheListedDevice) {
    devtest::StartLibrary(0);
    Rig arm = ListedRig(vdev::wire::kGamingArm, 30);      // unique id 10, index 0
    Rig par2403 = ListedRig(vdev::wire::kPar2403, 31);    // 20, index 1
    Rig par2801 = ListedRig(vdev::wire::kPar2801, 32);    // 30, index 2
    std::vector<std::uint8_t> request(65, 0), reply(65, 0);
    request[1] = 0x21;
    // The PAR2801 calls with 30u and with 2 both reach the third listed device, so it ends with
    // two commands.
    EXPECT_EQ(am_gaming_arm_sendCommand(10, request.data(), reply.data(), 0, 2), 1);
    EXPECT_EQ(am_par2403_sendCommand(20u, request.data(), reply.data(), 50, 0), 1);
    EXPECT_EQ(am_par2801_sendCommand(30u, request.data(), reply.data(), 0, 2), 1);
    EXPECT_EQ(am_par2801_sendCommand(2, request.data(), reply.data(), 0, 2), 1);
    EXPECT_EQ(arm.dev->Commands().size(), 1u);
    EXPECT_EQ(par2403.dev->Commands().size(), 1u);
    EXPECT_EQ(par2801.dev->Commands().size(), 2u);

    EXPECT_EQ(am_gaming_arm_sendCommand(99, request.data(), reply.data(), 0, 2), 0) << "unknown unique id";
    EXPECT_EQ(am_par2403_sendCommand(99u, request.data(), reply.data(), 0, 2), 0);
    EXPECT_EQ(am_par2801_sendCommand(3, request.data(), reply.data(), 0, 2), 0) << "index outside the list";
    // Every addressed call, good or failed, closes what it opened.
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

// 0x11223344 goes on the wire after report id 5 as 44 33 22 11, zero-padded to 21 bytes. Index 0
// and unique id 10u reach the same device. Each call makes exactly one status read.
TEST(AddressedTransport, TheWordFormsSendTheWordLeastSignificantByteFirstAndReadNoReply) {
    devtest::StartLibrary(0);
    Rig rig = ListedRig(vdev::wire::kPar2801, 40);  // unique id 10, index 0
    const std::vector<std::uint8_t> wire = Bytes({0x05, 0x44, 0x33, 0x22, 0x11}, 21);
    EXPECT_EQ(am_par2801_sendCommand(0, 0x11223344u), 1);
    EXPECT_EQ(am_par2801_sendCommand(10u, 0x11223344u), 1);
    const auto log = rig.dev->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, wire);
    EXPECT_EQ(log[1].bytes, wire);
    EXPECT_EQ(rig.dev->StatusReads(), 2) << "one busy poll each, no reply read";
}

}  // namespace
