// One virtual device of every chip family, put on the virtual bus by name,
// for the identification tests and the mixed-bus test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/virtual/family_ait.h"
#include "testing/virtual/family_am.h"
#include "testing/virtual/family_bt.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/family_keyboard.h"
#include "testing/virtual/family_mosart.h"
#include "testing/virtual/family_muchip.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/family_par2801.h"
#include "testing/virtual/twin_parts.h"
#include "tests/devices/device_fixture.h"

namespace idtest {

// A device on the bus: the path a detector gets, and its model (null for a
// device that takes no commands).
struct Placed {
    std::u16string path;
    std::shared_ptr<vdev::FeatureDevice> device;
    vdev::MaskLog* masks = nullptr;  // the masks it took, when it takes them
};

template <typename Twin>
Placed Place(std::shared_ptr<Twin> twin, std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) {
    vdev::InterfaceSpec spec = twin->Interface(vid, pid, instance);
    const std::u16string path = spec.path;
    twin->AddTo(vdev::Bus(), std::move(spec));
    Placed p{path, twin, nullptr};
    if constexpr (requires { twin->masks; }) p.masks = &twin->masks;
    return p;
}

inline Placed PlaceSpec(vdev::InterfaceSpec spec) {
    const std::u16string path = spec.path;
    vdev::Bus().Add(std::move(spec));
    return {path, nullptr, nullptr};
}

inline std::u16string Instance(int n) {
    std::u16string digits;
    for (char c : std::to_string(1000 + n)) digits.push_back(static_cast<char16_t>(c));
    return u"9&f" + digits;
}

// The PAR receiver with transmitters in slots 1 and 3.
inline vdev::Par2403Receiver::Identity ReceiverWithSlots1And3() {
    vdev::Par2403Receiver::Identity id;
    id.code1 = 4;
    id.model0 = 0x30;
    vdev::Par2403Receiver::Transmitter t1, t3;
    t1.slot = 1;
    t1.bytes = {0x51, 0x61, 0x31, 0, 0, 0, 0, 0, 0};
    t3.slot = 3;
    t3.bytes = {0x53, 0x63, 0x33, 0, 0, 0, 0, 0, 0};
    id.transmitters = {t1, t3};
    return id;
}

// One device of every family (ten), on distinct physical devices.
inline std::vector<Placed> PlaceEveryFamily(int base) {
    using namespace vdev;
    std::vector<Placed> out;
    int n = base;
    out.push_back(Place(std::make_shared<AmDevice>(AmDevice::Identity{7, 0x21, 5, "AM Presenter"}), 0x1a2b, 0x0A00,
                        Instance(n++)));
    AitReceiver::Identity ait;
    ait.model = 0x11;
    ait.irModel = 0x12;
    out.push_back(Place(std::make_shared<AitReceiver>(ait), 0x1a2b, 0x0100, Instance(n++)));
    out.push_back(Place(std::make_shared<MosartReceiver>(MosartReceiver::Identity{true, 9, std::nullopt}), 0x056E,
                        0x0001, Instance(n++)));
    out.push_back(Place(std::make_shared<GamingArmDevice>(GamingArmDevice::Identity{20, 3, 1, 5, 1, 2, 0, 0x82}),
                        0x1a2b, 0x0300, Instance(n++)));
    out.push_back(Place(std::make_shared<GamingG4Mouse>(GamingG4Mouse::Identity{30, 2, 3, 1, 2, 1}), 0x1a2b, 0x0500,
                        Instance(n++)));
    Par2801Device::Identity par2801;
    par2801.code3 = 7;
    out.push_back(Place(std::make_shared<Par2801Device>(par2801), 0x1a2b, 0x2800, Instance(n++)));
    out.push_back(Place(std::make_shared<Par2403Receiver>(ReceiverWithSlots1And3()), 0x1a2b, 0x2400, Instance(n++)));
    out.push_back(Place(std::make_shared<BtDevice>(BtDevice::Identity{}), 0x1a2b, 0x0600, Instance(n++)));
    out.push_back(Place(std::make_shared<MuchipReceiver>(MuchipReceiver::Identity{}), 0x1a2b, 0x0800, Instance(n++)));
    out.push_back(PlaceSpec(FixedSerialKeyboard(0x1a2b, 0x0FA0, Instance(n++))));
    return out;
}

// The type each device of PlaceEveryFamily is listed as, in its order.
inline const std::vector<std::uint32_t>& EveryFamilyTypes() {
    static const std::vector<std::uint32_t> types = {10, 1, 7, 3, 5, 2, 14, 6, 8, 250};
    return types;
}

}  // namespace idtest
