// DPI levels, options and the button table of the gaming mice of the three
// families on their virtual twins: what lands in the EEPROM, which live
// commands go out (byte for byte against the twins' logs), and the answers
// for arguments out of range and for devices that are not gaming mice.
#include <functional>

#include "devicelib/devices/family_gaming.h"
#include "tests/gaming/gaming_fixture.h"

using namespace gamingtest;

namespace {

// The command's leading bytes after the report id; the rest up to the
// checksum byte must be 0.
void ExpectCommand(const Bytes& sent, std::uint32_t type, const Bytes& head) {
    // Family 5 sends 9-byte reports and the others 64-byte ones. This is a fatal assertion, so a
    // size mismatch returns before any indexing below could run past the end of sent.
    ASSERT_EQ(sent.size(), type == 5 ? 9u : 64u);
    EXPECT_EQ(sent[0], type == 5 ? 0 : 1) << "report id";
    // Byte 0 of head is never compared, since the report id is checked on its own above. Only
    // head[1..] is matched against sent[1..head.size()).
    const Bytes body(sent.begin() + 1, sent.begin() + static_cast<std::ptrdiff_t>(head.size()));
    EXPECT_EQ(body, Bytes(head.begin() + 1, head.end()));
    // The loop stops one short of the last byte, which is left unchecked as the checksum. With a
    // 9-byte report and a 7-byte head, only byte 7 must be zero.
    for (std::size_t i = head.size(); i + 1 < sent.size(); ++i) EXPECT_EQ(sent[i], 0) << "byte " << i;
}

// Live commands: every command that is not an EEPROM read or write.
std::vector<Bytes> LiveCommands(const Mouse& m) {
    std::vector<Bytes> out;
    for (const Bytes& c : m.Commands()) {
        // EEPROM traffic is recognised per family. On family 5 it is a 0x09 staging piece or a
        // 0x05 command with 0x12 in byte 7. On family 4 it is 0x01 followed by 0x02 or 0x03. On
        // family 3 it is a leading 0x02 or 0x03. Anything else counts as live.
        const bool eeprom = m.type == 5   ? (c[1] == 0x09 || (c[1] == 0x05 && c[7] == 0x12))
                            : m.type == 4 ? (c[1] == 0x01 && (c[2] == 0x02 || c[2] == 0x03))
                                          : (c[1] == 0x02 || c[1] == 0x03);
        if (!eeprom) out.push_back(c);
    }
    return out;
}

class GamingSettings : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        StartLibrary();
        mouse = PlaceMouse(GetParam());
        // FastSleep is built only after the mouse is placed. Holding it in an optional makes this
        // possible, since a plain member would exist from fixture construction.
        fast.emplace();
    }
    Mouse mouse;
    std::optional<FastSleep> fast;
};

std::string FamilyName(const ::testing::TestParamInfo<std::uint32_t>& info) {
    return "Family" + std::to_string(info.param);
}

}  // namespace

// Every parameterised test here runs once for each of families 3, 4 and 5, named Family3, Family4
// and Family5.
INSTANTIATE_TEST_SUITE_P(Families, GamingSettings, ::testing::Values(3u, 4u, 5u), FamilyName);

