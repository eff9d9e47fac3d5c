/*
 * Implements the in-process HID bus the platform layer is pointed at. Devices are shared records
 * found by case-insensitive path, and every request on a handle runs through Call, which applies
 * the device's faults (call gate, answer delay, vanishing, absence) before handing the work to the
 * device's model under its call lock. Unplugged devices move to a retired list so open handles and
 * transfers keep them alive until ForgetRemoved drops unreferenced ones. Enumeration and Open run
 * the populator once first. Overlapped transfers are heap objects advanced by asking the model
 * again until they leave the pending state.
 */
#include "testing/virtual/virtual_bus.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace vdev {

// One interface on the bus, shared by the bus's lists, each open handle and each transfer; present
// turns false on unplug or RemoveAll, which fails later calls while the record stays readable.
struct VirtualBus::Device {
    explicit Device(InterfaceSpec s) : spec(std::move(s)) {}
    InterfaceSpec spec;
    Faults faults;
    std::atomic<bool> present{true};
    // Counts every Open that found the device, including opens a fault made fail.
    std::atomic<int> opens{0};
    std::mutex callLock;  // a device answers one request at a time
};

namespace {

// What a platform handle points at: it keeps the device alive after an unplug and remembers the
// access mode that file-style and overlapped transfers check.
struct Handle {
    std::shared_ptr<VirtualBus::Device> device;
    plat::OpenMode mode;
};

Handle* AsHandle(plat::HidHandle h) { return reinterpret_cast<Handle*>(h); }

// Windows matches interface paths without regard to case.
std::u16string Lower(std::u16string s) {
    // Only ASCII letters are folded; every other character compares as it is.
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Hex4(std::uint16_t v) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(v >> shift) & 15]);
    return out;
}

// Always two decimal digits, modulo 100: 7 gives "07", 123 gives "23".
std::u16string TwoDigits(int v) { return Ascii(std::to_string(v / 10 % 10) + std::to_string(v % 10)); }

// As the device sends a string: UTF-16, cut to the buffer, terminated.
bool CopyString(const std::optional<std::u16string>& s, char16_t* buf, std::size_t bytes) {
    if (!s || !buf || bytes < sizeof(char16_t)) return false;
    // The buffer size is in bytes and one char16_t is kept for the terminator, so a 10-byte buffer
    // holds at most four characters; a missing string, null buffer or buffer under one character
    // fails.
    const std::size_t n = std::min(s->size(), bytes / sizeof(char16_t) - 1);
    std::copy_n(s->data(), n, buf);
    buf[n] = 0;
    return true;
}

}  // namespace

std::u16string HidPath(std::uint16_t vendorId, std::uint16_t productId, const std::u16string& instance,
                       int collection, int interfaceNumber) {
    // For vid 0x1a2b, pid 0x0001, instance X, collection 2 and interface 1 this yields
    // \\?\hid#vid_1a2b&pid_0001&mi_01&col02#X&0&0001# followed by kHidInterfaceGuid.
    std::u16string p = u"\\\\?\\hid#vid_" + Hex4(vendorId) + u"&pid_" + Hex4(productId);
    // A negative interface number leaves out the mi_ part and a collection of zero or less leaves
    // out the col part.
    if (interfaceNumber >= 0) p += u"&mi_" + TwoDigits(interfaceNumber);
    if (collection > 0) p += u"&col" + TwoDigits(collection);
    // The last digits of the instance id count the collections of the device.
    const int index = collection > 0 ? collection - 1 : 0;
    return p + u"#" + instance + u"&0&00" + TwoDigits(index) + u"#" + kHidInterfaceGuid;
}

// Upper-cases the whole path, writes the first &COL as &Col, and replaces everything from the
// brace of the first #{ with kHidInterfaceGuid as written.
std::u16string RawInputStyle(const std::u16string& path) {
    std::u16string s = Upper(path);
    const std::size_t col = s.find(u"&COL");
    if (col != std::u16string::npos) s.replace(col + 1, 3, u"Col");
    const std::size_t guid = s.find(u"#{");
    if (guid != std::u16string::npos) s.replace(guid + 1, std::u16string::npos, kHidInterfaceGuid);
    return s;
}

// Adds without announcing arrival. The returned reference points into the device record, which
// ForgetRemoved frees once the device is retired and nothing else holds it.
Faults& VirtualBus::Add(InterfaceSpec spec) {
    auto device = std::make_shared<Device>(std::move(spec));
    std::lock_guard<std::mutex> lock(m_);
    devices_.push_back(device);
    return device->faults;
}

