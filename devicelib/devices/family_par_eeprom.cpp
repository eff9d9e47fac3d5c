// The EEPROM of the PAR devices themselves (PAR2403 receivers and single
// devices, PAR2801 devices of types 12 and 13). Both families take the same
// three sub-commands behind a family command byte: 01 read a chunk, 02 stage
// a piece of a block, 03 commit the staged block; they differ in report size,
// chunk sizes, waits and where the data sits in the reply. The PAR2403 ones
// sit between the receiver's unlock and lock requests.
#include "devicelib/devices/family_par_eeprom.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "devicelib/devices/eeprom_cache.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/devices/par2801/par2801_framing.h"

namespace amlib {
namespace {

struct EepromSteps {
    const Framing& framing;
    std::uint8_t head[2];      // the bytes before the sub-command
    std::uint8_t read, stage, commit;
    unsigned readChunk;        // bytes per read request
    std::size_t replyData;     // where the data starts in the reply
    unsigned block;            // bytes per committed block
    unsigned piece;            // bytes per staged piece
    std::uint32_t readMs, stageMs, commitMs;
    std::uint32_t stageFlags, commitFlags;
    bool framed;               // unlock before, lock after
};

// PAR2403: the reply is 65 bytes with the checksum in its last byte, so a
// chunk takes reply bytes 2 to 63: 62 bytes (a 63rd would be the checksum).
constexpr EepromSteps kPar2403Steps{framing::kPar2403, {0x00, 0x09}, 0x00, 0x02, 0x03, 62, 2, 128, 58,
                                    20, 10, 3000, kSendOnly, kSendOnly, true};
constexpr EepromSteps kPar2801Steps{framing::kPar2801, {0x05, 0x63}, 0x01, 0x02, 0x03, 18, 3, 128, 16,
                                    20, 20, 20, 0, 0, false};

constexpr std::uint32_t kFrameMs = 20;

std::uint8_t Low(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

class Session {
public:
    Session(plat::HidHandle h, const EepromSteps& s) : h_(h), s_(s), request_(s.framing.length), reply_(s.framing.length) {
        if (s_.framed) Raw(par2403::kUnlock, 0);
    }
    ~Session() {
        if (s_.framed) Raw(par2403::kLock, 0);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Request: head, sub-command, `args`, then `data`; zeros after.
    int Send(std::uint8_t sub, std::initializer_list<std::uint8_t> args, const unsigned char* data, unsigned n,
             std::uint32_t ms, std::uint32_t flags) {
        std::fill(request_.begin(), request_.end(), 0);
        std::fill(reply_.begin(), reply_.end(), 0);
        std::size_t at = 0;
        request_[at++] = s_.head[0];
        request_[at++] = s_.head[1];
        request_[at++] = sub;
        for (std::uint8_t b : args) request_[at++] = b;
        if (n) std::memcpy(request_.data() + at, data, n);
        return SendFeatureCommand(h_, s_.framing, request_, reply_, ms, flags);
    }
    const std::vector<std::uint8_t>& Reply() const { return reply_; }

private:
    // The unlock and lock requests of the framed (PAR2403) steps.
    void Raw(const par2403::Report& bytes, std::uint32_t flags) {
        std::fill(request_.begin(), request_.end(), 0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), request_.size()), request_.begin());
        SendFeatureCommand(h_, s_.framing, request_, reply_, kFrameMs, flags);
    }
    plat::HidHandle h_;
    const EepromSteps& s_;
    std::vector<std::uint8_t> request_, reply_;
};

int Read(const EepromSteps& s, AM_HANDLE handle, unsigned address, unsigned char* data, unsigned length,
         unsigned char* bufferA, unsigned char* bufferB) {
    if (!handle || (length > 0 && !data)) return 0;
    const eeprom::Cache cache(bufferA, bufferB);
    Session session(static_cast<plat::HidHandle>(handle), s);
    for (unsigned done = 0; done < length;) {
        const unsigned at = address + done;
        const unsigned n = std::min(s.readChunk, length - done);
        if (cache.AllValid(at, n)) {
            cache.CopyOut(at, data + done, n);
        } else {
            if (session.Send(s.read, {Low(at), High(at)}, nullptr, 0, s.readMs, 0) != kTransportDone) return 0;
            std::memcpy(data + done, session.Reply().data() + s.replyData, n);
            cache.StoreRead(at, data + done, n);
        }
        done += n;
    }
    return 1;
}

int Write(const EepromSteps& s, AM_HANDLE handle, unsigned address, const unsigned char* data, unsigned length,
          unsigned char* bufferA, unsigned char* bufferB) {
    if (!handle || (length > 0 && !data)) return 0;
    eeprom::Cache(bufferA, bufferB).StoreWritten(address, data, length);
    Session session(static_cast<plat::HidHandle>(handle), s);
    for (unsigned done = 0; done < length;) {
        const unsigned n = std::min(s.block, length - done);
        for (unsigned offset = 0; offset < n;) {
            const unsigned count = std::min(s.piece, n - offset);
            if (session.Send(s.stage, {static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(count)},
                             data + done + offset, count, s.stageMs, s.stageFlags) != kTransportDone)
                return 0;
            offset += count;
        }
        const unsigned at = address + done;
        if (session.Send(s.commit, {Low(at), High(at), Low(n), High(n)}, nullptr, 0, s.commitMs, s.commitFlags) !=
            kTransportDone)
            return 0;
        done += n;
    }
    return 1;
}

}  // namespace

namespace par2403 {
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB) {
    return Read(kPar2403Steps, h, address, data, length, bufferA, bufferB);
}
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB) {
    return Write(kPar2403Steps, h, address, data, length, bufferA, bufferB);
}
}  // namespace par2403

namespace par2801 {
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB) {
    return Read(kPar2801Steps, h, address, data, length, bufferA, bufferB);
}
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB) {
    return Write(kPar2801Steps, h, address, data, length, bufferA, bufferB);
}
}  // namespace par2801

}  // namespace amlib
