// The EEPROM steps of a device's own memory over its feature-report
// transport (framed_eeprom.h).
#include "devicelib/devices/framed_eeprom.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "devicelib/devices/eeprom_cache.h"
#include "devicelib/devices/feature_transport.h"

namespace amlib::eeprom {
namespace {

// The unlock and lock requests' wait (a budget for a framing that reads its
// reply against one).
constexpr std::uint32_t kFrameMs = 20;

// Split the low 16 bits of a value into bytes: 0x1234 gives Low 0x34 and High 0x12, and any bits
// above 16 are dropped.
std::uint8_t Low(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// One request and one reply buffer, both sized to the framing's report length, serve every step.
// The constructor sends the unlock and the destructor sends the lock, so every return from
// EepromRead or EepromWrite sends the lock after the last step, failures included.
class Session {
public:
    Session(plat::HidHandle h, const EepromSteps& s) : h_(h), s_(s), request_(s.framing.length), reply_(s.framing.length) {
        if (!s_.unlock.empty()) Raw(s_.unlock);
    }
    ~Session() {
        if (!s_.lock.empty()) Raw(s_.lock);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Request: head, sub-command, `args`, then `data`; zeros after.
    int Send(std::uint8_t sub, std::initializer_list<std::uint8_t> args, const unsigned char* data, unsigned n,
             std::uint32_t ms, std::uint32_t flags) {
        // Both buffers are zeroed on every request, so bytes from the previous step never sit in
        // the zeros after the data or pass as reply data.
        std::fill(request_.begin(), request_.end(), 0);
        std::fill(reply_.begin(), reply_.end(), 0);
        std::size_t at = 0;
        request_[at++] = s_.head[0];
        request_[at++] = s_.head[1];
        request_[at++] = sub;
        for (std::uint8_t b : args) request_[at++] = b;
        // The family's numbers must keep 3 plus the argument count plus n within framing.length;
        // nothing here checks it.
        if (n) std::memcpy(request_.data() + at, data, n);
        return SendFeatureCommand(h_, s_.framing, request_, reply_, ms, flags);
    }
    const std::vector<std::uint8_t>& Reply() const { return reply_; }

private:
    // The unlock and lock requests, their results not checked.
    void Raw(std::span<const std::uint8_t> bytes) {
        std::fill(request_.begin(), request_.end(), 0);
        // Unlock or lock bytes longer than the report are cut to its length.
        std::copy_n(bytes.begin(), std::min(bytes.size(), request_.size()), request_.begin());
        SendFeatureCommand(h_, s_.framing, request_, reply_, kFrameMs, 0);
    }
    plat::HidHandle h_;
    // A reference: the steps must outlive the session.
    const EepromSteps& s_;
    std::vector<std::uint8_t> request_, reply_;
};

}  // namespace

int EepromRead(const EepromSteps& s, AM_HANDLE handle, unsigned address, unsigned char* data, unsigned length,
               unsigned char* bufferA, unsigned char* bufferB) {
    // A length of 0 with null data passes and returns 1, after only the unlock and lock requests.
    if (!handle || (length > 0 && !data)) return 0;
    const eeprom::Cache cache(bufferA, bufferB);
    Session session(static_cast<plat::HidHandle>(handle), s);
    // Each chunk is taken whole from the cache, or else requested whole. With readChunk 32,
    // address 0x100 and length 70, chunks go out at 0x100 (32 bytes), 0x120 (32) and 0x140 (6).
    for (unsigned done = 0; done < length;) {
        const unsigned at = address + done;
        const unsigned n = std::min(s.readChunk, length - done);
        if (cache.AllValid(at, n)) {
            cache.CopyOut(at, data + done, n);
        } else {
            if (session.Send(s.read, {Low(at), High(at)}, nullptr, 0, s.readMs, 0) != kTransportDone) return 0;
            // The request carries only the address, so n bytes are taken from replyData on.
            std::memcpy(data + done, session.Reply().data() + s.replyData, n);
            // Later reads of this range then come from the cache.
            cache.StoreRead(at, data + done, n);
        }
        done += n;
    }
    return 1;
}

int EepromWrite(const EepromSteps& s, AM_HANDLE handle, unsigned address, const unsigned char* data,
                unsigned length, unsigned char* bufferA, unsigned char* bufferB) {
    if (!handle || (length > 0 && !data)) return 0;
    // The cache takes the new bytes before any request goes out, so it holds them even when a
    // later step fails.
    eeprom::Cache(bufferA, bufferB).StoreWritten(address, data, length);
    Session session(static_cast<plat::HidHandle>(handle), s);
    for (unsigned done = 0; done < length;) {
        // With block 32 and piece 6, a block is staged at offsets 0, 6, 12, 18, 24 and 30 (the
        // last piece 2 bytes) and then committed once at its address.
        const unsigned n = std::min(s.block, length - done);
        for (unsigned offset = 0; offset < n;) {
            const unsigned count = std::min(s.piece, n - offset);
            // The offset is counted within the block and sent as one byte.
            if (session.Send(s.stage, {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(count)},
                             data + done + offset, count, s.stageMs, s.stageFlags) != kTransportDone)
                return 0;
            offset += count;
        }
        const unsigned at = address + done;
        // The commit carries the block's address and length, each as 16 bits, low byte first.
        if (session.Send(s.commit, {Low(at), High(at), Low(n), High(n)}, nullptr, 0, s.commitMs, s.commitFlags) !=
            kTransportDone)
            return 0;
        done += n;
    }
    return 1;
}

}  // namespace amlib::eeprom
