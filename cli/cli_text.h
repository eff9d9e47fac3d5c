// Text helpers of the command-line tool that need no system: number and hex
// parsing, hex dumps, aligned tables, progress lines. Portable, so they have
// native unit tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A whole argument as an unsigned number: decimal, or hexadecimal after "0x"
// (or "0X"). Nothing else is allowed around it (no sign, no spaces); nullopt
// when the text is not such a number or the value is above `max`.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t max);

// A decimal number with an optional fraction ("4", "2.5"), or 0x hex;
// nullopt for anything else or a value above `max`.
std::optional<double> ParseAmount(std::string_view text, double max);

// Bytes in hex: "5A A5 3C C3", "5AA53CC3", "5a,a5" or a mix; spaces, tabs and
// commas separate groups, each group is an even number of hex digits, an
// optional "0x" before a group is skipped. nullopt when anything else is in
// the text or no byte is.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// A device as a command names it. Unique ids are handed out as devices are
// identified, in parallel, so they can differ from one run to the next; the
// USB ids and the interface path stay. "/TX" picks a paired transmitter's
// logic record (slot 1 to 5).
//   70                       unique id (this run's, as list shows it)
//   1a2b:0107, 1a2b:0107/1   vendor and product id in hex
//   \\?\hid#vid_1a2b...[/1]  interface path, any letter case
struct Selector {
    enum class Kind { UniqueId, UsbIds, Path } kind = Kind::UniqueId;
    std::uint32_t uniqueId = 0;
    std::uint16_t vendorId = 0, productId = 0;
    std::string path;
    int tx = 0;  // 0: the device itself
};
std::optional<Selector> ParseSelector(std::string_view text);

// A command line's words: split at blanks, "double quotes" keep blanks in a
// word (and are taken away); nullopt for an unclosed quote.
std::optional<std::vector<std::string>> SplitWords(std::string_view line);

// "5A A5 3C".
std::string HexBytes(std::span<const std::uint8_t> bytes);

// Sixteen bytes a line: the address of the line's first byte (at least four
// hex digits), the bytes, and their printable ASCII.
std::string HexDump(std::span<const std::uint8_t> bytes, std::uint32_t firstAddress);

// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD); stops at the first
// zero, or after `maxUnits` units when the text has none.
std::string Utf8(const char16_t* text, std::size_t maxUnits);
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);

// Columns a terminal gives the text: one per character, two for East Asian
// wide characters, none for combining marks.
std::size_t DisplayWidth(std::string_view utf8);

// An aligned table: a heading row, then the rows; columns are two spaces
// apart, numbers right-aligned where the column says so. Trailing blanks are
// left off every line.
class Table {
public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading;
        Align align = Align::Left;
    };
    explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}
    void Add(std::vector<std::string> cells);
    std::size_t Rows() const { return rows_.size(); }
    std::string Render() const;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

// "1 m 05 s", "12 s", "0.4 s".
std::string Duration(std::uint32_t ms);

// One progress line for a console ("[#######.....]  42.0 %  elapsed 3 s  left 4 s"):
// `width` marks in the bar; the time left is estimated from the rate so far
// and left out until there is some progress.
std::string ProgressBar(double percent, std::uint32_t elapsedMs, int width);
// The same for a pipe or file: "42 %".
std::string ProgressPlain(double percent);

}  // namespace cli
