// The user's scroll rules: how a rules text is checked (and where a refusal
// points), and what each rule makes of a step on the simulated desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <nlohmann/json.hpp>
#include <thread>

#include "devicelib/amlib.h"
#include "devicelib/core/scroll_pass.h"
#include "devicelib/core/user_scroll_rules.h"
#include "tests/core/scroll_desk.h"

using namespace scrolltest;

namespace {

// Same message numbers as in the built-in pass test: horizontal scroll, mouse move, vertical wheel
// and horizontal wheel.
constexpr std::uint32_t kHScroll = 0x0114, kMouseMove = 0x0200, kWheel = 0x020A, kHWheel = 0x020E;
constexpr int R = 1, L = -1;
// The other application's process number is one past the app's; both are registered with
// executables in the tests below.
constexpr std::uint32_t kOtherProcess = kAppProcess + 1;

// x goes in the low 16 bits and y in the high half, so Xy(700, 600) is the cursor's screen point
// in the wheel messages.
std::intptr_t Xy(int x, int y) { return x | (y << 16); }

std::string Set(const char* rules) {
    char error[300] = "untouched";
    const int result = AM_SetScrollRules(rules, error, sizeof error);
    return result == 1 ? "" : std::to_string(result) + ": " + error;
}

// ---- checking a rules text ----

struct Accepted {
    const char* text;
    // How many rules the parse must yield.
    std::size_t rules;
};

// Parses each text directly without installing it. Surrounding whitespace, a byte order mark, the
// note key and non-ASCII names are all accepted.
TEST(UserScrollRules, AcceptsWellFormedRules) {
    const Accepted rows[] = {
        {"[]", 0},
        {"  [ ]\n", 0},
        {R"([{"app": "Chrome.EXE", "action": "horizontalWheel"}])", 1},
        {R"([{"class": "Canvas", "match": "prefix", "whose": "underCursor", "action": "dragPan",
              "lines": 20, "reverse": true, "note": "the drawing program"},
             {"app": "a.exe", "class": "x", "action": "ignore", "lines": 1}])",
         2},
        {"\xEF\xBB\xBF[{\"app\": \"\xC3\xA9t\xC3\xA9.exe\", \"action\": \"shiftWheel\"}]", 1},  // BOM, non-ASCII
    };
    for (const Accepted& r : rows) {
        SCOPED_TRACE(r.text);
        const amlib::ScrollRulesParse p = amlib::ParseScrollRules(r.text);
        // p.rules is empty on refusal, and Message() gives the reason for the failure output.
        ASSERT_TRUE(p.rules) << p.Message();
        EXPECT_EQ(p.rules->size(), r.rules);
    }
    // One rule with most keys set, read back field by field to check how values are normalised and
    // what reverse defaults to.
    const auto p = amlib::ParseScrollRules(R"([{"app": "Chrome.EXE", "class": "Excel", "match": "lowerPrefix",
                                                "whose": "targetParent", "action": "ctrlWheel", "lines": 3}])");
    ASSERT_TRUE(p.rules);
    const amlib::UserScrollRule& rule = p.rules->front();
    EXPECT_EQ(rule.app, u"chrome.exe");         // file names compare without regard to case
    EXPECT_EQ(rule.className, u"excel");        // a lower-case prefix is compared lower-cased
    EXPECT_EQ(rule.match, amlib::Compare::LowerPrefix);
    EXPECT_EQ(rule.whose, amlib::ClassOf::TargetParent);
    EXPECT_EQ(rule.action, amlib::UserScrollAction::CtrlWheel);
    EXPECT_EQ(rule.lines, 3);
    // reverse was not given, so it defaults to false.
    EXPECT_FALSE(rule.reverse);
}

struct Refused {
    const char* text;
    // Where the refusal points, as a line and column counted from 1.
    int line, column;
    const char* says;
};