TEST_P(GamingSettings, CommandBytesPerFamily) {
    const std::uint32_t t = mouse.type;
    // Only the save at this level is expected to send a live command. The DpiLevels test below
    // shows that saving level 2 sends none.
    const int current = t == 5 ? 1 : 0;  // the twins' current DPI levels
    // Each case pairs a call with the expected leading bytes for each family. Byte 0 of each
    // expectation is written as 0 but never compared.
    struct Case {
        const char* what;
        std::function<int()> call;
        Bytes f3, f4, f5;
    } cases[] = {
        {"reload buttons",
         [&] { return AM_GamingReloadButtonSetting(mouse.uid); },
         {0, 0x14},
         {0, 0x08, 0, 0, 0, 0, 0x0C, 0x12},
         {0, 0x01, 0x04, 0x00}},
        {"reload DPI",
         [&] { return AM_GamingReloadDpiSetting(mouse.uid); },
         {0, 0x16},
         {0, 0x02, 0x04, 0x02},
         {0, 0x08, 0x02, 0, 0, 0, 0x0C, 0x12}},
        {"live DPI of the current level",
         [&] { return AM_GamingSaveDPI(mouse.uid, current, 0x21, 0x43); },
         {0, 0x10, 0x21, 0x43},
         {0, 0x01, 0x07, 0x01, 0x21, 0x43},
         {0, 0x04, 0x01, 0, 0x21, 0x43, 0, 0x12}},
        {"live button of the current profile",
         [&] { return AM_GamingSetButtonType(mouse.uid, 0, 3, 0x02, 0x11, 0x22, 0x33); },
         {0, 0x0B, 3, 0x02, 0x11, 0x22, 0x33},
         {0, 0x01, 0x06, 0x01, 3, 0x02, 0x11, 0x22, 0x33},
         {0, 0x01, 0x04, 0x00}},
        {"angle snapping reloads the DPI",
         [&] { return AM_GamingEnableAngleSnapping(mouse.uid, 1); },
         {0, 0x16},
         {0, 0x02, 0x04, 0x02},
         {0, 0x08, 0x02, 0, 0, 0, 0x0C, 0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared before each call so only that call's commands are seen. Its EEPROM
        // reads and writes are filtered out, and exactly one live command must remain.
        mouse.ClearLog();
        EXPECT_EQ(c.call(), 1);
        const std::vector<Bytes> live = LiveCommands(mouse);
        ASSERT_EQ(live.size(), 1u);
        // On family 4 the live DPI case must send report 01 01 07 01 21 43, followed by zeros up
        // to the checksum byte.
        ExpectCommand(live[0], t, t == 3 ? c.f3 : t == 4 ? c.f4 : c.f5);
    }
}

TEST_P(GamingSettings, DpiLevels) {
    // Each level takes two bytes from this base, so level n sits at base + 2n. On family 3, level
    // 2's pair is bytes 7 and 8.
    const std::uint32_t base = mouse.type == 5 ? 4 : 3;
    EXPECT_EQ(AM_GamingSaveDPI(mouse.uid, 2, 0x55, 0x66), 1);
    EXPECT_EQ(mouse.eeprom->Get(base + 4, 2), (Bytes{0x55, 0x66}));
    // Not the current level: nothing live.
    EXPECT_TRUE(LiveCommands(mouse).empty());
    const AM_GAMING_DPI_INFO info = AM_GamingGetDpiInfo(mouse.uid, 2);
    EXPECT_EQ(info.first, 0x55);
    EXPECT_EQ(info.second, 0x66);
    // The live record's cache took the pair.
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(mouse.uid);
    std::uint32_t first = 0, second = 0;
    // The cached pair is read at raw byte offsets 64 and 84 of AM_ITEM_DEF as 32-bit values. These
    // offsets track the struct's layout.
    std::memcpy(&first, reinterpret_cast<const unsigned char*>(&rec) + 56 + 8, 4);
    std::memcpy(&second, reinterpret_cast<const unsigned char*>(&rec) + 76 + 8, 4);
    EXPECT_EQ(first, 0x55u);
    EXPECT_EQ(second, 0x66u);

    mouse.ClearLog();
    const AM_GAMING_DPI_INFO zero{};
    // Level 4 and level -1 are rejected. The read comes back all zero, the saves return 5, and no
    // command of any kind is logged.
    const AM_GAMING_DPI_INFO level4 = AM_GamingGetDpiInfo(mouse.uid, 4);
    EXPECT_EQ(std::memcmp(&level4, &zero, sizeof zero), 0);
    EXPECT_TRUE(mouse.Commands().empty());
    EXPECT_EQ(AM_GamingSaveDPI(mouse.uid, 4, 1, 2), 5);
    EXPECT_EQ(AM_GamingSaveDPI(mouse.uid, -1, 1, 2), 5);
    EXPECT_TRUE(mouse.Commands().empty());
}

TEST_P(GamingSettings, OptionBits) {
    // Writing 0xF0 first shows that only bit 0 of the option byte moves: 0xF0 becomes 0xF1 and
    // then 0xF0 again.
    const std::uint32_t angle = mouse.type == 5 ? 15 : 14;
    mouse.eeprom->Put(angle, Bytes{0xF0});
    EXPECT_EQ(AM_GamingEnableAngleSnapping(mouse.uid, 1), 1);
    EXPECT_EQ(mouse.eeprom->Get(angle, 1)[0], 0xF1);
    EXPECT_EQ(AM_GamingEnableAngleSnapping(mouse.uid, 0), 1);
    EXPECT_EQ(mouse.eeprom->Get(angle, 1)[0], 0xF0);
    if (mouse.type == 5) {
        // Family 5 gives the same answer, 256, that an unknown device gets below, and level 1's
        // flags stay 0.
        EXPECT_EQ(AM_GamingEnableAutoSpeed(mouse.uid, 1, 1), 256);
        EXPECT_EQ(AM_GamingGetDpiInfo(mouse.uid, 1).flags, 0u);
        return;
    }
    // On families 3 and 4, byte 15 holds one auto-speed bit per level. Enabling level 2 and then
    // level 0 from 0x00 gives 0x04 | 0x01 = 0x05, and disabling level 2 leaves 0x01.
    mouse.eeprom->Put(15, Bytes{0x00});
    mouse.ClearLog();
    EXPECT_EQ(AM_GamingEnableAutoSpeed(mouse.uid, 2, 1), 1);
    EXPECT_TRUE(LiveCommands(mouse).empty()) << "level 2 is not the current level";
    EXPECT_EQ(AM_GamingEnableAutoSpeed(mouse.uid, 0, 1), 1);
    EXPECT_EQ(LiveCommands(mouse).size(), 1u) << "level 0 is: the DPI table is reloaded";
    EXPECT_EQ(mouse.eeprom->Get(15, 1)[0], 0x05);
    EXPECT_EQ(AM_GamingGetDpiInfo(mouse.uid, 2).flags, 1u);
    EXPECT_EQ(AM_GamingGetDpiInfo(mouse.uid, 1).flags, 0u);
    EXPECT_EQ(AM_GamingEnableAutoSpeed(mouse.uid, 2, 0), 1);
    EXPECT_EQ(mouse.eeprom->Get(15, 1)[0], 0x01);
    // Level 4 is refused with 5, as SaveDPI does for an out-of-range level.
    EXPECT_EQ(AM_GamingEnableAutoSpeed(mouse.uid, 4, 1), 5);
}

TEST_P(GamingSettings, ButtonTableAddresses) {
    // Where the four values of profile p, button k live, written out per family.
    const auto typeAt = [&](int p, int k) -> std::uint32_t {
        if (mouse.type == 3) return 64 + 160 * p + k;
        if (mouse.type == 4) return 64 + 128 * p + k;
        return 48 + 96 * p + k;
    };
    const std::uint32_t stride = mouse.type == 3 ? 32 : mouse.type == 4 ? 24 : 16;
    const int last = static_cast<int>(stride) - 1;
    // This is the 400-byte macro table for each family. Profile 4's last value-3 byte lands just
    // below it: 831 against 832 on family 3, 671 against 672 on family 4, and 495 against 512 on
    // family 5.
    const Bytes tableBefore = mouse.eeprom->Get(mouse.type == 3 ? 832 : mouse.type == 4 ? 672 : 512, 400);
    // The cases are the first button of profile 1, the highest profile and button, and one in the
    // middle. Values 1 and 2 carry p and k, so a write to the wrong button shows up.
    for (const auto& [p, k] : {std::pair{1, 0}, std::pair{4, last}, std::pair{2, 5}}) {
        SCOPED_TRACE(testing::Message() << "profile " << p << " button " << k);
        EXPECT_EQ(AM_GamingSetButtonType(mouse.uid, p, k, 0x07, 0x11 + p, 0x22 + k, 0x33), 1);
        const std::uint32_t at = typeAt(p, k);
        EXPECT_EQ(mouse.eeprom->Get(at, 1)[0], 0x07);
        EXPECT_EQ(mouse.eeprom->Get(at + stride, 1)[0], 0x11 + p);
        EXPECT_EQ(mouse.eeprom->Get(at + 2 * stride, 1)[0], 0x22 + k);
        EXPECT_EQ(mouse.eeprom->Get(at + 3 * stride, 1)[0], 0x33);
        const AM_GAMING_BUTTON_INFO info = AM_GamingGetButtonInfo(mouse.uid, p, k);
        EXPECT_EQ(info.type, 0x07);
        EXPECT_EQ(info.value1, 0x11 + p);
        EXPECT_EQ(info.value2, 0x22 + k);
        EXPECT_EQ(info.value3, 0x33);
    }
    // Profile 4's last value-3 byte stays below the macro table.
    EXPECT_EQ(mouse.eeprom->Get(mouse.type == 3 ? 832 : mouse.type == 4 ? 672 : 512, 400), tableBefore);
    mouse.ClearLog();
    // Profile 5, button index equal to the stride, and profile -1 all return 5. None of them logs
    // a command.
    EXPECT_EQ(AM_GamingSetButtonType(mouse.uid, 5, 0, 1, 1, 1, 1), 5);
    EXPECT_EQ(AM_GamingSetButtonType(mouse.uid, 0, static_cast<int>(stride), 1, 1, 1, 1), 5);
    EXPECT_EQ(AM_GamingSetButtonType(mouse.uid, -1, 0, 1, 1, 1, 1), 5);
    EXPECT_TRUE(mouse.Commands().empty());
    const AM_GAMING_BUTTON_INFO zero{};
    const AM_GAMING_BUTTON_INFO outside = AM_GamingGetButtonInfo(mouse.uid, 5, 0);
    EXPECT_EQ(std::memcmp(&outside, &zero, sizeof zero), 0);
}

TEST_P(GamingSettings, MacroButtonNamesItsMacro) {
    const Bytes data = {1, 2, 3, 4};
    AM_GAMING_MACRO_DEF def = MacroDef("Reload", data, 9);
    ASSERT_EQ(AM_GamingSaveMacro(mouse.uid, 6, &def, 0), 1);
    AM_GAMING_MACRO_DEF stored{};
    ASSERT_EQ(AM_GamingGetMacroInfo(mouse.uid, 6, &stored, 0), 1);
    const std::uint32_t ref = stored.dataAddress;
    // The macro's data address is split little-endian into values 1 and 2 of a type-9 button, with
    // value 3 set to 0. Reading the button info resolves that back to the reference and the saved
    // name.
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 2, 1, 9, ref & 0xFF, ref >> 8, 0), 1);
    const AM_GAMING_BUTTON_INFO info = AM_GamingGetButtonInfo(mouse.uid, 2, 1);
    EXPECT_EQ(info.macroReference, ref);
    EXPECT_STREQ(info.macroName, "Reload");
    // An unassigned macro entry (value 3 0xFF) names nothing.
    ASSERT_EQ(AM_GamingSetButtonType(mouse.uid, 2, 2, 9, ref & 0xFF, ref >> 8, 0xFF), 1);
    const AM_GAMING_BUTTON_INFO unassigned = AM_GamingGetButtonInfo(mouse.uid, 2, 2);
    EXPECT_EQ(unassigned.macroReference, 0u);
    EXPECT_EQ(unassigned.macroName[0], 0);
}