// The path is copied first because the spec is moved into the bus.
Faults& VirtualBus::Plug(InterfaceSpec spec) {
    const std::u16string path = spec.path;
    Faults& faults = Add(std::move(spec));
    NotifyDeviceChange(0x8000, path);  // DBT_DEVICEARRIVAL
    return faults;
}

// Retires the first device whose path matches case-insensitively: it is marked absent and kept in
// retired_ so handles and transfers holding it stay valid; null when none matches.
std::shared_ptr<VirtualBus::Device> VirtualBus::Take(const std::u16string& path) {
    const std::u16string key = Lower(path);
    std::lock_guard<std::mutex> lock(m_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (Lower((*it)->spec.path) != key) continue;
        std::shared_ptr<Device> device = *it;
        device->present.store(false);
        devices_.erase(it);
        retired_.push_back(device);
        return device;
    }
    return nullptr;
}

bool VirtualBus::Unplug(const std::u16string& path) {
    std::shared_ptr<Device> device = Take(path);
    if (!device) return false;
    // The removal carries the stored path, not the caller's spelling of it.
    NotifyDeviceChange(0x8004, device->spec.path);  // DBT_DEVICEREMOVECOMPLETE
    return true;
}

// Retires every device at once and sends no removal notification.
void VirtualBus::RemoveAll() {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& d : devices_) d->present.store(false);
    retired_.insert(retired_.end(), devices_.begin(), devices_.end());
    devices_.clear();
}

void VirtualBus::ForgetRemoved() {
    // A use count of one means retired_ is the record's last owner, so erasing it frees the
    // device.
    std::lock_guard<std::mutex> lock(m_);
    // A device that an open handle or a transfer still holds stays.
    std::erase_if(retired_, [](const std::shared_ptr<Device>& d) { return d.use_count() == 1; });
}

// Only devices still on the bus are searched; a retired one is not found, so FaultsOf, CapsOf,
// OpensOf and ContainerIdOf report nothing for it.
std::shared_ptr<VirtualBus::Device> VirtualBus::Find(const std::u16string& path) {
    const std::u16string key = Lower(path);
    std::lock_guard<std::mutex> lock(m_);
    for (auto& d : devices_)
        if (Lower(d->spec.path) == key) return d;
    return nullptr;
}

Faults* VirtualBus::FaultsOf(const std::u16string& path) {
    std::shared_ptr<Device> d = Find(path);
    // The pointer stays usable after the local shared_ptr goes only because the bus's list still
    // holds the device.
    return d ? &d->faults : nullptr;
}

std::optional<plat::HidCaps> VirtualBus::CapsOf(const std::u16string& path) {
    std::shared_ptr<Device> d = Find(path);
    if (!d) return std::nullopt;
    return d->spec.caps;
}

int VirtualBus::OpensOf(const std::u16string& path) {
    std::shared_ptr<Device> d = Find(path);
    return d ? d->opens.load() : 0;
}

// Only the first enumeration or open after this runs the populator.
void VirtualBus::SetPopulator(std::function<void(VirtualBus&)> populate) { populate_ = std::move(populate); }

void VirtualBus::PopulateOnce() {
    // The acquire load lets every call after filling skip the lock; it pairs with the release
    // store below.
    if (!populate_ || populated_.load(std::memory_order_acquire)) return;
    // Other threads wait until the bus is filled; the populator's own calls
    // of the bus (it enumerates what it added) pass straight through.
    std::lock_guard<std::recursive_mutex> lock(populateLock_);
    // Checked again under the lock: a thread that waited finds populated_ set and returns, and the
    // populator's own nested call already holds the recursive lock and returns on populating_.
    if (populating_ || populated_.load(std::memory_order_relaxed)) return;
    populating_ = true;
    populate_(*this);
    populated_.store(true, std::memory_order_release);
}

bool VirtualBus::EnumerateInterfaces(std::vector<plat::HidInterface>& out) {
    PopulateOnce();
    std::lock_guard<std::mutex> lock(m_);
    // Lists the devices on the bus in the order they were added; only the path and container id
    // are filled in.
    out.clear();
    for (auto& d : devices_) {
        plat::HidInterface itf;
        itf.path = d->spec.path;
        itf.containerId = d->spec.containerId;
        itf.hasContainerId = !d->spec.containerId.empty();
        out.push_back(std::move(itf));
    }
    return true;
}

