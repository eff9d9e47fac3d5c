/*
 * Turns command-line text into numbers, byte lists, device selectors and words, and turns bytes,
 * UTF-16 text, durations and progress into console text. CodePoints decodes UTF-8 for both Utf16
 * and DisplayWidth, and DisplayWidth drives Table's padding so wide characters still line up.
 * ParseAmount and ParseSelector send their hex parts through ParseUnsigned for the range check.
 * Table only stores rows in Add and measures them all in Render.
 */
#include "cli/cli_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {
namespace {

// Gives 0 to 15, or -1 for any other character; callers reject on -1 and, in ParseUnsigned, on a
// digit at or above the base.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs at least one character after the prefix, so a bare "0x" is read as decimal text and fails
// on the 'x'.
bool HasHexPrefix(std::string_view t) { return t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Picks 1 to 4 bytes by range. Example: U+00E9 gives 0xC0|(0xE9>>6) = C3, then 0x80|(0xE9&0x3F) =
// A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code points of UTF-8 text; a malformed byte counts as U+FFFD.
std::vector<char32_t> CodePoints(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Continuation bytes needed, from the lead byte's high bits: 110xxxxx gives 1, 1110xxxx 2,
        // 11110xxx 3; a stray continuation byte or other lead gives -1.
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text costs one U+FFFD and one byte, so the bytes
        // after it are retried as leads.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits (0x1F, 0x0F or 0x07). For C3 A9: 0xC3&0x1F = 3,
        // then (3<<6)|0x29 = 0xE9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded again on
        // its own.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Code points in these fixed ranges take two columns in DisplayWidth; everything else that is not
// combining takes one.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Combining diacritical marks, the zero-width and direction marks U+200B to U+200F, and variation
// selectors take no column.
bool IsCombining(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F);
}

// Pads by display width, not bytes, so "é" (two bytes) gets width - 1 spaces; a cell wider than
// `width` is not cut.
std::string Pad(const std::string& cell, std::size_t width, Table::Align align) {
    const std::size_t w = DisplayWidth(cell);
    const std::string fill(width > w ? width - w : 0, ' ');
    return align == Table::Align::Right ? fill + cell : cell + fill;
}

}  // namespace

std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t max) {
    const bool hex = HasHexPrefix(text);
    const std::string_view digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    const unsigned base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
        // Past max, never wrapped (also for a single digit above max).
        if (static_cast<unsigned>(d) > max || value > (max - static_cast<unsigned>(d)) / base) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
    }
    return value;
}

std::optional<double> ParseAmount(std::string_view text, double max) {
    if (HasHexPrefix(text)) {
        // Hex amounts are whole numbers, checked against max with its fraction dropped.
        auto v = ParseUnsigned(text, static_cast<std::uint64_t>(max));
        if (!v) return std::nullopt;
        return static_cast<double>(*v);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Rejects empty text, ".5" and "5."; only the first dot splits, so a second dot fails the
    // digit test in the fraction.
    if (whole.empty() || (dot != std::string_view::npos && fraction.empty())) return std::nullopt;
    double value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking the whole part as it grows stops long inputs early; the fraction can still pass
        // max, hence the check after it.
        if (value > max) return std::nullopt;
    }
    // Each fraction digit is weighted 0.1, 0.01, ...: "2.5" gives 2 + 5 * 0.1. With max 100,
    // "100.5" passes here and fails at the final check.
    double scale = 0.1;
    for (char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        value += (c - '0') * scale;
        scale /= 10;
    }
    if (value > max) return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        std::string_view group = text.substr(i, end - i);
        // The prefix is dropped per group, so "0x5AA5 3C" gives 5A A5 3C.
        if (HasHexPrefix(group)) group.remove_prefix(2);
        // An odd digit count such as "5A5" fails rather than being split one way or the other.
        if (group.empty() || group.size() % 2 != 0) return std::nullopt;
        for (std::size_t k = 0; k < group.size(); k += 2) {
            const int hi = HexDigit(group[k]), lo = HexDigit(group[k + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        i = end;
    }
    // Text made only of separators, or empty text, gives nullopt.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<Selector> ParseSelector(std::string_view text) {
    Selector sel;
    // Only the part after the last '/' is the transmitter slot, and it must be 1 to 5:
    // "1a2b:0107/1" gives tx 1 and leaves "1a2b:0107".
    const std::size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) {
        const auto tx = ParseUnsigned(text.substr(slash + 1), 5);
        if (!tx || *tx == 0) return std::nullopt;
        sel.tx = static_cast<int>(*tx);
        text = text.substr(0, slash);
    }
    // A starts-with test for \\?\; such text is kept whole as a path, up to 511 bytes.
    if (text.rfind("\\\\?\\", 0) == 0) {
        if (text.size() > 511) return std::nullopt;
        sel.kind = Selector::Kind::Path;
        sel.path = std::string(text);
        return sel;
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view vid = text.substr(0, colon), pid = text.substr(colon + 1);
        // Each side takes 1 to 4 hex digits with no prefix; "0x" is added only so ParseUnsigned
        // reads them as hex: "1a2b:0107" gives 0x1A2B and 0x0107.
        if (vid.empty() || pid.empty() || vid.size() > 4 || pid.size() > 4) return std::nullopt;
        const auto v = ParseUnsigned("0x" + std::string(vid), 0xFFFF);
        const auto p = ParseUnsigned("0x" + std::string(pid), 0xFFFF);
        if (!v || !p) return std::nullopt;
        sel.kind = Selector::Kind::UsbIds;
        sel.vendorId = static_cast<std::uint16_t>(*v);
        sel.productId = static_cast<std::uint16_t>(*p);
        return sel;
    }
    const auto id = ParseUnsigned(text, 0xFFFFFFFFu);
    // Zero is refused because an all-zero record with unique id 0 means no device was found. The
    // kind stays UniqueId.
    if (!id || *id == 0) return std::nullopt;
    sel.uniqueId = static_cast<std::uint32_t>(*id);
    return sel;
}

std::optional<std::vector<std::string>> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        // A quote also marks a word as begun, so "" yields an empty word and a"b c"d yields "ab
        // cd".
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Two hex digits plus the terminator.
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) out += ' ';
        out += b;
    }
    return out;
}