TEST(UserScrollRules, RefusesWithTheReasonAndThePlace) {
    // Columns point at the part to blame. In "[{\"app\": \"a.exe\" \"action\"..." the missing
    // comma is reported at column 18, the opening quote of "action". For "lines": 0 it is column
    // 48, the 0 itself.
    const Refused rows[] = {
        {"", 1, 1, "syntax error"},
        {"[{\"app\": \"a.exe\",\n  \"action\": \"ignore\",}]", 2, 22, "syntax error"},
        {"[{\"app\": \"a.exe\" \"action\": \"ignore\"}]", 1, 18, "syntax error"},
        {"{\"app\": \"a.exe\"}", 1, 1, "the rules are a list"},
        {"[\"a.exe\"]", 1, 2, "each rule is an object"},
        {"[[]]", 1, 2, "each rule is an object"},
        {"[{\"app\": \"a.exe\",\n  \"acton\": \"ignore\"}]", 2, 3, "unknown key \"acton\""},
        {"[{\"app\": \"a.exe\", \"action\": \"scroll\"}]", 1, 29, "unknown action \"scroll\""},
        {"[{\"class\": \"A\", \"match\": \"suffix\", \"action\": \"ignore\"}]", 1, 26, "unknown match \"suffix\""},
        {"[{\"class\": \"A\", \"whose\": \"parent\", \"action\": \"ignore\"}]", 1, 26, "unknown whose \"parent\""},
        {"[{\"app\": \"a.exe\", \"action\": \"ignore\", \"lines\": 0}]", 1, 48, "from 1 to 20"},
        {"[{\"app\": \"a.exe\", \"action\": \"ignore\", \"lines\": 21}]", 1, 48, "from 1 to 20"},
        {"[{\"app\": \"a.exe\", \"action\": \"ignore\", \"lines\": 2.5}]", 1, 48, "from 1 to 20"},
        {"[{\"app\": \"a.exe\", \"action\": \"ignore\", \"lines\": \"3\"}]", 1, 48, "\"lines\" takes"},
        {"[{\"app\": \"a.exe\", \"action\": \"ignore\", \"reverse\": 1}]", 1, 50, "\"reverse\" takes true or false"},
        {"[{\"app\": 7, \"action\": \"ignore\"}]", 1, 10, "\"app\" takes"},
        {"[{\"app\": \"\", \"action\": \"ignore\"}]", 1, 10, "\"app\" is empty"},
        {"[{\"app\": {\"x\": 1}, \"action\": \"ignore\"}]", 1, 10, "plain value"},
        {"[{\"app\": \"a.exe\", \"app\": \"b.exe\", \"action\": \"ignore\"}]", 1, 19, "given twice"},
        {"[\n  {\"action\": \"ignore\"}]", 2, 3, "matches nothing"},
        {"[{\"app\": \"a.exe\"},\n {\"app\": \"b.exe\"}]", 1, 2, "no \"action\""},
        // Columns count characters, not bytes.
        {"[{\"note\": \"\xC3\xA9\xC3\xA9\", \"acton\": 1}]", 1, 17, "unknown key"},
    };
    // Each é in the last row is two bytes, so the key "acton" starts at byte 19 but at character
    // 17, the column expected.
    for (const Refused& r : rows) {
        SCOPED_TRACE(r.text);
        const amlib::ScrollRulesParse p = amlib::ParseScrollRules(r.text);
        EXPECT_FALSE(p.rules);
        EXPECT_EQ(p.line, r.line) << p.Message();
        EXPECT_EQ(p.column, r.column) << p.Message();
        // Only a fragment of the reason is checked, so the full wording may go on to list the
        // accepted choices.
        EXPECT_NE(p.error.find(r.says), std::string::npos) << p.Message();
    }
}