bool VirtualBus::ContainerIdOf(const std::u16string& path, std::u16string& out) {
    std::shared_ptr<Device> d = Find(path);
    if (!d || d->spec.containerId.empty()) return false;
    out = d->spec.containerId;
    return true;
}

// The open count rises before failOpens is checked, so a failed open still counts. The
// compare-exchange loop takes one failure off the counter atomically, so with failOpens 2 the
// first two opens fail with openError and the third succeeds, even across threads.
plat::HidHandle VirtualBus::Open(const char16_t* path, plat::OpenMode mode, std::uint32_t* error) {
    auto fail = [&](std::uint32_t code) {
        if (error) *error = code;
        return plat::HidHandle{nullptr};
    };
    PopulateOnce();
    // A null path fails as not found.
    std::shared_ptr<Device> d = path ? Find(path) : nullptr;
    if (!d) return fail(plat::kHidErrorNotFound);
    d->opens.fetch_add(1);
    int left = d->faults.failOpens.load();
    while (left > 0 && !d->faults.failOpens.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) return fail(d->faults.openError.load());
    if (error) *error = plat::kHidOk;
    openHandles_.fetch_add(1);
    // The handle holds a shared reference, so the device outlives an unplug while it is open;
    // Close deletes the handle.
    return reinterpret_cast<plat::HidHandle>(new Handle{d, mode});
}

void VirtualBus::Close(plat::HidHandle h) {
    if (!h) return;
    delete AsHandle(h);
    openHandles_.fetch_sub(1);
}

// Nothing to cancel here: every call finishes before it returns, and a pending overlapped transfer
// ends through EndTransfer.
void VirtualBus::CancelIo(plat::HidHandle) {}

// Changing the setting does not wake calls already held; only Open notifies them.
void CallGate::Close(Holds what) {
    std::lock_guard<std::mutex> lock(m_);
    holds_ = what;
}

void CallGate::Open() {
    {
        std::lock_guard<std::mutex> lock(m_);
        holds_ = Holds::Nothing;
    }
    cv_.notify_all();
}

// True once at least `count` calls are held at the gate, false when timeoutMs passes first; Pass
// notifies each time it holds a call.
bool CallGate::WaitUntilHeld(int count, unsigned timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return held_ >= count; });
}

// Each call the current setting holds raises held_, wakes WaitUntilHeld, blocks until the setting
// no longer holds it, then lowers held_. featureWrite is true only from SetFeature, so
// Holds::FeatureWrites stops just those.
void CallGate::Pass(bool featureWrite) {
    std::unique_lock<std::mutex> lock(m_);
    auto holds = [&] {
        return holds_ == Holds::EveryCall || (holds_ == Holds::FeatureWrites && featureWrite);
    };
    if (!holds()) return;
    ++held_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !holds(); });
    --held_;
}

