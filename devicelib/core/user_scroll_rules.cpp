/*
 * Parses the user's horizontal scroll rules from JSON text and keeps the set in force.
 * ParseScrollRules runs nlohmann's SAX parser over CountingIterator, which records how far the
 * parser has read. RulesReader checks each rule as its values arrive and uses that offset to place
 * the first error, which Place turns into a line and column. A parsed set is shared as an
 * immutable pointer: SetUserScrollRules swaps it in and CurrentUserScrollRules hands out a copy,
 * each under a short lock. AM_SetScrollRules is the exported entry, where null text clears the
 * rules and refused text leaves the previous set in force.
 */
#include "devicelib/core/user_scroll_rules.h"

#include <algorithm>
#include <mutex>
#include <iterator>
#include <cstring>
#include <nlohmann/json.hpp>

#include "devicelib/amlib.h"
#include "platform/guarded.h"

#include "devicelib/util/text.h"

namespace amlib {
namespace {

using Json = nlohmann::json;

// An input iterator over the rules text that remembers how far the JSON
// reader has read, so each value can be given its line and column.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* furthest, const char* base)
        : at_(at), furthest_(furthest), base_(base) {}
    // A character counts as read only when it is dereferenced. furthest holds one past the highest
    // offset read so far and never shrinks; for example, reading offset 4 makes it at least 5.
    reference operator*() const {
        const auto read = static_cast<std::size_t>(at_ - base_) + 1;
        if (read > *furthest_) *furthest_ = read;
        return *at_;
    }
    CountingIterator& operator++() {
        ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++at_;
        return old;
    }
    // Only the position is compared, because both ends share the same counter and base.
    bool operator==(const CountingIterator& o) const { return at_ == o.at_; }
    bool operator!=(const CountingIterator& o) const { return at_ != o.at_; }

private:
    const char* at_;
    std::size_t* furthest_;
    const char* base_;
};

template <typename E>
struct Named {
    const char* name;
    E value;
};

constexpr Named<UserScrollAction> kActions[] = {
    {"hscroll", UserScrollAction::HScroll},       {"horizontalWheel", UserScrollAction::HorizontalWheel},
    {"shiftWheel", UserScrollAction::ShiftWheel}, {"ctrlWheel", UserScrollAction::CtrlWheel},
    {"dragPan", UserScrollAction::DragPan},       {"ignore", UserScrollAction::Ignore},
};
constexpr Named<Compare> kMatches[] = {
    {"exact", Compare::Exact}, {"prefix", Compare::Prefix}, {"lowerPrefix", Compare::LowerPrefix}};
constexpr Named<ClassOf> kWhose[] = {
    {"target", ClassOf::Target},         {"focus", ClassOf::Focus},
    {"foreground", ClassOf::Foreground}, {"targetParent", ClassOf::TargetParent},
    {"underCursor", ClassOf::UnderCursor},
};

// A linear search by name. On a match it writes out and returns true; otherwise out is left
// untouched.
template <typename E, std::size_t N>
bool Lookup(const Named<E> (&table)[N], const std::string& name, E& out) {
    for (const Named<E>& n : table)
        if (name == n.name) return out = n.value, true;
    return false;
}

// The reverse of Lookup; a value the table lacks gives "?".
template <typename E, std::size_t N>
const char* NameOf(const Named<E> (&table)[N], E value) {
    for (const Named<E>& n : table)
        if (n.value == value) return n.name;
    return "?";
}

template <typename E, std::size_t N>
std::string Choices(const Named<E> (&table)[N]) {
    std::string out;
    // Joins the names as an English list. With three names a, b and c it gives "a", "b" or "c";
    // with one name it gives just "a".
    for (std::size_t i = 0; i < N; ++i) out += (i ? (i + 1 == N ? " or \"" : ", \"") : "\"") + std::string(table[i].name) + "\"";
    return out;
}

// The keys a rule may carry; "note" is free text for the user's own remarks.
constexpr const char* kKeys[] = {"app", "class", "match", "whose", "action", "lines", "reverse", "note"};

// Checks the rules as the JSON reader walks them, so every refusal can name
// the place of the value at fault.
class RulesReader : public nlohmann::json_sax<Json> {
public:
    // furthest refers to the counter that the iterators update, so every callback sees the
    // position the parse has reached at that moment.
    RulesReader(std::string_view text, const std::size_t& furthest) : text_(text), furthest_(furthest) {}

    UserScrollRules rules;
    std::string error;
    std::size_t errorAt = 0;
    // Set together with error. errorAt is a byte offset into the text.
    bool placed = false;

