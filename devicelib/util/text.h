// Small UTF-16 text helpers shared by the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace amlib {

// Lower-cases ASCII letters; device paths and ids are ASCII.
inline char16_t LowerChar(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

inline std::u16string ToLower(std::u16string s) {
    for (char16_t& c : s) c = LowerChar(c);
    return s;
}

// Windows compares device paths without regard to case: raw input names a
// collection "\\?\HID#VID_1A2B&PID_0100&Col02#..." where enumeration lists
// "\\?\hid#vid_1a2b&pid_0100&col02#...". Paths are equal when their
// case-folded texts are; PathKey is that text, for maps and sets.
inline std::u16string PathKey(const std::u16string& path) { return ToLower(path); }
inline bool SamePath(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

// Length of a zero-terminated UTF-16 text, at most `max` characters.
inline std::size_t BoundedLength(const char16_t* s, std::size_t max) {
    std::size_t n = 0;
    if (!s) return 0;
    while (n < max && s[n]) ++n;
    return n;
}

// Copies text into a fixed field, cut to leave room for the terminator.
template <typename Char, std::size_t N>
void CopyToField(Char (&field)[N], const std::u16string& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (std::size_t i = 0; i < n; ++i) field[i] = static_cast<Char>(text[i]);
    field[n] = 0;
}

// Reads a device string into a fixed field: `read(buffer, bytes)` fills at
// most N characters and says whether it worked. The device's text is cut to
// the field and always terminated, whatever the device sent; a failed read
// leaves the field empty.
template <typename Char, std::size_t N, typename Read>
void ReadStringField(Char (&field)[N], Read read) {
    char16_t buf[N + 1] = {};
    if (!read(buf, sizeof(char16_t) * N)) buf[0] = 0;
    buf[N] = 0;
    CopyToField(field, std::u16string(buf, BoundedLength(buf, N)));
}

template <typename Char, std::size_t N>
std::u16string FieldText(const Char (&field)[N]) {
    std::u16string out;
    for (std::size_t i = 0; i < N && field[i]; ++i) out.push_back(static_cast<char16_t>(field[i]));
    return out;
}

inline std::u16string FromAscii(const char* s) {
    std::u16string out;
    while (s && *s) out.push_back(static_cast<unsigned char>(*s++));
    return out;
}

// UTF-8 to UTF-16 and back; characters beyond the first plane become pairs.
inline std::u16string FromUtf8(std::string_view s) {
    // Well-formed UTF-8 is expected (a JSON reader has checked it); a stray
    // byte becomes a character of its own value rather than being dropped.
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

inline std::string ToUtf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace amlib