// A refused text returns 5, and CurrentUserScrollRules must compare equal to what it gave before
// the refusal.
TEST(UserScrollRules, RefusedRulesLeaveThePreviousInForce) {
    ASSERT_EQ(Set(R"([{"app": "a.exe", "action": "ignore"}])"), "");
    const auto before = amlib::CurrentUserScrollRules();

    char error[300];
    EXPECT_EQ(AM_SetScrollRules(R"([{"app": "b.exe", "action": "nothing"}])", error, sizeof error), 5);
    // The reason reads "line L, column C: " followed by the parse message; for an unknown action
    // it lists the six action names.
    EXPECT_STREQ(error, "line 1, column 29: unknown action \"nothing\": \"hscroll\", \"horizontalWheel\", "
                        "\"shiftWheel\", \"ctrlWheel\", \"dragPan\" or \"ignore\"");
    EXPECT_EQ(amlib::CurrentUserScrollRules(), before);

    // The reason is cut to the caller's buffer and always terminated.
    char small[12];
    // Filled with 'x' so that a missing terminator would show up in strlen.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(AM_SetScrollRules("[1]", small, sizeof small), 5);
    // The 12-byte buffer holds 11 characters of the reason plus the terminator.
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    // A null buffer of size 0 still yields the result code and changes no rules.
    EXPECT_EQ(AM_SetScrollRules("[1]", nullptr, 0), 5);
    EXPECT_EQ(amlib::CurrentUserScrollRules(), before);

    // A null text succeeds and clears the rules, after which CurrentUserScrollRules tests false.
    EXPECT_EQ(Set(nullptr), "");
    EXPECT_FALSE(amlib::CurrentUserScrollRules());
}

// ---- what a rule makes of a step ----

struct RuleCase {
    const char* what;
    // The rules text installed before the step; Set must accept every row's text.
    const char* rules;
    std::u16string foregroundClass;
    int direction;
    std::function<void(Desk&)> build;
    std::vector<Expected> expected;
};

// Same pair as in the built-in pass test: a line request by sign, then the end request, with the
// named bar in lParam.
std::vector<Expected> Pair(const std::string& window, int direction, const std::string& bar) {
    return {{window, kHScroll, direction < 0 ? 0u : 1u, bar}, {window, kHScroll, 8, bar}};
}