    bool null() override { return Scalar(Kind::Literal, [&] { return Fail("\"" + key_ + "\" cannot be null"); }); }
    bool boolean(bool v) override {
        return Scalar(Kind::Literal, [&] {
            if (key_ != "reverse") return WrongType();
            rule_.reverse = v;
            return true;
        });
    }
    bool number_integer(number_integer_t v) override { return Integer(static_cast<long long>(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        // Clamped before the cast to long long, so a value beyond that range cannot wrap into a
        // small or negative number that would pass the lines check.
        return Integer(v > 1000000 ? 1000000 : static_cast<long long>(v));
    }
    // Any fractional or exponent number is refused, including for lines.
    bool number_float(number_float_t, const string_t&) override {
        return Scalar(Kind::Number, [&] {
            if (key_ == "lines") return Fail("\"lines\" is a whole number from 1 to 20");
            return WrongType();
        });
    }
    bool string(string_t& v) override { return Scalar(Kind::String, [&] { return Text(v); }); }
    bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }

    // furthest - 1 is the offset of the '{' just read. At depth 0 the whole text is an object
    // instead of a list; at depth 2 an object is a rule's value. Otherwise a new rule begins: its
    // fields, its seen keys and its action flag are reset, and its start is kept for errors raised
    // when it closes.
    bool start_object(std::size_t) override {
        const std::size_t at = furthest_ ? furthest_ - 1 : 0;
        if (depth_ == 0) return FailAt(at, "the rules are a list: [ { ... }, { ... } ]");
        if (depth_ >= 2) return FailAt(at, "\"" + key_ + "\" takes a plain value, not an object");
        ++depth_;
        rule_ = UserScrollRule{};
        seen_.clear();
        hasAction_ = false;
        ruleAt_ = at;
        return true;
    }
    // The key's place is the start of the string just read. Unknown keys are refused, and so is a
    // key given twice in one rule, since seen_ is cleared for each rule.
    bool key(string_t& k) override {
        const std::size_t at = StringStart();
        bool known = false;
        for (const char* name : kKeys) known = known || k == name;
        if (!known)
            return FailAt(at, "unknown key \"" + k + "\" (a rule takes \"app\", \"class\", \"match\", \"whose\", "
                              "\"action\", \"lines\", \"reverse\" and \"note\")");
        for (const std::string& s : seen_)
            if (s == k) return FailAt(at, "\"" + k + "\" is given twice in one rule");
        seen_.push_back(k);
        key_ = k;
        return true;
    }
    // Runs as each rule closes. A rule needs app or class, and an action; any field not given
    // keeps its value from UserScrollRule{}.
    bool end_object() override {
        --depth_;
        if (rule_.app.empty() && rule_.className.empty())
            return FailAt(ruleAt_, "the rule matches nothing: give \"app\", \"class\" or both");
        if (!hasAction_) return FailAt(ruleAt_, "the rule has no \"action\"");
        // A lower-case prefix is compared with the lower-cased class name.
        if (rule_.match == Compare::LowerPrefix) rule_.className = ToLower(rule_.className);
        rules.push_back(rule_);
        return true;
    }
    // Only the outer list is allowed, and it raises depth to 1. A list given as a rule or as a
    // value is refused.
    bool start_array(std::size_t) override {
        const std::size_t at = furthest_ ? furthest_ - 1 : 0;
        if (depth_ == 0) return ++depth_, true;
        if (depth_ == 1) return FailAt(at, "each rule is an object { ... }, not a list");
        return FailAt(at, "\"" + key_ + "\" takes a plain value, not a list");
    }
    bool end_array() override { return --depth_, true; }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        // The reader's text reads "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>".
        std::string why = e.what();
        const std::size_t colon = why.find(": ");
        // Keeps only the reason after the first ": ", dropping the parser's own line and column,
        // because Place computes them again. A text without ": " is kept whole.
        if (colon != std::string::npos) why = why.substr(colon + 2);
        // The reader stops at the end of the token it could not take: point at its start.
        return FailAt(TokenStart(position), why);
    }

private:
    enum class Kind { String, Number, Literal };

    // Every scalar passes through here first. It records where the value starts, for Fail, then
    // refuses a scalar outside a rule: at depth 0 the whole text is one value, and at depth 1 a
    // list item is not an object. Only then does the key-specific check run.
    template <typename Check>
    bool Scalar(Kind kind, Check check) {
        valueAt_ = ValueStart(kind);
        if (depth_ == 0) return FailAt(valueAt_, "the rules are a list: [ { ... }, { ... } ]");
        if (depth_ == 1) return FailAt(valueAt_, "each rule is an object { ... }");
        return check();
    }

    bool Integer(long long v) {
        return Scalar(Kind::Number, [&] {
            if (key_ != "lines") return WrongType();
            // For example, 0 or 25 is refused and 3 is stored.
            if (v < 1 || v > kMaxRuleLines) return Fail("\"lines\" is a whole number from 1 to 20");
            rule_.lines = static_cast<int>(v);
            return true;
        });
    }