TEST_P(GamingSettings, LiveButtonValuesOnlyOnFamily3) {
    const AM_GAMING_BUTTON_INFO zero{};
    // The same return value, 256, is expected on all three families. Only family 3 also changes
    // the twin's live button 4 and logs two commands.
    EXPECT_EQ(AM_GamingSetButtonTypeMemory(mouse.uid, 4, 0x03, 0x10, 0x20, 0x30), 256);
    const AM_GAMING_BUTTON_INFO live = AM_GamingGetButtonInfoMemory(mouse.uid, 4);
    if (mouse.type != 3) {
        EXPECT_EQ(std::memcmp(&live, &zero, sizeof zero), 0);
        // On families 4 and 5 the read is all zero and nothing was logged since SetUp, so neither
        // call reached the mouse.
        EXPECT_TRUE(mouse.Commands().empty());
        return;
    }
    EXPECT_EQ(mouse.arm->LiveButton(4), (std::array<std::uint8_t, 4>{0x03, 0x10, 0x20, 0x30}));
    EXPECT_EQ(live.type, 0x03);
    EXPECT_EQ(live.value1, 0x10);
    EXPECT_EQ(live.value2, 0x20);
    EXPECT_EQ(live.value3, 0x30);
    const std::vector<Bytes> sent = mouse.Commands();
    ASSERT_EQ(sent.size(), 2u);
    ExpectCommand(sent[0], 3, {0, 0x0B, 4, 0x03, 0x10, 0x20, 0x30});
    ExpectCommand(sent[1], 3, {0, 0x0A, 4});
    // Nothing in the EEPROM changed.
    EXPECT_EQ(mouse.eeprom->Get(64 + 4, 1)[0], 0);
}