std::string HexDump(std::span<const std::uint8_t> bytes, std::uint32_t firstAddress) {
    std::string out;
    char b[24];
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - line);
        // The address is firstAddress plus the line's offset, at least four hex digits and more
        // when it needs them.
        std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(firstAddress + line));
        out += b;
        for (std::size_t k = 0; k < 16; ++k) {
            // An extra space before the ninth byte splits the line into two groups of eight.
            if (k == 8) out += ' ';
            if (k < n) {
                std::snprintf(b, sizeof b, " %02X", bytes[line + k]);
                out += b;
            } else {
                // A short last line is filled with three spaces per missing byte, so its ASCII
                // column lines up with full lines.
                out += "   ";
            }
        }
        out += "  |";
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t c = bytes[line + k];
            out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
        }
        out += "|\n";
    }
    return out;
}

std::string Utf8(const char16_t* text, std::size_t maxUnits) {
    std::size_t n = 0;
    while (n < maxUnits && text[n]) ++n;
    return Utf8(std::u16string_view(text, n));
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : CodePoints(utf8)) {
        // The reverse split: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
        // Malformed UTF-8 arrives here already as U+FFFD.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t w = 0;
    // For example, "日本a" is 2 + 2 + 1 = 5 columns.
    for (char32_t c : CodePoints(utf8)) w += IsCombining(c) ? 0 : IsWide(c) ? 2 : 1;
    return w;
}

void Table::Add(std::vector<std::string> cells) {
    // Pads missing cells with empty strings and drops extra ones, so Render can index every row by
    // column.
    cells.resize(columns_.size());
    rows_.push_back(std::move(cells));
}

std::string Table::Render() const {
    std::vector<std::size_t> widths;
    // Each column is at least as wide as its heading.
    for (const Column& c : columns_) widths.push_back(DisplayWidth(c.heading));
    for (const auto& row : rows_)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    auto line = [&](auto cellOf) {
        std::string out;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (i) out += "  ";
            out += Pad(cellOf(i), widths[i], columns_[i].align);
        }
        // On an all-blank line, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
        // the whole line.
        out.erase(out.find_last_not_of(' ') + 1);
        return out + "\n";
    };
    std::string out = line([&](std::size_t i) { return columns_[i].heading; });
    for (const auto& row : rows_) out += line([&](std::size_t i) { return row[i]; });
    return out;
}

std::string Duration(std::uint32_t ms) {
    char b[32];
    // 400 ms gives "0.4 s", 12000 ms gives "12 s" and 65000 ms gives "1 m 05 s".
    if (ms < 10000) {
        std::snprintf(b, sizeof b, "%.1f s", ms / 1000.0);
    } else if (ms < 60000) {
        std::snprintf(b, sizeof b, "%u s", ms / 1000);
    } else {
        std::snprintf(b, sizeof b, "%u m %02u s", ms / 60000, (ms / 1000) % 60);
    }
    return b;
}

std::string ProgressBar(double percent, std::uint32_t elapsedMs, int width) {
    // Clamping keeps marks between 0 and width, so width - marks is never negative.
    const double p = std::clamp(percent, 0.0, 100.0);
    // Rounded to the nearest mark: at width 20 and 42 %, 8.4 becomes 8 '#' and 12 '.'.
    const int marks = static_cast<int>(std::lround(p * width / 100.0));
    std::string out = "[";
    out.append(static_cast<std::size_t>(marks), '#');
    out.append(static_cast<std::size_t>(width - marks), '.');
    out += ']';
    char b[32];
    std::snprintf(b, sizeof b, " %5.1f %%", p);
    out += b;
    out += "  elapsed " + Duration(elapsedMs);
    if (p > 0 && p < 100) {
        // The time left assumes the rate so far continues: 3000 ms at 42 % gives 3000 * 58 / 42,
        // about 4143 ms. It is skipped at 0 (no rate yet) and at 100. The cap keeps the cast to
        // uint32 in range.
        const double left = elapsedMs * (100.0 - p) / p;
        out += "  left " + Duration(static_cast<std::uint32_t>(std::min(left, 4.0e9)));
    }
    return out;
}

std::string ProgressPlain(double percent) {
    char b[16];
    // The cast truncates, so 42.9 is shown as "42 %".
    std::snprintf(b, sizeof b, "%d %%", static_cast<int>(std::clamp(percent, 0.0, 100.0)));
    return b;
}

}  // namespace cli