    bool Text(const std::string& v) {
        if (key_ == "app" || key_ == "class") {
            if (v.empty()) return Fail("\"" + key_ + "\" is empty");
            // app is stored lower-cased. class is stored as given and is lower-cased later, in
            // end_object, only for lowerPrefix.
            if (key_ == "app") rule_.app = ToLower(FromUtf8(v));
            else rule_.className = FromUtf8(v);
            return true;
        }
        if (key_ == "match")
            return Lookup(kMatches, v, rule_.match) || Fail("unknown match \"" + v + "\": " + Choices(kMatches));
        if (key_ == "whose")
            return Lookup(kWhose, v, rule_.whose) || Fail("unknown whose \"" + v + "\": " + Choices(kWhose));
        if (key_ == "action") {
            // hasAction_ becomes true only for a name found in kActions; an unknown name fails the
            // whole parse at once.
            hasAction_ = Lookup(kActions, v, rule_.action);
            return hasAction_ || Fail("unknown action \"" + v + "\": " + Choices(kActions));
        }
        // note is free text and is thrown away.
        if (key_ == "note") return true;
        // Reached by reverse or lines given as a string.
        return WrongType();
    }

    bool WrongType() {
        static const char* const kExpect[][2] = {
            {"app", "a file name such as \"app.exe\""}, {"class", "a window class name"},
            {"match", "a text"},  {"whose", "a text"}, {"action", "a text"},
            {"lines", "a whole number from 1 to 20"},  {"reverse", "true or false"}, {"note", "a text"},
        };
        for (const auto& e : kExpect)
            if (key_ == e[0]) return Fail("\"" + key_ + "\" takes " + e[1]);
        return Fail("\"" + key_ + "\" has a value of the wrong kind");
    }

    bool Fail(const std::string& why) { return FailAt(valueAt_, why); }
    bool FailAt(std::size_t at, const std::string& why) {
        // Only the first failure is recorded.
        if (error.empty()) error = why, errorAt = at, placed = true;
        return false;
    }

    static bool TokenPart(char c) {
        // Digits, sign, point and exponent characters, plus lower-case letters for true, false and
        // null. Used to walk back to a token's start.
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' || c == 'E';
    }

    // Where the token that ends after `read` characters begins.
    std::size_t TokenStart(std::size_t read) const {
        // read counts consumed characters, so read - 1 is the token's last character. A closing
        // quote means a string; a character outside TokenPart is a token by itself; otherwise the
        // walk goes back over token characters. For example, with [12x and read 3, it stops at
        // offset 1. A read past the end gives the text's size.
        if (read == 0 || read > text_.size()) return read ? text_.size() : 0;
        std::size_t i = read - 1;
        if (text_[i] == '"') return StringStart(read);
        if (!TokenPart(text_[i])) return i;
        while (i > 0 && TokenPart(text_[i - 1])) --i;
        return i;
    }

    // Where the string that the reader has just finished begins.
    std::size_t StringStart() const { return StringStart(furthest_); }
    // Walks back from the closing quote to the nearest quote with an even number of backslashes
    // before it, since an odd count escapes it. In "a\"b", the escaped quote at offset 3 is
    // skipped and 0 is returned.
    std::size_t StringStart(std::size_t read) const {
        if (read == 0) return 0;
        std::size_t i = read - 1;  // the closing quote
        while (i > 0) {
            --i;
            if (text_[i] != '"') continue;
            std::size_t slashes = 0;
            while (i >= slashes + 1 && text_[i - slashes - 1] == '\\') ++slashes;
            if (slashes % 2 == 0) break;
        }
        return i;
    }
    // A string starts at its opening quote, and a literal ends at the last character read. A
    // number is reported only after the next character is read, so that character is stepped over
    // first. In [3] the number is reported with furthest 3: i steps from 2 (']') to 1, and the
    // walk stops there.
    std::size_t ValueStart(Kind kind) const {
        if (kind == Kind::String) return StringStart();
        if (furthest_ == 0) return 0;
        std::size_t i = furthest_ - 1;
        // A number is known to end only when the reader has seen the character after it.
        if (kind == Kind::Number && i > 0 && !TokenPart(text_[i])) --i;
        while (i > 0 && TokenPart(text_[i - 1])) --i;
        return i;
    }