TEST_P(GamingSettings, DefaultButtonsFromTheDescription) {
    const AM_GAMING_BUTTON_INFO zero{};
    // The button count equals the family's stride, so count itself is the first index past the
    // last button.
    const int count = mouse.type == 3 ? 32 : mouse.type == 4 ? 24 : 16;
    // The detectors leave the description zeroed: defaults read zero, and a
    // button past the family's count too.
    const AM_GAMING_BUTTON_INFO d = AM_GamingGetButtonDefaultInfo(mouse.uid, 0);
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof zero), 0);
    const AM_GAMING_BUTTON_INFO past = AM_GamingGetButtonDefaultInfo(mouse.uid, count);
    EXPECT_EQ(std::memcmp(&past, &zero, sizeof zero), 0);
    EXPECT_TRUE(mouse.Commands().empty());
}

// The mouse changed its DPI levels and a button on its own: the ARM lines'
// refresh reads the configuration again into the listed record's DPI cache
// and the mirror, with reads only. The G4 mouse has no refresh.
TEST_P(GamingSettings, RefreshReadsTheConfigurationAgain) {
    const AM_OP_REFRESH refresh = AM_GetDeviceInfoByUinqueID(mouse.uid).ops.refresh;
    if (mouse.type == 5) {
        EXPECT_EQ(refresh, nullptr);
        return;
    }
    ASSERT_NE(refresh, nullptr);
    const std::uint32_t pairAt = 3;  // level 0's pair; level 2 at + 4
    const Bytes pair = {0x31, 0x32};
    // Family 3 and 4 bytes are written straight into the twin's EEPROM without going through the
    // library. Level 2's pair goes to bytes 7 and 8, and profile 0 button 5's type to byte 69, so
    // only a refresh can bring them into the record.
    mouse.eeprom->Put(pairAt + 4, pair);
    const std::uint32_t buttonAt = 64 + 5;  // profile 0, button 5's type
    mouse.eeprom->Put(buttonAt, Bytes{0x07});
    EXPECT_EQ(refresh(mouse.uid), 1);

    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(mouse.uid);
    std::uint8_t first = 0, second = 0;
    amlib::gaming::LoadDpi(rec, 2, first, second);
    EXPECT_EQ(first, 0x31);
    EXPECT_EQ(second, 0x32);
    ASSERT_NE(rec.bufferA, nullptr);
    EXPECT_EQ(rec.bufferA[buttonAt], 0x07) << "the mirror holds the button table again";
    // bufferA mirrors the EEPROM bytes, and bufferB holds 1 for each byte whose mirror value is
    // known.
    EXPECT_EQ(rec.bufferB[buttonAt], 1);
    // The write sub-command is 03 on both lines; the 8-bit line puts 01 before it.
    for (const Bytes& c : mouse.Commands()) EXPECT_NE(c[mouse.type == 4 ? 2 : 1], 0x03) << "a refresh only reads";
    // The log must also be non-empty, so a refresh that sends nothing at all fails here.
    EXPECT_FALSE(mouse.Commands().empty());
    EXPECT_EQ(refresh(mouse.uid + 7), 0) << "an id that is not listed";
}