// The application "App.exe" (process 40) with an edit control in focus, and
// "Other.exe" (process 41) with a frame of its own.
void EditApp(Desk& d) { d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit"), d.Focus("edit"); }

// Each row installs its rules and checks one step. In wParam, +120 is 0x0078 and -120 is 0xFF88 in
// the high word, and the low word 4 marks Shift and 8 marks Ctrl. So a Shift+wheel left step is
// 0x00780004.
const RuleCase kCases[] = {
    {"app match: the horizontal wheel instead of the pair", R"([{"app": "app.EXE", "action": "horizontalWheel"}])",
     u"AppFrame", R, EditApp, {{"edit", kHWheel, 0x00780000, "", Xy(700, 600)}}},
    {"horizontal wheel to the left", R"([{"app": "app.exe", "action": "horizontalWheel"}])", u"AppFrame", L, EditApp,
     {{"edit", kHWheel, 0xFF880000, "", Xy(700, 600)}}},
    {"Shift+wheel: a notch away from the user scrolls left", R"([{"app": "app.exe", "action": "shiftWheel"}])",
     u"AppFrame", L, EditApp, {{"edit", kWheel, 0x00780004, "", Xy(700, 600)}}},
    {"Ctrl+wheel to the right", R"([{"app": "app.exe", "action": "ctrlWheel"}])", u"AppFrame", R, EditApp,
     {{"edit", kWheel, 0xFF880008, "", Xy(700, 600)}}},
    {"drag pan from the cursor in client coordinates", R"([{"app": "app.exe", "action": "dragPan"}])", u"AppFrame",
     R, EditApp, {{"edit", kMouseMove, 0x10, "", Xy(600, 500)}, {"edit", kMouseMove, 0x10, "", Xy(610, 500)}}},
    {"hscroll where a built-in row would send the wheel", R"([{"class": "MozillaWindowClass", "action": "hscroll"}])",
     u"MozillaWindowClass", R,
     [](Desk& d) {
         // A class-only rule replaces the built-in wheel row for this class, so the plain pair is
         // posted instead.
         d.Frame("app", u"MozillaWindowClass"), d.Child("content", "app", u"MozillaWindowClass"), d.Focus("content");
     },
     Pair("content", R, "")},
    {"hscroll keeps the scroll bar the pass found", R"([{"app": "app.exe", "action": "hscroll", "lines": 2}])",
     u"AppFrame", L,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         d.Child("bar", "app", u"ScrollBar", {0, 580, 800, 600}), d.Focus("edit");
     },
     {{"app", kHScroll, 0, "bar"}, {"app", kHScroll, 0, "bar"}, {"app", kHScroll, 8, "bar"}}},
    {"ignore: nothing is posted", R"([{"app": "app.exe", "action": "ignore"}])", u"AppFrame", R, EditApp, {}},
    {"lines: three notches for one step", R"([{"app": "app.exe", "action": "horizontalWheel", "lines": 3}])",
     u"AppFrame", R, EditApp,
     {{"edit", kHWheel, 0x00780000, "", Xy(700, 600)},
      {"edit", kHWheel, 0x00780000, "", Xy(700, 600)},
      {"edit", kHWheel, 0x00780000, "", Xy(700, 600)}}},
    {"reverse turns the direction round", R"([{"app": "app.exe", "action": "horizontalWheel", "reverse": true}])",
     u"AppFrame", R, EditApp, {{"edit", kHWheel, 0xFF880000, "", Xy(700, 600)}}},
    {"drag pan: lines lengthen the drag, reverse turns it",
     R"([{"app": "app.exe", "action": "dragPan", "lines": 4, "reverse": true}])", u"AppFrame", R, EditApp,
     {{"edit", kMouseMove, 0x10, "", Xy(600, 500)}, {"edit", kMouseMove, 0x10, "", Xy(560, 500)}}},
    {"first match wins", R"([{"app": "nope.exe", "action": "ignore"},
                             {"class": "Edit", "action": "ctrlWheel"},
                             {"app": "app.exe", "action": "horizontalWheel"}])",
     u"AppFrame", R, EditApp, {{"edit", kWheel, 0xFF880008, "", Xy(700, 600)}}},
    {"app and class must both hold", R"([{"app": "app.exe", "class": "Canvas", "action": "ignore"}])", u"AppFrame", R,
     EditApp, Pair("edit", R, "")},
    {"another application's executable does not match", R"([{"app": "other.exe", "action": "ignore"}])",
     u"AppFrame", R, EditApp, Pair("edit", R, "")},
    {"class compares with case by default", R"([{"class": "edit", "action": "ignore"}])", u"AppFrame", R, EditApp,
     Pair("edit", R, "")},
    {"prefix", R"([{"class": "Ed", "match": "prefix", "action": "ignore"}])", u"AppFrame", R, EditApp, {}},
    {"prefix with case", R"([{"class": "ed", "match": "prefix", "action": "ignore"}])", u"AppFrame", R, EditApp,
     Pair("edit", R, "")},
    {"lower-case prefix", R"([{"class": "EDI", "match": "lowerPrefix", "action": "ignore"}])", u"AppFrame", R, EditApp,
     {}},
    {"whose focus", R"([{"class": "Edit", "whose": "focus", "action": "ignore"}])", u"AppFrame", R, EditApp, {}},
    {"whose foreground reads the class the foreground hook stored",
     R"([{"class": "StoredFrame", "whose": "foreground", "action": "ignore"}])", u"StoredFrame", R, EditApp, {}},
    {"whose foreground: the frame's executable", R"([{"app": "app.exe", "whose": "foreground", "action": "ignore"}])",
     u"AppFrame", R, EditApp, {}},
    {"whose targetParent", R"([{"class": "AppFrame", "whose": "targetParent", "action": "ignore"}])", u"AppFrame", R,
     EditApp, {}},
    {"the target itself is not its parent", R"([{"class": "Edit", "whose": "targetParent", "action": "ignore"}])",
     u"AppFrame", R, EditApp, Pair("edit", R, "")},
    {"whose underCursor: another application's window under the cursor",
     R"([{"app": "other.exe", "whose": "underCursor", "action": "horizontalWheel"}])", u"AppFrame", R,
     [](Desk& d) {
         // Other.exe's frame covers the cursor at (700,600). The rule matches that window's
         // executable, yet the wheel still goes to the target, the focused edit.
         EditApp(d);
         d.OtherFrame("other", u"OtherFrame", {600, 500, 800, 700});
     },
     {{"edit", kHWheel, 0x00780000, "", Xy(700, 600)}}},
    {"no target: the window under the cursor is the target the rules see",
     R"([{"class": "Pane", "action": "shiftWheel"}])", u"AppFrame", R,
     [](Desk& d) {
         // The pane at client (400,300)-(800,600) covers the cursor, so with no focus it becomes
         // the target whose class the rule matches.
         d.Frame("app", u"AppFrame"), d.Child("pane", "app", u"Pane", {400, 300, 800, 600}), d.FrontWithoutFocus("app");
     },
     {{"pane", kWheel, 0xFF880004, "", Xy(700, 600)}}},
    {"user rules come before the built-in illustrator row", R"([{"app": "app.exe", "action": "hscroll"}])",
     u"Illustrator", R,
     [](Desk& d) { d.Frame("app", u"Illustrator"), d.Child("canvas", "app", u"Canvas"), d.Focus("canvas"); },
     Pair("canvas", R, "")},
    {"a rule that does not match leaves the built-in illustrator row", R"([{"app": "x.exe", "action": "hscroll"}])",
     u"Illustrator", R,
     [](Desk& d) { d.Frame("app", u"Illustrator"), d.Child("canvas", "app", u"Canvas"), d.Focus("canvas"); },
     std::vector<Expected>{{"canvas", kWheel, 0xFF880008, "", 0}, {"app", kHScroll, 1, "canvas"},
                           {"app", kHScroll, 8, "canvas"}}},
};

