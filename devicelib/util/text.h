// Small UTF-16 text helpers shared by the library.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace amlib