// Id 12340 is not a placed mouse. Every gaming call answers 256, and the DPI read comes back all
// zero.
TEST(GamingSettingsOtherDevices, AnswerUnsupported) {
    StartLibrary();
    const AM_GAMING_DPI_INFO zero{};
    const unsigned unknown = 12340;
    AM_GAMING_MACRO_DEF def{};
    def.index = 0x5A;
    EXPECT_EQ(AM_GamingSaveDPI(unknown, 0, 1, 1), 256);
    EXPECT_EQ(AM_GamingReloadDpiSetting(unknown), 256);
    EXPECT_EQ(AM_GamingReloadButtonSetting(unknown), 256);
    EXPECT_EQ(AM_GamingEnableAngleSnapping(unknown, 1), 256);
    EXPECT_EQ(AM_GamingEnableAutoSpeed(unknown, 0, 1), 256);
    EXPECT_EQ(AM_GamingSetButtonType(unknown, 0, 0, 1, 1, 1, 1), 256);
    EXPECT_EQ(AM_GamingGetMacroInfo(unknown, 0, &def, 0), 256);
    EXPECT_EQ(AM_GamingSaveMacro(unknown, 0, &def, 0), 256);
    EXPECT_EQ(AM_GamingDeleteMacro(unknown, 0, 0), 256);
    const AM_GAMING_DPI_INFO dpi = AM_GamingGetDpiInfo(unknown, 0);
    EXPECT_EQ(std::memcmp(&dpi, &zero, sizeof zero), 0);
}