// Registers both executables by full path. The rules then match the file name without regard to
// case, so "app.EXE" matches App.exe.
TEST(UserScrollRules, EachActionPostsItsMessages) {
    sim::AddProcess(kAppProcess, u"C:\\Program Files\\App\\App.exe");
    sim::AddProcess(kOtherProcess, u"D:\\tools\\Other.exe");
    for (const RuleCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each row's Set replaces the previous row's rules.
        ASSERT_EQ(Set(c.rules), "");
        ExpectStep(c.build, c.direction, c.foregroundClass, c.expected);
    }
    // Clears the rules so later tests see only the built-in rows.
    Set(nullptr);
}

TEST(UserScrollRules, DescribesARuleInWords) {
    const auto p = amlib::ParseScrollRules(
        R"([{"app": "App.exe", "class": "Ed", "match": "prefix", "action": "ctrlWheel", "lines": 2, "reverse": true}])");
    ASSERT_TRUE(p.rules);
    EXPECT_EQ(amlib::DescribeUserRule(p.rules->front()),
              "app \"app.exe\", class \"Ed\" (prefix) of the target window: ctrlWheel x2, reversed");
}

// The explanation names the windows, the rule that decided and the messages
// a step would post, and posts nothing.
TEST(UserScrollRules, ExplainsAStepWithoutPostingIt) {
    sim::AddProcess(kAppProcess, u"C:\\Program Files\\App\\App.exe");
    Desk desk;
    desk.Cursor({700, 600});
    EditApp(desk);
    // The first rule names an executable that is not running, so the second rule decides. Rules
    // are numbered from 1, hence "user rule 2".
    ASSERT_EQ(Set(R"([{"app": "x.exe", "action": "ignore"}, {"class": "Edit", "action": "ctrlWheel"}])"), "");
    const std::size_t before = sim::PostedMessages().size();
    char text[4096];
    // Explains a right step; the return is the text's length, which must fit this buffer.
    const int length = AM_ExplainScrollStep(R, text, sizeof text);
    ASSERT_GT(length, 0);
    ASSERT_LT(length, static_cast<int>(sizeof text));
    // Explaining a step posts nothing.
    EXPECT_EQ(PostedSince(before).size(), 0u);
    const auto j = nlohmann::json::parse(text);
    // classChain lists the focus window's class and then those of its ancestors, up to the frame.
    EXPECT_EQ(j["focus"]["classChain"], nlohmann::json::array({"Edit", "AppFrame"}));
    EXPECT_EQ(j["focus"]["app"], "app.exe");
    // The cursor at (700,600) is over the frame, not the edit at the frame's corner.
    EXPECT_EQ(j["underCursor"]["window"], desk["app"]);
    ASSERT_EQ(j["rules"].size(), 1u);
    EXPECT_EQ(j["rules"][0], "user rule 2: class \"Edit\" (exact) of the target window: ctrlWheel");
    ASSERT_EQ(j["messages"].size(), 1u);
    EXPECT_EQ(j["messages"][0]["message"], "WM_MOUSEWHEEL");
    EXPECT_EQ(j["messages"][0]["window"], desk["edit"]);
    // A right Ctrl+wheel: -120 (0xFF88) in the high word and 8 in the low.
    EXPECT_EQ(j["messages"][0]["wParam"], 0xFF880008u);

    // Built-in rows by their description; a short buffer is cut and terminated.
    ASSERT_EQ(Set(nullptr), "");
    // With the rules cleared, a sibling bar brings the built-in row, which is reported by its
    // description.
    desk.Child("bar", "app", u"ScrollBar", {0, 580, 800, 600});
    AM_ExplainScrollStep(L, text, sizeof text);
    const auto k = nlohmann::json::parse(text);
    EXPECT_EQ(k["rules"], nlohmann::json::array({"built-in: a scroll bar beside the focus window: its parent takes the step"}));
    ASSERT_EQ(k["messages"].size(), 2u);
    EXPECT_EQ(k["messages"][0]["window"], desk["app"]);
    EXPECT_EQ(k["messages"][0]["wParam"], 0u);
    EXPECT_EQ(k["messages"][0]["lParam"], desk["bar"]);
    char small[8];
    // A cut text still returns the full length, while the 8-byte buffer holds 7 characters and the
    // terminator.
    EXPECT_EQ(AM_ExplainScrollStep(L, small, sizeof small), static_cast<int>(std::strlen(text)));
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    // A zero direction explains nothing and returns 0.
    EXPECT_EQ(AM_ExplainScrollStep(0, text, sizeof text), 0);
}

