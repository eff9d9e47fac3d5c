// The PAR receiver's memories: its own EEPROM and firmware update, and what
// its transmitters do with the EEPROM and firmware requests relayed to them.
//
// Receiver (between unlock and lock):
//   00 09 00 lo hi             reply bytes 2 to 63: EEPROM from the address
//   00 09 02 off n d...        stage n bytes at off of the block (off + n <= 128)
//   00 09 03 lo hi nl nh       commit the block's first n staged bytes at the address
//   00 03 01                   start a firmware update: the image area is
//                              cleared, busy for the erase time
//   00 03 02 w0 w1 w2 n d...   n image bytes at w
//   00 03 03 s0 s1 s2 cl ch 0  close: reply byte 2 is 1 when the first s bytes
//                              were all written and sum to c, else 0
//   00 03 04 01                restart
// Transmitter (through the channel; its answer starts with the request's
// first three bytes):
//   09 00 lo hi                answer bytes 3 to 31: EEPROM from the address
//   09 01 off n d...           stage; 09 02 lo hi n: commit
//   01                         update mode (answered once its erase time has
//                              passed); 02 wl wh n d...: image bytes
//   03 sl sh cl ch 0           close: answered only when size and sum match
#include <algorithm>
#include <numeric>

#include "platform/platform.h"
#include "testing/virtual/family_par2403.h"

namespace vdev {
namespace {

constexpr std::size_t kEepromBytes = 16384;
constexpr std::size_t kImageMax = 131072;

std::uint16_t Sum16(const std::vector<std::uint8_t>& b, std::size_t n) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < n && i < b.size(); ++i) s += b[i];
    return static_cast<std::uint16_t>(s);
}