// The gate and the delay come before the vanish and presence checks, so a held or delayed call
// still fails if its device is unplugged meanwhile; only then does the call lock serialise the
// model's work. A null handle fails without touching any device.
template <typename Fn>
bool VirtualBus::Call(plat::HidHandle h, Fn fn, bool featureWrite) {
    Handle* handle = AsHandle(h);
    if (!handle) return false;
    Device& d = *handle->device;
    d.faults.gate.Pass(featureWrite);
    if (const std::uint32_t delay = d.faults.answerDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // The exchange clears the flag, so only one call makes the device vanish.
    if (d.faults.vanishOnNextCall.exchange(false)) {
        // Gone in the middle of the request: the system reports the removal
        // and the request fails.
        Unplug(d.spec.path);
        return false;
    }
    if (!d.present.load()) return false;
    std::lock_guard<std::mutex> lock(d.callLock);
    return fn(d, handle->mode);
}

bool VirtualBus::GetCaps(plat::HidHandle h, plat::HidCaps& out) {
    // The comma expression assigns the caps and reports success.
    return Call(h, [&](Device& d, plat::OpenMode) { return out = d.spec.caps, true; });
}

bool VirtualBus::GetAttributes(plat::HidHandle h, plat::HidAttributes& out) {
    return Call(h, [&](Device& d, plat::OpenMode) { return out = d.spec.attributes, true; });
}

bool VirtualBus::GetProductString(plat::HidHandle h, char16_t* buf, std::size_t bytes) {
    return Call(h, [&](Device& d, plat::OpenMode) { return CopyString(d.spec.product, buf, bytes); });
}

bool VirtualBus::GetManufacturerString(plat::HidHandle h, char16_t* buf, std::size_t bytes) {
    return Call(h, [&](Device& d, plat::OpenMode) { return CopyString(d.spec.manufacturer, buf, bytes); });
}

bool VirtualBus::GetSerialNumberString(plat::HidHandle h, char16_t* buf, std::size_t bytes) {
    return Call(h, [&](Device& d, plat::OpenMode) { return CopyString(d.spec.serial, buf, bytes); });
}

// Copies at most the buffer's bytes with no terminator added; an unknown index or null buffer
// fails.
bool VirtualBus::GetIndexedString(plat::HidHandle h, std::uint32_t index, void* buf, std::size_t bytes) {
    return Call(h, [&](Device& d, plat::OpenMode) {
        auto it = d.spec.indexedStrings.find(index);
        if (it == d.spec.indexedStrings.end() || !buf) return false;
        std::memcpy(buf, it->second.data(), std::min(bytes, it->second.size()));
        return true;
    });
}

bool VirtualBus::GetFeature(plat::HidHandle h, std::uint8_t* buf, std::size_t len) {
    return Call(h, [&](Device& d, plat::OpenMode) {
        // A scripted feature-read failure or a device without a model fails the read; otherwise
        // the model answers.
        if (d.faults.failFeatureRead.load() || !d.spec.model) return false;
        return d.spec.model->GetFeature(buf, len);
    });
}

bool VirtualBus::SetFeature(plat::HidHandle h, const std::uint8_t* buf, std::size_t len) {
    // Passes true so the gate can hold feature writes alone.
    return Call(
        h, [&](Device& d, plat::OpenMode) { return d.spec.model && d.spec.model->SetFeature(buf, len); }, true);
}

bool VirtualBus::SetOutputReport(plat::HidHandle h, const std::uint8_t* buf, std::size_t len) {
    return Call(h,
                [&](Device& d, plat::OpenMode) { return d.spec.model && d.spec.model->SetOutputReport(buf, len); });
}

bool VirtualBus::GetInputReport(plat::HidHandle h, std::uint8_t* buf, std::size_t len) {
    return Call(h, [&](Device& d, plat::OpenMode) { return d.spec.model && d.spec.model->GetInputReport(buf, len); });
}

// File-style transfers need read and write access.
bool VirtualBus::Write(plat::HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t,
                       std::size_t* written) {
    // Zeroed first so a call that fails before the model runs still reports nothing transferred.
    if (written) *written = 0;
    // A handle opened without ReadWrite fails the write.
    return Call(h, [&](Device& d, plat::OpenMode mode) {
        return mode == plat::OpenMode::ReadWrite && d.spec.model && d.spec.model->Write(buf, len, written);
    });
}

bool VirtualBus::Read(plat::HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t, std::size_t* got) {
    if (got) *got = 0;
    return Call(h, [&](Device& d, plat::OpenMode mode) {
        return mode == plat::OpenMode::ReadWrite && d.spec.model && d.spec.model->Read(buf, len, got);
    });
}

// ---- overlapped transfers ----

namespace {

// Only one of source and target is set, and Advance tells a read from a write by target; the
// caller's buffer is used again on every advance until the transfer ends. The device reference
// keeps the record alive after an unplug.
struct VirtualTransfer final : plat::HidTransfer {
    std::shared_ptr<VirtualBus::Device> device;
    const std::uint8_t* source = nullptr;  // a write's bytes
    std::uint8_t* target = nullptr;        // a read's buffer
    std::size_t length = 0;
    plat::TransferState state = plat::TransferState::Failed;
    std::size_t count = 0;
};

}  // namespace

// Starting runs through Call, so the faults and the call lock apply. The error stays generic
// except for a handle without ReadWrite, which gets access denied; a device without a model also
// fails generically. With transfersNeverFinish set the model is not asked and the transfer stays
// pending. On success the transfer is counted live and the caller owns it until EndTransfer.
template <typename Transfer, typename Start>
plat::HidTransfer* VirtualBus::BeginTransfer(plat::HidHandle h, std::unique_ptr<Transfer> t, std::uint32_t* error,
                                             Start start) {
    std::uint32_t why = plat::kHidErrorGeneric;
    const bool started = Call(h, [&](Device& d, plat::OpenMode mode) {
        if (mode != plat::OpenMode::ReadWrite) return why = plat::kHidErrorAccessDenied, false;
        if (!d.spec.model) return false;
        t->device = AsHandle(h)->device;
        t->state = d.faults.transfersNeverFinish.load() ? plat::TransferState::Pending
                                                        : start(*d.spec.model, &t->count);
        return true;
    });
    if (error) *error = started ? plat::kHidOk : why;
    if (!started) return nullptr;
    liveTransfers_.fetch_add(1);
    return t.release();
}

plat::HidTransfer* VirtualBus::BeginWrite(plat::HidHandle h, const std::uint8_t* buf, std::size_t len,
                                          std::uint32_t* error) {
    auto t = std::make_unique<VirtualTransfer>();
    t->source = buf;
    t->length = len;
    // The model may finish at once or answer Pending; the count lands in the transfer.
    return BeginTransfer(h, std::move(t), error, [&](DeviceModel& model, std::size_t* count) {
        return model.WriteTransfer(buf, len, count);
    });
}

plat::HidTransfer* VirtualBus::BeginRead(plat::HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t* error) {
    auto t = std::make_unique<VirtualTransfer>();
    t->target = buf;
    t->length = len;
    return BeginTransfer(h, std::move(t), error, [&](DeviceModel& model, std::size_t* count) {
        return model.ReadTransfer(buf, len, count);
    });
}

namespace {

// A pending transfer asks its device again: a read completes once the device
// has something to deliver.
void Advance(VirtualTransfer& t) {
    // Finished and failed transfers are left as they are. An absent device fails a pending
    // transfer; otherwise the model is asked again under the call lock, without the gate, delay
    // and vanish faults that Call applies.
    if (t.state != plat::TransferState::Pending) return;
    VirtualBus::Device& d = *t.device;
    if (!d.present.load()) {
        t.state = plat::TransferState::Failed;
        return;
    }
    if (d.faults.transfersNeverFinish.load()) return;
    std::lock_guard<std::mutex> lock(d.callLock);
    t.state = t.target ? d.spec.model->ReadTransfer(t.target, t.length, &t.count)
                       : d.spec.model->WriteTransfer(t.source, t.length, &t.count);
}

}  // namespace

bool VirtualBus::WaitTransfer(plat::HidTransfer* base, std::uint32_t ms) {
    // Anything that is not a transfer of this bus counts as finished.
    auto* t = dynamic_cast<VirtualTransfer*>(base);
    if (!t) return true;
    // The platform's clock and sleep: a thread with fast sleeps (a fuzz
    // target, a transport test) waits out a pending transfer without real time.
    const std::uint64_t endUs = plat::NowUs() + std::uint64_t{ms} * 1000;
    // Polls about once per millisecond until the transfer leaves Pending or the deadline passes;
    // with ms 0 it still advances once before returning false.
    for (;;) {
        Advance(*t);
        if (t->state != plat::TransferState::Pending) return true;
        if (plat::NowUs() >= endUs) return false;
        plat::SleepMs(1);
    }
}

// Advances once, then reports the count so far and the error for the state: incomplete while
// pending, ok when done, generic otherwise.
plat::TransferState VirtualBus::PollTransfer(plat::HidTransfer* base, std::size_t* count, std::uint32_t* error) {
    auto* t = dynamic_cast<VirtualTransfer*>(base);
    if (!t) return plat::TransferState::Failed;
    Advance(*t);
    if (count) *count = t->count;
    if (error)
        *error = t->state == plat::TransferState::Pending ? plat::kHidErrorIoIncomplete
                 : t->state == plat::TransferState::Done  ? plat::kHidOk
                                                           : plat::kHidErrorGeneric;
    return t->state;
}

void VirtualBus::EndTransfer(plat::HidTransfer* base) {
    auto* t = dynamic_cast<VirtualTransfer*>(base);
    if (!t) return;
    // Ending a pending transfer counts as a cancel and tells the model under its call lock,
    // whether or not the device is still present.
    if (t->state == plat::TransferState::Pending) {
        cancelledTransfers_.fetch_add(1);
        if (t->device && t->device->spec.model) {
            std::lock_guard<std::mutex> lock(t->device->callLock);
            t->device->spec.model->Cancelled();
        }
    }
    // Balances the count BeginTransfer raised and frees the transfer, so the pointer must not be
    // used afterwards.
    liveTransfers_.fetch_sub(1);
    delete t;
}

// Created on first use and never destroyed; the same first call points the platform's HID layer at
// it, and static initialisation makes that first call thread-safe.
VirtualBus& Bus() {
    static VirtualBus* bus = [] {
        auto* b = new VirtualBus;
        plat::SetHidBus(b);
        return b;
    }();
    return *bus;
}

}  // namespace vdev