    std::string_view text_;
    // Refers to a local of ParseScrollRules, so it is valid only during that call.
    const std::size_t& furthest_;
    // 0 outside everything, 1 inside the list, 2 inside a rule.
    int depth_ = 0;
    std::string key_;
    std::vector<std::string> seen_;
    UserScrollRule rule_;
    bool hasAction_ = false;
    std::size_t ruleAt_ = 0, valueAt_ = 0;
};

// 1-based line and column (in characters) of a byte offset.
void Place(std::string_view text, std::size_t at, int& line, int& column) {
    line = 1;
    column = 1;
    // Counts a column for each byte that is not a UTF-8 continuation byte (10xxxxxx), so a
    // two-byte é is one column. In "é:x", offset 3 lands at column 3.
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line, column = 1;
        else if ((c & 0xC0) != 0x80) ++column;
    }
}

// The set in force. The lock is held only to copy or swap the pointer, never
// while a set is read or freed, so neither a step nor a change waits on the
// other for longer than that.
struct RulesInForce {
    std::mutex lock;
    // Null when no user rules are set.
    std::shared_ptr<const UserScrollRules> rules;
};

RulesInForce& InForce() {
    static RulesInForce& r = *new RulesInForce;  // the scroll worker may still read it at exit
    return r;
}

}  // namespace

std::string ScrollRulesParse::Message() const {
    // An error without a place keeps no line or column prefix.
    if (line == 0) return error;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + error;
}

ScrollRulesParse ParseScrollRules(std::string_view utf8) {
    ScrollRulesParse out;
    std::size_t furthest = 0;
    RulesReader reader(utf8, furthest);
    const char* base = utf8.data();
    // Both ends share furthest, and the parser reads only through these iterators, so the counter
    // follows its progress.
    const bool ok = Json::sax_parse(CountingIterator(base, &furthest, base),
                                    CountingIterator(base + utf8.size(), &furthest, base), &reader);
    if (ok && reader.error.empty()) {
        out.rules = std::make_shared<const UserScrollRules>(std::move(reader.rules));
        return out;
    }
    // A failure with no reason from the reader gets a generic message and no place.
    out.error = reader.error.empty() ? "the rules could not be read" : reader.error;
    if (reader.placed) Place(utf8, reader.errorAt, out.line, out.column);
    return out;
}

void SetUserScrollRules(std::shared_ptr<const UserScrollRules> rules) {
    {
        std::lock_guard<std::mutex> hold(InForce().lock);
        // After the swap, the old set is held by the argument and is released once the lock is
        // dropped.
        InForce().rules.swap(rules);
    }
    // The set replaced is freed here, with no lock held (or later, by the last step that took it).
}

// A copy of the pointer keeps the caller's set alive even if another set replaces it meanwhile.
std::shared_ptr<const UserScrollRules> CurrentUserScrollRules() {
    std::lock_guard<std::mutex> hold(InForce().lock);
    return InForce().rules;
}

std::u16string ExecutableName(const std::u16string& imagePath) {
    // Keeps the part after the last backslash or slash, lower-cased, for comparing with a rule's
    // app. For example, C:\Apps\Tool.EXE gives tool.exe.
    const std::size_t slash = imagePath.find_last_of(u"\\/");
    return ToLower(slash == std::u16string::npos ? imagePath : imagePath.substr(slash + 1));
}

std::string DescribeUserRule(const UserScrollRule& r) {
    std::string out;
    if (!r.app.empty()) out += "app \"" + ToUtf8(r.app) + "\"";
    if (!r.className.empty()) {
        if (!out.empty()) out += ", ";
        out += "class \"" + ToUtf8(r.className) + "\" (" + NameOf(kMatches, r.match) + ")";
    }
    out += std::string(" of the ") + NameOf(kWhose, r.whose) + " window: " + NameOf(kActions, r.action);
    if (r.lines != 1) out += " x" + std::to_string(r.lines);
    if (r.reverse) out += ", reversed";
    return out;
}

}  // namespace amlib

namespace {
constexpr int kTaken = 1, kRefused = 5;  // the rules are taken; refused, the previous ones stay
}  // namespace

// The error buffer is emptied first, so it holds an empty string on success. Null text removes the
// user rules. Any exception ends in the catch, which passes kRefused to plat::Contained.
AMLIB_API int AMLIB_CALL AM_SetScrollRules(const char* utf8Json, char* error, int errorSize) try {
    auto say = [&](const std::string& text) {
        if (!error || errorSize <= 0) return;
        // Copies at most errorSize - 1 bytes and always terminates the text. A null buffer or a
        // size of zero or less gets nothing written.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(errorSize - 1));
        std::memcpy(error, text.data(), n);
        error[n] = 0;
    };
    say("");
    if (!utf8Json) {
        amlib::SetUserScrollRules(nullptr);
        return kTaken;
    }
    const amlib::ScrollRulesParse parsed = amlib::ParseScrollRules(utf8Json);
    if (!parsed.rules) {
        say(parsed.Message());
        return kRefused;
    }
    amlib::SetUserScrollRules(parsed.rules);
    return kTaken;
} catch (...) {
    return plat::Contained(kRefused);
}