// Copies `n` bytes into `to` at `at`, growing it up to `max`; false when they
// do not fit.
bool Put(std::vector<std::uint8_t>& to, std::size_t at, const std::uint8_t* bytes, std::size_t n, std::size_t max) {
    if (at + n > max) return false;
    if (to.size() < at + n) to.resize(at + n, 0);
    std::copy(bytes, bytes + n, to.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

std::size_t Address(std::uint8_t lo, std::uint8_t hi) { return lo | (hi << 8); }

void Commit(std::vector<std::uint8_t>& eeprom, const std::array<std::uint8_t, 128>& staged, std::size_t at,
            std::size_t n) {
    n = std::min<std::size_t>(n, staged.size());
    for (std::size_t i = 0; i < n && at + i < eeprom.size(); ++i) eeprom[at + i] = staged[i];
}

}  // namespace

bool Par2403Receiver::AnswerMemory(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    std::lock_guard<std::mutex> lock(relay_);
    Memory& m = memory_[0];
    if (c[1] == 0x09 && c[2] == 0x00) {
        const std::size_t at = Address(c[3], c[4]);
        for (std::size_t i = 0; i < 62 && at + i < kEepromBytes; ++i) reply[2 + i] = m.eeprom[at + i];
        return true;
    }
    if (c[1] == 0x09 && c[2] == 0x02) {
        if (std::size_t{c[3]} + c[4] <= m.staged.size() && c[4] <= 58)
            std::copy(c.begin() + 5, c.begin() + 5 + c[4], m.staged.begin() + c[3]);
        return true;
    }
    if (c[1] == 0x09 && c[2] == 0x03) {
        Commit(m.eeprom, m.staged, Address(c[3], c[4]), Address(c[5], c[6]));
        return true;
    }
    if (c[1] != 0x03) return false;
    if (c[2] == 0x01) {
        m.image.clear();
        m.closedSize = 0;
        m.verified = false;
        m.updating = true;
        BusyFor(eraseMs.load());
    } else if (c[2] == 0x02 && m.updating && c[6] <= 57) {
        Put(m.image, c[3] | (c[4] << 8) | (c[5] << 16), c.data() + 7, c[6], kImageMax);
    } else if (c[2] == 0x03 && m.updating) {
        m.closedSize = c[3] | (c[4] << 8) | (c[5] << 16);
        m.verified = m.image.size() >= m.closedSize && Sum16(m.image, m.closedSize) == (c[6] | (c[7] << 8));
        m.updating = false;
        reply[2] = m.verified ? 1 : 0;
    } else if (c[2] == 0x04 && c[3] == 0x01) {
        restarted_ = true;
    }
    return true;
}

bool Par2403Receiver::TxAnswer(int slot, std::span<const std::uint8_t> r, std::array<std::uint8_t, 32>& answer) {
    Memory& m = memory_[static_cast<std::size_t>(slot)];
    if (m.silent || r.empty()) return false;
    if (r.size() >= 4 && r[0] == 0x09 && r[1] == 0x00) {
        const std::size_t at = Address(r[2], r[3]);
        for (std::size_t i = 0; 3 + i < answer.size(); ++i) answer[3 + i] = at + i < kEepromBytes ? m.eeprom[at + i] : 0;
    } else if (r.size() >= 4 && r[0] == 0x09 && r[1] == 0x01) {
        if (std::size_t{r[2]} + r[3] > m.staged.size() || 4u + r[3] > r.size()) return false;
        std::copy(r.begin() + 4, r.begin() + 4 + r[3], m.staged.begin() + r[2]);
    } else if (r.size() >= 5 && r[0] == 0x09 && r[1] == 0x02) {
        Commit(m.eeprom, m.staged, Address(r[2], r[3]), r[4]);
    } else if (r[0] == 0x01) {
        m.updating = true;
        m.image.clear();
        m.verified = false;
        m.answerAt = plat::NowMs() + m.eraseMs;
    } else if (r[0] == 0x02 && r.size() >= 4) {
        if (!m.updating || 4u + r[3] > r.size()) return false;
        Put(m.image, Address(r[1], r[2]), r.data() + 4, r[3], 65536);
    } else if (r[0] == 0x03 && r.size() >= 5) {
        if (!m.updating) return false;
        m.closedSize = Address(r[1], r[2]);
        m.verified = m.image.size() >= m.closedSize && Sum16(m.image, m.closedSize) == Address(r[3], r[4]);
        m.updating = false;
        return m.verified;
    }
    return true;
}

std::vector<std::uint8_t> Par2403Receiver::Eeprom() const {
    std::lock_guard<std::mutex> lock(relay_);
    return memory_[0].eeprom;
}

std::vector<std::uint8_t> Par2403Receiver::Image() const {
    std::lock_guard<std::mutex> lock(relay_);
    const Memory& m = memory_[0];
    return std::vector<std::uint8_t>(m.image.begin(), m.image.begin() + std::min(m.closedSize, m.image.size()));
}

bool Par2403Receiver::ImageVerified() const {
    std::lock_guard<std::mutex> lock(relay_);
    return memory_[0].verified;
}

bool Par2403Receiver::Restarted() const {
    std::lock_guard<std::mutex> lock(relay_);
    return restarted_;
}

std::vector<std::uint8_t> Par2403Receiver::TxEeprom(int slot) const {
    std::lock_guard<std::mutex> lock(relay_);
    return memory_.at(static_cast<std::size_t>(slot)).eeprom;
}

void Par2403Receiver::SetTxEeprom(int slot, std::size_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(relay_);
    Put(memory_.at(static_cast<std::size_t>(slot)).eeprom, address, bytes.data(), bytes.size(), kEepromBytes);
}

std::vector<std::uint8_t> Par2403Receiver::TxImage(int slot) const {
    std::lock_guard<std::mutex> lock(relay_);
    const Memory& m = memory_.at(static_cast<std::size_t>(slot));
    return std::vector<std::uint8_t>(m.image.begin(), m.image.begin() + std::min(m.closedSize, m.image.size()));
}

bool Par2403Receiver::TxImageVerified(int slot) const {
    std::lock_guard<std::mutex> lock(relay_);
    return memory_.at(static_cast<std::size_t>(slot)).verified;
}

void Par2403Receiver::SetTxEraseMs(int slot, std::uint32_t ms) {
    std::lock_guard<std::mutex> lock(relay_);
    memory_.at(static_cast<std::size_t>(slot)).eraseMs = ms;
}

void Par2403Receiver::SetTxSilent(int slot, bool silent) {
    std::lock_guard<std::mutex> lock(relay_);
    memory_.at(static_cast<std::size_t>(slot)).silent = silent;
}

}  // namespace vdev
