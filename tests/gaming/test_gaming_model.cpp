// Property test: thousands of random macro saves (new, replacing, index 255),
// deletions and button assignments on each family's virtual mouse, checked
// after every step against a plain model of what the mouse should hold: the
// macros by slot, the mode bytes, the buttons (a macro button by the slot it
// runs), and the untouched rest of the EEPROM. Seeded; the seed is printed on
// failure (set GAMING_MODEL_SEED to replay one).
#include <cstdlib>
#include <map>
#include <optional>
#include <random>

#include "tests/gaming/gaming_fixture.h"

using namespace gamingtest;

namespace {

struct ModelMacro {
    std::string name;
    std::uint8_t mode;
    Bytes data;
};

// A button: plain values, or a macro button (type 8 to 10) running a slot.
struct ModelButton {
    std::uint8_t type = 0, v1 = 0, v2 = 0, v3 = 0;
    int slot = -1;
};

struct Model {
    std::map<int, ModelMacro> macros;
    std::array<std::uint8_t, 80> modes{};
    std::map<std::pair<int, int>, ModelButton> buttons;  // only the ones assigned
};

std::uint32_t Get16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

class ModelRun {
public:
    ModelRun(const Family& f, Mouse& m, std::uint32_t seed) : f_(f), m_(m), rng_(seed) {
        initial_ = m_.Memory();
        stride_ = f.type == 3 ? 32u : f.type == 4 ? 24u : 16u;
        base_ = f.type == 5 ? 48u : 64u;
        profileBytes_ = f.type == 3 ? 160u : f.type == 4 ? 128u : 96u;
    }

    void Step() {
        const int what = Pick(0, 9);
        if (what < 5)
            SaveRandom();
        else if (what < 7)
            DeleteRandom();
        else
            AssignRandom();
    }

    void Check() {
        const Bytes mem = m_.Memory();
        // The table: exactly the model's slots, records inside the area, no overlaps.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        std::map<int, std::uint32_t> dataAddress;
        for (int i = 0; i < 80; ++i) {
            const std::uint32_t addr = Get16(mem, f_.table + 4 * i), len = Get16(mem, f_.table + 4 * i + 2);
            const bool used = addr != 0 && addr != 0xFFFF;
            ASSERT_EQ(used, model_.macros.count(i) == 1) << "slot " << i;
            ASSERT_EQ(mem[f_.table + 320 + i], model_.modes[i]) << "mode byte " << i;
            if (!used) continue;
            const ModelMacro& mm = model_.macros.at(i);
            ASSERT_GE(addr, f_.data);
            ASSERT_LE(addr + len, f_.eepromEnd);
            ASSERT_EQ(len, mm.data.size() + 33) << "slot " << i;
            Bytes record = {32};
            Bytes name(32, 0);
            std::copy(mm.name.begin(), mm.name.end(), name.begin());
            record.insert(record.end(), name.begin(), name.end());
            record.insert(record.end(), mm.data.begin(), mm.data.end());
            ASSERT_TRUE(std::equal(record.begin(), record.end(), mem.begin() + addr)) << "record of slot " << i;
            spans.emplace_back(addr, addr + len);
            dataAddress[i] = addr + 33;
        }
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
        // The buttons: assigned ones as the model says, the rest as they were.
        for (int p = 0; p < 5; ++p)
            for (int k = 0; k < f_.buttons; ++k) {
                const std::uint32_t at = base_ + profileBytes_ * p + k;
                using Four = std::array<std::uint8_t, 4>;
                const Four got = {mem[at], mem[at + stride_], mem[at + 2 * stride_], mem[at + 3 * stride_]};
                Four want = {initial_[at], initial_[at + stride_], initial_[at + 2 * stride_],
                             initial_[at + 3 * stride_]};
                if (auto it = model_.buttons.find({p, k}); it != model_.buttons.end()) {
                    const ModelButton& b = it->second;
                    if (b.slot >= 0) {
                        const std::uint32_t a = dataAddress.at(b.slot);
                        want = {b.type, static_cast<std::uint8_t>(a & 0xFF), static_cast<std::uint8_t>(a >> 8), 0};
                    } else {
                        want = {b.type, b.v1, b.v2, b.v3};
                    }
                }
                if (got != want) FAIL() << "profile " << p << " button " << k;
            }
        // Nothing else changed: below the button table, between it and the
        // macro table, and past the area.
        const std::uint32_t buttonsEnd = base_ + profileBytes_ * 4 + 4 * stride_;
        const std::pair<std::uint32_t, std::uint32_t> untouched[] = {
            {0, base_}, {buttonsEnd, f_.table}, {f_.table + 400, f_.data}, {f_.eepromEnd, mem.size()}};
        for (const auto& [from, to] : untouched)
            ASSERT_TRUE(std::equal(mem.begin() + from, mem.begin() + to, initial_.begin() + from))
                << "bytes " << from << " to " << to << " changed";
    }