// A step keeps the rules it began with: while another thread swaps two rule
// sets, every step posts one set's messages whole, never a mix.
TEST(UserScrollRules, AChangeNeverTearsAStep) {
    sim::AddProcess(kAppProcess, u"C:\\Program Files\\App\\App.exe");
    Desk desk;
    desk.Cursor({700, 600});
    EditApp(desk);
    // Both sets post three messages per step, horizontal wheel in one and Ctrl+wheel in the other,
    // so a torn step would show as a mix of kinds or a wrong count.
    const char* sets[] = {R"([{"app": "app.exe", "action": "horizontalWheel", "lines": 3}])",
                          R"([{"app": "app.exe", "action": "ctrlWheel", "lines": 3}])"};
    ASSERT_EQ(Set(sets[0]), "");
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        // i starts at 1, so the changer's first Set installs the second set; after that it
        // alternates.
        for (int i = 1; !stop.load(); ++i) Set(sets[i % 2]);
    });
    std::size_t torn = 0;
    for (int step = 0; step < 300; ++step) {
        const std::size_t before = sim::PostedMessages().size();
        // Steps directly on this thread, without the worker, while the changer swaps the rules.
        amlib::ScrollOneStep(R, u"AppFrame");
        const auto posted = PostedSince(before);
        // A whole step is exactly three messages, all of one kind; anything else counts as torn.
        bool whole = posted.size() == 3;
        for (const auto& m : posted) whole = whole && m.message == posted.front().message;
        torn += whole ? 0 : 1;
    }
    stop = true;
    // Joined before Set(nullptr), so the changer cannot install a set again after the rules are
    // cleared.
    changer.join();
    EXPECT_EQ(torn, 0u);
    Set(nullptr);
}

}  // namespace
