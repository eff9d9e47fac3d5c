// The PAR2801 device's EEPROM (types 12 and 13) and firmware update.
//
//   05 63 01 lo hi              reply bytes 3 to 20: EEPROM from the address
//   05 63 02 off n d...         stage n (up to 16) bytes at off of the block
//   05 63 03 lo hi nl nh        commit the block's first n staged bytes
//   05 0E 55 50                 update mode asked; then the words 0x12120000
//                               (05 00 00 12 12) and 10 (05 0A) make it take pages
//   05 0B pl ph i d0..d15       write i of page p (bit 7: the page's last);
//                               reply 05 0B pl ph n c (n writes held, c = 1 complete)
//   05 0C pl ph                 commit page p; reply 05 0C pl ph 1 when complete
//   05 0D s0..s3 cl ch          close: the image is verified by size and 16-bit sum
#include <algorithm>

#include "testing/virtual/family_par2801.h"

namespace vdev {
namespace {

constexpr std::size_t kPageBytes = 1792;
constexpr std::size_t kImageMax = 131072;

}  // namespace

bool Par2801Device::AnswerMemory(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    std::lock_guard<std::mutex> lock(memory_);
    const bool word12120000 = c[1] == 0 && c[2] == 0 && c[3] == 0x12 && c[4] == 0x12;
    if (c[1] == 0x63) {
        reply[1] = 0x63;
        reply[2] = c[2];
        const std::size_t at = c[3] | (c[4] << 8);
        if (c[2] == 0x01) {
            for (std::size_t i = 0; i < 18 && at + i < eeprom_.size(); ++i) reply[3 + i] = eeprom_[at + i];
        } else if (c[2] == 0x02 && std::size_t{c[3]} + c[4] <= staged_.size() && c[4] <= 16) {
            std::copy(c.begin() + 5, c.begin() + 5 + c[4], staged_.begin() + c[3]);
        } else if (c[2] == 0x03) {
            const std::size_t n = std::min<std::size_t>(c[5] | (c[6] << 8), staged_.size());
            for (std::size_t i = 0; i < n && at + i < eeprom_.size(); ++i) eeprom_[at + i] = staged_[i];
        }
        return true;
    }
    if (c[1] == 0x0E && c[2] == 0x55 && c[3] == 0x50) {
        updateStep_ = 1;
    } else if (word12120000 && updateStep_ == 1) {
        updateStep_ = 2;
    } else if (c[1] == 0x0A && c[2] == 0 && updateStep_ == 2) {
        updateStep_ = 3;
        image_.clear();
        verified_ = false;
        pageLast_ = -1;
        pageHas_.fill(false);
    } else if (c[1] == 0x0B && updateStep_ == 3) {
        const std::size_t page = c[2] | (c[3] << 8);
        const std::size_t i = c[4] & 0x7F;
        if (page != page_) {
            page_ = page;
            pageHas_.fill(false);
            pageLast_ = -1;
        }
        if (dropPageWrites.load() > 0) {
            --dropPageWrites;
        } else if (i < pageHas_.size()) {
            std::copy(c.begin() + 5, c.begin() + 21, pageBytes_.begin() + static_cast<std::ptrdiff_t>(i * 16));
            pageHas_[i] = true;
            if (c[4] & 0x80) pageLast_ = static_cast<int>(i);
        }
        const auto held = std::count(pageHas_.begin(), pageHas_.end(), true);
        const bool complete = pageLast_ >= 0 && std::all_of(pageHas_.begin(), pageHas_.begin() + pageLast_ + 1,
                                                             [](bool b) { return b; });
        const std::uint8_t r[] = {5, 0x0B, c[2], c[3], static_cast<std::uint8_t>(held), std::uint8_t{complete}};
        std::copy(std::begin(r), std::end(r), reply.begin());
    } else if (c[1] == 0x0C && updateStep_ == 3) {
        const std::size_t page = c[2] | (c[3] << 8);
        const bool complete = page == page_ && pageLast_ >= 0 &&
                              std::all_of(pageHas_.begin(), pageHas_.begin() + pageLast_ + 1, [](bool b) { return b; });
        if (complete) {
            const std::size_t at = page * kPageBytes, n = static_cast<std::size_t>(pageLast_ + 1) * 16;
            if (at + n <= kImageMax) {
                if (image_.size() < at + n) image_.resize(at + n, 0);
                std::copy(pageBytes_.begin(), pageBytes_.begin() + static_cast<std::ptrdiff_t>(n),
                          image_.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        const std::uint8_t r[] = {5, 0x0C, c[2], c[3], std::uint8_t{complete}};
        std::copy(std::begin(r), std::end(r), reply.begin());
    } else if (c[1] == 0x0D && updateStep_ == 3) {
        const std::size_t size = c[2] | (c[3] << 8) | (c[4] << 16) | (std::size_t{c[5]} << 24);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < size && i < image_.size(); ++i) sum += image_[i];
        verified_ = image_.size() >= size && static_cast<std::uint16_t>(sum) == (c[6] | (c[7] << 8));
        if (verified_) image_.resize(size);
        updateStep_ = 0;
    } else {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> Par2801Device::Eeprom() const {
    std::lock_guard<std::mutex> lock(memory_);
    return eeprom_;
}

void Par2801Device::SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(memory_);
    for (std::size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i) eeprom_[address + i] = bytes[i];
}

std::vector<std::uint8_t> Par2801Device::Image() const {
    std::lock_guard<std::mutex> lock(memory_);
    return image_;
}

bool Par2801Device::ImageVerified() const {
    std::lock_guard<std::mutex> lock(memory_);
    return verified_;
}

}  // namespace vdev