    // A read back through the exports, now and then: the list with data.
    void CheckThroughExports() {
        AM_GAMING_MACRO_LIST_DEF list = AM_GamingGetMacroList(m_.uid, 1);
        for (int i = 0; i < 80; ++i) {
            const auto it = model_.macros.find(i);
            ASSERT_EQ(list.macros[i].valid, it != model_.macros.end() ? 1 : 0);
            if (it == model_.macros.end()) continue;
            EXPECT_EQ(Bytes(list.macros[i].data, list.macros[i].data + list.macros[i].dataLength), it->second.data);
            EXPECT_EQ(std::string(list.macros[i].name, strnlen(list.macros[i].name, 32)), it->second.name);
        }
        AM_GamingFreeMacroList(&list);
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::uint32_t FreeBytes(int replacing) const {
        std::uint32_t used = 0;
        for (const auto& [slot, mm] : model_.macros)
            if (slot != replacing) used += static_cast<std::uint32_t>(mm.data.size() + 33);
        return f_.eepromEnd - f_.data - used;
    }

    void SaveRandom() {
        const int kind = Pick(0, 2);
        int index = kind == 0 ? 255 : Pick(0, 79);
        if (kind == 2 && !model_.macros.empty()) {
            auto it = model_.macros.begin();
            std::advance(it, Pick(0, static_cast<int>(model_.macros.size()) - 1));
            index = it->first;
        }
        const std::uint32_t area = f_.eepromEnd - f_.data;
        // Mostly short macros, now and then one up to the area's limit.
        const std::uint32_t limit = Pick(0, 15) == 0 ? std::min<std::uint32_t>(area, 0xFFFF) - 33 : 300;
        Bytes data(static_cast<std::size_t>(Pick(0, static_cast<int>(limit))));
        for (auto& b : data) b = static_cast<std::uint8_t>(Pick(0, 255));
        const std::string name = "s" + std::to_string(Pick(0, 1 << 30));
        const std::uint8_t mode = static_cast<std::uint8_t>(Pick(7, 11));
        AM_GAMING_MACRO_DEF def = MacroDef(name, data, mode);
        int slot = index;
        if (index == 255) {
            slot = -1;
            for (int i = 0; i < 80 && slot < 0; ++i)
                if (!model_.macros.count(i)) slot = i;
        }
        const bool fits = slot >= 0 && data.size() + 33 <= FreeBytes(slot);
        const int got = AM_GamingSaveMacro(m_.uid, index, &def, 0);
        ASSERT_EQ(got, fits ? 1 : 32) << "save of " << data.size() << " bytes at " << index;
        if (!fits) return;
        model_.macros[slot] = {name.substr(0, 32), static_cast<std::uint8_t>(mode >= 8 && mode <= 10 ? mode : 8), data};
        model_.modes[static_cast<std::size_t>(slot)] = model_.macros[slot].mode;
    }

    void DeleteRandom() {
        int index = Pick(0, 79);
        if (!model_.macros.empty() && Pick(0, 3) != 0) {
            auto it = model_.macros.begin();
            std::advance(it, Pick(0, static_cast<int>(model_.macros.size()) - 1));
            index = it->first;
        }
        ASSERT_EQ(AM_GamingDeleteMacro(m_.uid, index, 0), 1);
        if (!model_.macros.erase(index)) return;
        for (auto& [key, b] : model_.buttons)
            if (b.slot == index) b = ModelButton{0, 0, 0, 0, -1};
    }

    void AssignRandom() {
        const int p = Pick(0, 4), k = Pick(0, f_.buttons - 1);
        ModelButton b;
        if (!model_.macros.empty() && Pick(0, 1) == 0) {
            auto it = model_.macros.begin();
            std::advance(it, Pick(0, static_cast<int>(model_.macros.size()) - 1));
            AM_GAMING_MACRO_DEF d{};
            ASSERT_EQ(AM_GamingGetMacroInfo(m_.uid, it->first, &d, 0), 1);
            b.slot = it->first;
            b.type = static_cast<std::uint8_t>(Pick(8, 10));
            ASSERT_EQ(AM_GamingSetButtonType(m_.uid, p, k, b.type, d.dataAddress & 0xFF, d.dataAddress >> 8, 0), 1);
        } else {
            // Plain values never look like a macro button (type 8 to 10 with value 3 = 0).
            b.type = static_cast<std::uint8_t>(Pick(0, 7));
            b.v1 = static_cast<std::uint8_t>(Pick(0, 255));
            b.v2 = static_cast<std::uint8_t>(Pick(0, 255));
            b.v3 = static_cast<std::uint8_t>(Pick(0, 255));
            ASSERT_EQ(AM_GamingSetButtonType(m_.uid, p, k, b.type, b.v1, b.v2, b.v3), 1);
        }
        model_.buttons[{p, k}] = b;
    }

    const Family& f_;
    Mouse& m_;
    std::mt19937 rng_;
    Model model_;
    Bytes initial_;
    std::uint32_t stride_ = 0, base_ = 0, profileBytes_ = 0;
};

std::uint32_t Seed() {
    if (const char* s = std::getenv("GAMING_MODEL_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 0));
    return std::random_device{}();
}

class GamingModel : public ::testing::TestWithParam<Family> {};

std::string FamilyName(const ::testing::TestParamInfo<Family>& info) {
    return "Family" + std::to_string(info.param.type);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Families, GamingModel, ::testing::ValuesIn(kFamilies), FamilyName);

TEST_P(GamingModel, RandomOperationsKeepTheModel) {
    StartLibrary();
    FastSleep fast;
    Mouse mouse = PlaceMouse(GetParam().type);
    // Something in the bytes around the managed areas, so a stray write shows.
    Bytes noise(16384);
    std::mt19937 fill(7);
    for (auto& b : noise) b = static_cast<std::uint8_t>(fill());
    mouse.eeprom->Put(16, std::span<const std::uint8_t>(noise).first(GetParam().type == 5 ? 32 : 48));
    const std::uint32_t seed = Seed();
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (GAMING_MODEL_SEED=" << seed << " replays it)");
    ModelRun run(GetParam(), mouse, seed);
    // The G4 mouse moves six bytes per command, so it gets fewer steps;
    // GAMING_MODEL_STEPS runs longer soaks.
    const char* stepsEnv = std::getenv("GAMING_MODEL_STEPS");
    const int steps = stepsEnv ? std::atoi(stepsEnv) : GetParam().type == 5 ? 600 : 1200;
    for (int i = 0; i < steps; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        ASSERT_NO_FATAL_FAILURE(run.Step());
        ASSERT_NO_FATAL_FAILURE(run.Check());
        if (i % 250 == 0) {
            ASSERT_NO_FATAL_FAILURE(run.CheckThroughExports());
        }
        TakeProgress();
    }
}