TEST_P(GamingSettings, EepromWriteChunksPausesAndMirror) {
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::uint32_t at = 0x0123;
    const std::uint64_t sleptBefore = sim::SleptMs();
    ASSERT_EQ(AM_WriteEEPROM(mouse.uid, at, data.data(), static_cast<unsigned>(data.size())), 1);
    EXPECT_EQ(mouse.eeprom->Get(at, data.size()), data);
    const std::vector<Bytes> sent = mouse.Commands();
    const auto chunk = [&](std::size_t from, std::size_t n) {
        return Bytes(data.begin() + from, data.begin() + from + n);
    };
    if (mouse.type == 5) {
        // Each 32-byte chunk is staged six bytes at a time (00 09 offset d0..d5),
        // then committed at its address (00 05 02 lo hi bank n 12); 2 ms after each commit.
        std::vector<Bytes> want;
        // The 40 bytes at 0x0123 go out as chunks of 32 and 8. The 32-byte chunk is staged at
        // offsets 0, 6, …, 30 (six pieces, the last holding 2 bytes). The 8-byte chunk takes two
        // pieces, and each chunk ends with one commit: ten commands in all.
        for (const auto& [from, n] : {std::pair<std::size_t, std::size_t>{0, 32}, {32, 8}}) {
            for (std::size_t off = 0; off < n; off += 6) {
                Bytes piece = {0, 0x09, static_cast<std::uint8_t>(off)};
                const Bytes part = chunk(from + off, std::min<std::size_t>(6, n - off));
                piece.insert(piece.end(), part.begin(), part.end());
                piece.resize(9, 0);
                want.push_back(piece);
            }
            const std::uint32_t a = at + static_cast<std::uint32_t>(from);
            // The commit addresses are 0x0123 (lo 0x23, hi 0x01) for the first chunk and 0x0143
            // for the second. Byte 6 holds the chunk length.
            want.push_back({0, 0x05, 0x02, static_cast<std::uint8_t>(a & 0xFF), static_cast<std::uint8_t>(a >> 8), 0,
                            static_cast<std::uint8_t>(n), 0x12});
        }
        ASSERT_EQ(sent.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            // Staged pieces are compared whole, because data may fill their last byte, which
            // ExpectCommand would skip as a checksum and would otherwise require zeros before.
            if (want[i][1] == 0x09)
                EXPECT_EQ(sent[i], want[i]) << "a staged piece carries data in its last byte";
            else
                ExpectCommand(sent[i], 5, want[i]);
        }
        // Two commits at 2 ms each give 4 ms in all.
        EXPECT_EQ(sim::SleptMs() - sleptBefore, 4u);
    } else {
        // One command per 32-byte chunk: 00 03 lo hi n data (8-bit line: 00 01 03 ...); 1 ms after each.
        ASSERT_EQ(sent.size(), 2u);
        for (const auto& [i, from, n] : {std::tuple<std::size_t, std::size_t, std::size_t>{0, 0, 32}, {1, 32, 8}}) {
            const std::uint32_t a = at + static_cast<std::uint32_t>(from);
            // On family 4, the second chunk's command is 01 03 43 01 08 followed by data bytes
            // 0xC0 to 0xC7. On family 3 the leading 01 is dropped.
            Bytes want = mouse.type == 4 ? Bytes{0, 0x01, 0x03} : Bytes{0, 0x03};
            const Bytes tail = {static_cast<std::uint8_t>(a & 0xFF), static_cast<std::uint8_t>(a >> 8),
                                static_cast<std::uint8_t>(n)};
            want.insert(want.end(), tail.begin(), tail.end());
            const Bytes part = chunk(from, n);
            want.insert(want.end(), part.begin(), part.end());
            ExpectCommand(sent[i], mouse.type, want);
        }
        // Two commands at 1 ms each give 2 ms in all.
        EXPECT_EQ(sim::SleptMs() - sleptBefore, 2u);
    }
    // The record's mirror holds the bytes and marks them known.
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(mouse.uid);
    ASSERT_NE(rec.bufferA, nullptr);
    EXPECT_EQ(Bytes(rec.bufferA + at, rec.bufferA + at + data.size()), data);
    // Every written byte is marked known with 1 in bufferB.
    EXPECT_EQ(Bytes(rec.bufferB + at, rec.bufferB + at + data.size()), Bytes(data.size(), 1));
}
