// trellisk-cli: the device library from a console. Parses the command line,
// runs one command through the client layer and prints its result.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_client.h"
#include "cli/cli_console.h"
#include "cli/cli_records.h"
#include "cli/cli_text.h"

namespace cli {
namespace {

using nlohmann::json;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr unsigned kEnumerationTimeoutMs = 20000;
constexpr std::uint64_t kMaxEepromBytes = 65536;
constexpr int kMacroSlots = 80;
constexpr int kFirstFreeSlot = 255;

struct UsageError {
    std::string message;
};

// A command's arguments: positional words, flags and options with a value.
struct Args {
    std::vector<std::string> words;
    std::set<std::string> flags;
    std::map<std::string, std::string> options;
    bool Has(const std::string& f) const { return flags.count(f) != 0; }
    const std::string* Option(const std::string& o) const {
        auto it = options.find(o);
        return it == options.end() ? nullptr : &it->second;
    }
};

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    const char* details;
    std::vector<std::string> flags;    // allowed flags
    std::vector<std::string> options;  // allowed options with a value
    int (*run)(Client&, const Args&);
};

Args Parse(const Command& c, const std::vector<std::string>& in) {
    Args a;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string& w = in[i];
        if (w.size() > 2 && w.rfind("--", 0) == 0) {
            if (std::find(c.flags.begin(), c.flags.end(), w) != c.flags.end()) {
                a.flags.insert(w);
            } else if (std::find(c.options.begin(), c.options.end(), w) != c.options.end()) {
                if (i + 1 >= in.size()) throw UsageError{w + " needs a value"};
                a.options[w] = in[++i];
            } else {
                throw UsageError{"unknown option " + w + " for " + c.name};
            }
        } else {
            a.words.push_back(w);
        }
    }
    return a;
}

std::uint64_t Number(const std::string& text, const char* what, std::uint64_t max) {
    auto v = ParseUnsigned(text, max);
    if (!v) throw UsageError{std::string(what) + " \"" + text + "\" is not a number from 0 to " + std::to_string(max)};
    return *v;
}

// The record a command's ID argument names: a unique id, VID:PID or a path,
// each with an optional /TX for a paired transmitter.
std::uint32_t Id(const Client& c, const std::string& text) {
    const auto sel = ParseSelector(text);
    if (!sel) throw UsageError{"ID \"" + text + "\" is neither a unique id, VID:PID nor a device path (each with an optional /TX)"};
    std::uint32_t uid = 0;
    if (Outcome o = c.Resolve(*sel, uid); o.code) throw UsageError{o.message};
    return uid;
}

void Need(const Args& a, std::size_t min, std::size_t max, const char* usage) {
    if (a.words.size() < min || a.words.size() > max) throw UsageError{std::string("usage: trellisk-cli ") + usage};
}

int Report(const Outcome& o) {
    if (o.code == 0) {
        if (!o.message.empty()) console::Out(o.message + "\n");
    } else {
        console::Err("trellisk-cli: " + o.message + "\n");
    }
    return o.code;
}

std::wstring Wide(const std::string& utf8) {
    const std::u16string w = Utf16(utf8);
    return std::wstring(w.begin(), w.end());
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out) {
    FILE* f = _wfopen(Wide(path).c_str(), L"rb");
    if (!f) return false;
    out.clear();
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = _wfopen(Wide(path).c_str(), L"wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

ProgressFn ProgressPrinter() {
    return [](double percent, std::uint32_t elapsedMs) {
        console::Progress(ProgressBar(percent, elapsedMs, 30), ProgressPlain(percent));
    };
}

// ---- commands ----

int List(Client& c, const Args& a) {
    Need(a, 0, 0, "list [--json]");
    const std::vector<DeviceRow> rows = c.List();
    if (a.Has("--json")) {
        json out = json::array();
        for (const DeviceRow& r : rows) out.push_back(DeviceJson(r));
        console::Out(out.dump(2) + "\n");
    } else {
        console::Out(DeviceTable(rows));
    }
    return kExitDone;
}

int Watch(Client& c, const Args& a) {
    Need(a, 0, 0, "watch [--json] [--raw] [--hooks] [--for SECONDS]");
    const bool hooks = a.Has("--hooks"), raw = a.Has("--raw"), asJson = a.Has("--json");
    std::uint64_t forMs = 0;
    if (const std::string* s = a.Option("--for")) forMs = Number(*s, "SECONDS", 86400) * 1000;
    if (raw) c.EnableRawInput(true);
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD wait = INFINITE;
        if (forMs) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= forMs) break;
            wait = static_cast<DWORD>(forMs - spent);
        }
        const auto j = c.NextEvent(wait);
        if (Client::Interrupted()) break;
        if (!j) continue;
        const int kind = (*j)["event"];
        if (!hooks && (kind == AM_EVENT_FOREGROUND || kind == AM_EVENT_MOUSE_HOOK || kind == AM_EVENT_KEY)) continue;
        if (!raw && kind == AM_EVENT_RAW_INPUT) continue;
        console::Out((asJson ? j->dump() : EventText(*j)) + "\n");
    }
    if (raw) c.EnableRawInput(false);
    return kExitDone;
}

int Eeprom(Client& c, const Args& a) {
    if (a.words.empty()) throw UsageError{"eeprom needs read or write"};
    const std::string& verb = a.words[0];
    if (verb == "read") {
        Need(a, 4, 4, "eeprom read ID ADDRESS LENGTH [--out FILE]");
        const std::uint32_t uid = Id(c, a.words[1]);
        const auto address = static_cast<std::uint32_t>(Number(a.words[2], "ADDRESS", 0xFFFFFFFFu));
        const auto length = static_cast<std::uint32_t>(Number(a.words[3], "LENGTH", kMaxEepromBytes));
        if (length == 0) throw UsageError{"LENGTH must be at least 1"};
        std::vector<std::uint8_t> bytes;
        const Outcome o = c.ReadEeprom(uid, address, length, bytes);
        if (o.code) return Report(o);
        if (const std::string* out = a.Option("--out")) {
            if (!WriteFileBytes(*out, bytes)) return Report(Outcome::Failed("cannot write " + *out));
            console::Out(std::to_string(bytes.size()) + " bytes written to " + *out + "\n");
        } else {
            console::Out(HexDump(bytes, address));
        }
        return kExitDone;
    }
    if (verb == "write") {
        const std::string* in = a.Option("--in");
        Need(a, in ? 3 : 4, in ? 3 : 4, "eeprom write ID ADDRESS (HEXBYTES | --in FILE)");
        const std::uint32_t uid = Id(c, a.words[1]);
        const auto address = static_cast<std::uint32_t>(Number(a.words[2], "ADDRESS", 0xFFFFFFFFu));
        std::vector<std::uint8_t> bytes;
        if (in) {
            if (!ReadFileBytes(*in, bytes)) return Report(Outcome::Failed("cannot read " + *in));
            if (bytes.empty()) throw UsageError{*in + " is empty"};
        } else {
            auto parsed = ParseHexBytes(a.words[3]);
            if (!parsed) throw UsageError{"HEXBYTES \"" + a.words[3] + "\" is not hex bytes (\"5A A5\" or \"5AA5\")"};
            bytes = std::move(*parsed);
        }
        if (bytes.size() > kMaxEepromBytes) throw UsageError{"at most 65536 bytes at a time"};
        return Report(c.WriteEeprom(uid, address, bytes));
    }
    throw UsageError{"eeprom needs read or write, not \"" + verb + "\""};
}

int Firmware(Client& c, const Args& a) {
    Need(a, 2, 2, "firmware ID FILE [--yes]");
    const std::uint32_t uid = Id(c, a.words[0]);
    const std::wstring file = Wide(a.words[1]);
    wchar_t full[2048];
    const DWORD n = GetFullPathNameW(file.c_str(), 2048, full, nullptr);
    if (n == 0 || n >= 2048 || GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES)
        return Report(Outcome::Failed("cannot read " + a.words[1]));
    const auto rec = c.Find(uid);
    if (!rec) return Report(Outcome::Usage("no device or logic record has the id " + std::to_string(uid)));
    if (!a.Has("--yes")) {
        console::Out("Upgrade the firmware of " + c.Describe(uid) + ", firmware revision " +
                     std::to_string(rec->firmwareRev) + ", from " + a.words[1] + "? [y/N] ");
        std::string answer;
        if (!console::ReadLine(answer) || answer.empty() || (answer[0] != 'y' && answer[0] != 'Y'))
            return Report(Outcome::Failed("the upgrade was declined"));
    }
    console::Out("upgrading " + c.Describe(uid) + " from " + a.words[1] + "\n");
    return Report(c.Firmware(uid, std::u16string(full, full + n), ProgressPrinter()));
}

int Pair(Client& c, const Args& a) {
    Need(a, 1, 2, "pair ID [SECONDS]");
    const unsigned seconds = a.words.size() > 1 ? static_cast<unsigned>(Number(a.words[1], "SECONDS", 255)) : 0;
    return Report(c.Pair(Id(c, a.words[0]), seconds));
}

int ReportInterval(Client& c, const Args& a) {
    Need(a, 2, 2, "report-interval ID MS");
    const auto ms = ParseAmount(a.words[1], 1000);
    if (!ms) throw UsageError{"MS \"" + a.words[1] + "\" is not a number of milliseconds up to 1000"};
    return Report(c.ReportInterval(Id(c, a.words[0]), *ms));
}

int PcIndex(Client& c, const Args& a) {
    Need(a, 2, 2, "pc-index ID N");
    return Report(c.PcIndex(Id(c, a.words[0]), static_cast<unsigned>(Number(a.words[1], "N", 0xFFFFFFFFu))));
}

int Led(Client& c, const Args& a) {
    Need(a, 3, 3, "led ID A B");
    return Report(c.Led(Id(c, a.words[0]), static_cast<unsigned>(Number(a.words[1], "A", 0xFFFFFFFFu)),
                        static_cast<unsigned>(Number(a.words[2], "B", 0xFFFFFFFFu))));
}

int RfTest(Client& c, const Args& a) {
    Need(a, 3, 3, "rf-test ID TYPE CHANNEL");
    return Report(c.RfTest(Id(c, a.words[0]), static_cast<int>(Number(a.words[1], "TYPE", 0x7FFFFFFF)),
                           static_cast<unsigned>(Number(a.words[2], "CHANNEL", 255))));
}

int RemoveTx(Client& c, const Args& a) {
    Need(a, 1, 1, "remove-tx ID");
    return Report(c.RemoveTx(Id(c, a.words[0])));
}

std::string MacroSlotText(const std::string& text) {
    return text == "next" ? std::to_string(kFirstFreeSlot) : text;
}

int GamingDpi(Client& c, std::uint32_t uid, const Args& a) {
    if (a.words.size() == 5) {
        const int level = static_cast<int>(Number(a.words[2], "LEVEL", 3));
        return Report(c.SaveDpi(uid, level, static_cast<unsigned>(Number(a.words[3], "X", 255)),
                                static_cast<unsigned>(Number(a.words[4], "Y", 255))));
    }
    Need(a, 2, 2, "gaming ID dpi [LEVEL X Y]");
    std::vector<AM_GAMING_DPI_INFO> levels;
    if (Outcome o = c.DpiLevels(uid, levels); o.code) return Report(o);
    Table t({{"LEVEL", Table::Align::Right}, {"X", Table::Align::Right}, {"Y", Table::Align::Right}, {"AUTO-SPEED"}});
    for (std::size_t i = 0; i < levels.size(); ++i)
        t.Add({std::to_string(i), std::to_string(levels[i].first), std::to_string(levels[i].second),
               (levels[i].flags & 1) ? "on" : "off"});
    console::Out(t.Render());
    return kExitDone;
}

int GamingButtons(Client& c, std::uint32_t uid, const Args& a) {
    Need(a, 2, 3, "gaming ID buttons [PROFILE]");
    const int profile = a.words.size() > 2 ? static_cast<int>(Number(a.words[2], "PROFILE", 4)) : 0;
    std::vector<AM_GAMING_BUTTON_INFO> buttons;
    if (Outcome o = c.Buttons(uid, profile, buttons); o.code) return Report(o);
    using A = Table::Align;
    Table t({{"BUTTON", A::Right}, {"TYPE", A::Right}, {"VALUE1", A::Right}, {"VALUE2", A::Right},
             {"VALUE3", A::Right}, {"MACRO"}});
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const AM_GAMING_BUTTON_INFO& b = buttons[i];
        t.Add({std::to_string(i), std::to_string(b.type), std::to_string(b.value1), std::to_string(b.value2),
               std::to_string(b.value3), std::string(b.macroName, strnlen(b.macroName, sizeof b.macroName))});
    }
    console::Out(t.Render());
    return kExitDone;
}

int GamingMacro(Client& c, std::uint32_t uid, const Args& a) {
    if (a.words.size() < 3) throw UsageError{"usage: trellisk-cli gaming ID macro list | save INDEX NAME FILE | delete INDEX"};
    const std::string& verb = a.words[2];
    if (verb == "list") {
        Need(a, 3, 3, "gaming ID macro list");
        std::vector<Client::Macro> macros;
        if (Outcome o = c.Macros(uid, macros); o.code) return Report(o);
        using A = Table::Align;
        Table t({{"SLOT", A::Right}, {"MODE", A::Right}, {"NAME"}, {"ADDRESS", A::Right}, {"LENGTH", A::Right},
                 {"DATA"}});
        for (const Client::Macro& m : macros) {
            std::vector<std::uint8_t> head(m.data.begin(), m.data.begin() + std::min<std::size_t>(m.data.size(), 16));
            t.Add({std::to_string(m.index), std::to_string(m.mode), m.name, std::to_string(m.address),
                   std::to_string(m.data.size()), HexBytes(head) + (m.data.size() > 16 ? " ..." : "")});
        }
        console::Out(t.Render());
        return kExitDone;
    }
    if (verb == "save") {
        Need(a, 6, 6, "gaming ID macro save INDEX NAME FILE [--mode N]");
        const int index = static_cast<int>(Number(MacroSlotText(a.words[3]), "INDEX", kFirstFreeSlot));
        if (index >= kMacroSlots && index != kFirstFreeSlot) throw UsageError{"INDEX is a slot from 0 to 79, or next"};
        const std::string& name = a.words[4];
        if (name.empty() || name.size() > 31) throw UsageError{"NAME has 1 to 31 bytes"};
        int mode = 8;
        if (const std::string* m = a.Option("--mode")) mode = static_cast<int>(Number(*m, "MODE", 255));
        std::vector<std::uint8_t> data;
        if (!ReadFileBytes(a.words[5], data)) return Report(Outcome::Failed("cannot read " + a.words[5]));
        return Report(c.SaveMacro(uid, index, name, mode, data, ProgressPrinter()));
    }
    if (verb == "delete") {
        Need(a, 4, 4, "gaming ID macro delete INDEX");
        const int index = static_cast<int>(Number(a.words[3], "INDEX", kMacroSlots - 1));
        return Report(c.DeleteMacro(uid, index));
    }
    throw UsageError{"gaming ID macro needs list, save or delete, not \"" + verb + "\""};
}

int Gaming(Client& c, const Args& a) {
    if (a.words.size() < 2) throw UsageError{"usage: trellisk-cli gaming ID (dpi | buttons | macro) ..."};
    const std::uint32_t uid = Id(c, a.words[0]);
    const std::string& what = a.words[1];
    if (what == "dpi") return GamingDpi(c, uid, a);
    if (what == "buttons") return GamingButtons(c, uid, a);
    if (what == "macro") return GamingMacro(c, uid, a);
    throw UsageError{"gaming needs dpi, buttons or macro, not \"" + what + "\""};
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"list", "list [--json]", "every device and logic record",
         "Lists every device record and every logic record (a device and each paired\n"
         "transmitter): unique id, type, name, vendor and product id, codes, firmware\n"
         "revision, paired slots in use, path. --json prints one JSON array.\n",
         {"--json"}, {}, List},
        {"watch", "watch [--json] [--raw] [--hooks] [--for SECONDS]", "the library's events as they come",
         "Prints the library's events, one line each, until Ctrl+C (or for SECONDS):\n"
         "arrivals, removals, changes, enumerations, vendor reports with their bytes,\n"
         "firmware and macro progress, triggers. --hooks adds the key, mouse-hook and\n"
         "foreground events, --raw every raw-input block. --json prints one JSON\n"
         "object a line.\n",
         {"--json", "--raw", "--hooks"}, {"--for"}, Watch},
        {"eeprom", "eeprom read ID ADDRESS LENGTH [--out FILE] | eeprom write ID ADDRESS (HEXBYTES | --in FILE)",
         "read or write a device's EEPROM",
         "read: a hex dump of LENGTH bytes from ADDRESS, or the bytes to FILE.\n"
         "write: writes the bytes (\"5A A5 3C C3\" or 5AA53CC3, or the bytes of FILE)\n"
         "and reads them back.\n",
         {}, {"--out", "--in"}, Eeprom},
        {"firmware", "firmware ID FILE [--yes]", "upgrade a device's firmware",
         "Upgrades the device's firmware from the image FILE, with a progress bar.\n"
         "Asks first unless --yes is given. An image built for another device is\n"
         "refused by the device (exit code 1).\n",
         {"--yes"}, {}, Firmware},
        {"pair", "pair ID [SECONDS]", "start pairing (0 or none: 30 seconds)", "", {}, {}, Pair},
        {"report-interval", "report-interval ID MS", "set the report interval", "", {}, {}, ReportInterval},
        {"pc-index", "pc-index ID N", "set the PC index", "", {}, {}, PcIndex},
        {"led", "led ID A B", "flash the LED", "", {}, {}, Led},
        {"rf-test", "rf-test ID TYPE CHANNEL", "RF test mode", "", {}, {}, RfTest},
        {"remove-tx", "remove-tx ID", "remove a paired transmitter", "", {}, {}, RemoveTx},
        {"gaming",
         "gaming ID dpi [LEVEL X Y] | gaming ID buttons [PROFILE] | "
         "gaming ID macro (list | save INDEX NAME FILE [--mode N] | delete INDEX)",
         "a gaming mouse's DPI levels, buttons and macros",
         "dpi: the four DPI levels, or saves level LEVEL (0 to 3) as X and Y.\n"
         "buttons: the button table of PROFILE (0 to 4, default 0).\n"
         "macro list: the stored macros. macro save: stores FILE's bytes as macro NAME\n"
         "in slot INDEX (0 to 79, or next for the first free one), mode N (default 8),\n"
         "with progress while other macros move. macro delete: clears slot INDEX and\n"
         "the buttons that ran it.\n",
         {}, {"--mode"}, Gaming},
    };
    return commands;
}

extern const char kBatchSummary[];
extern const char kRulesSummary[];

std::string ToolHelp() {
    std::string out =
        "usage: trellisk-cli COMMAND [ARGUMENTS]\n\n"
        "Drives the Trellisk device library: starts it, waits for its first\n"
        "enumeration, runs one command and ends it.\n\n";
    Table t({{"COMMAND"}, {"DOES"}});
    for (const Command& c : Commands()) t.Add({c.name, c.summary});
    t.Add({"batch", kBatchSummary});
    t.Add({"rules", kRulesSummary});
    out += t.Render();
    out +=
        "\nID names a device: a unique id as list shows it (ids can differ from one run\n"
        "to the next), VID:PID in hex (1a2b:0107) or its path; /TX after it names a\n"
        "paired transmitter (1a2b:0107/1). Numbers are decimal or 0x hex.\n"
        "trellisk-cli COMMAND --help tells more. Exit codes: 0 done, 1 the device or\n"
        "the library refused or failed (the reason on standard error), 2 a usage error.\n";
    return out;
}

BOOL WINAPI OnConsoleControl(DWORD kind) {
    if (Client::InterruptsHeld())
        console::Err("trellisk-cli: a firmware upgrade cannot be stopped safely; waiting for its end\n");
    Client::Interrupt();
    // Closing the console ends the process when this returns: give the
    // command a moment to end the library first.
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) Sleep(2000);
    return TRUE;
}

const Command* FindCommand(const std::string& name) {
    const auto& all = Commands();
    auto it = std::find_if(all.begin(), all.end(), [&](const Command& c) { return name == c.name; });
    return it == all.end() ? nullptr : &*it;
}

bool WantsHelp(const std::vector<std::string>& rest) {
    return std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
           std::find(rest.begin(), rest.end(), "-h") != rest.end();
}

std::string CommandHelp(const char* name, const char* usage, const char* summary, const char* details) {
    (void)name;
    return std::string("usage: trellisk-cli ") + usage + "\n\n" + summary + ".\n" +
           (*details ? std::string("\n") + details : std::string());
}

// One command on a started library.
int RunCommand(Client& client, const std::vector<std::string>& args) {
    const Command* command = FindCommand(args[0]);
    if (!command) {
        console::Err("trellisk-cli: unknown command \"" + args[0] + "\"; trellisk-cli --help lists them\n");
        return kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (WantsHelp(rest)) {
        console::Out(CommandHelp(command->name, command->usage, command->summary, command->details));
        return kExitDone;
    }
    try {
        return command->run(client, Parse(*command, rest));
    } catch (const UsageError& e) {
        console::Err("trellisk-cli: " + e.message + "\n");
        return kExitUsage;
    }
}

constexpr char kBatchUsage[] = "batch [FILE]";
extern const char kBatchSummary[];
const char kBatchSummary[] = "several commands on one start of the library";
constexpr char kBatchDetails[] =
    "Runs the commands in FILE (or read from the standard input), one a line, on\n"
    "one start of the library: unique ids stay the same from line to line, and\n"
    "what one command changes in a device the next one sees. Words are split at\n"
    "blanks; \"double quotes\" keep blanks in a word. Empty lines and lines that\n"
    "begin with # are skipped. The exit code is the highest of the commands'.\n";

int Batch(const std::vector<std::string>& rest) {
    if (rest.size() > 1) {
        console::Err(std::string("trellisk-cli: usage: trellisk-cli ") + kBatchUsage + "\n");
        return kExitUsage;
    }
    std::vector<std::string> lines;
    if (rest.size() == 1) {
        std::vector<std::uint8_t> bytes;
        if (!ReadFileBytes(rest[0], bytes)) return Report(Outcome::Failed("cannot read " + rest[0]));
        std::string line;
        for (std::uint8_t b : bytes) {
            if (b == '\n') lines.push_back(std::move(line)), line.clear();
            else if (b != '\r') line += static_cast<char>(b);
        }
        if (!line.empty()) lines.push_back(line);
    }
    Client client;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    if (Outcome o = client.Start(kEnumerationTimeoutMs); o.code) return Report(o);
    int worst = kExitDone;
    std::size_t next = 0;
    std::string line;
    while (!Client::Interrupted()) {
        if (rest.size() == 1) {
            if (next >= lines.size()) break;
            line = lines[next++];
        } else if (!console::ReadLine(line)) {
            break;
        }
        const auto words = SplitWords(line);
        if (!words) {
            console::Err("trellisk-cli: unbalanced quotes in \"" + line + "\"\n");
            worst = std::max(worst, kExitUsage);
            continue;
        }
        if (words->empty() || (*words)[0].rfind("#", 0) == 0) continue;
        if ((*words)[0] == "batch") {
            console::Err("trellisk-cli: batch inside batch\n");
            worst = std::max(worst, kExitUsage);
            continue;
        }
        worst = std::max(worst, RunCommand(client, *words));
    }
    client.Stop();
    return worst;
}

constexpr char kRulesUsage[] = "rules check FILE | rules explain [--after SECONDS] [--file FILE] [--left] [--json]";
extern const char kRulesSummary[];
const char kRulesSummary[] = "check a scroll rules file, or explain what a tilt would send";
constexpr char kRulesDetails[] =
    "check: reads FILE as the tray program reads scroll-rules.json; exit code 0\n"
    "when the rules are taken, 1 with the reason, line and column when not.\n"
    "explain: waits SECONDS (default 3: time to bring the window forward), then\n"
    "prints for the focus window and the window under the cursor their class\n"
    "chains and executables, the rule a tilt right (--left: left) would meet and\n"
    "the exact messages it would post, without posting them. The rules are\n"
    "those of FILE, else %APPDATA%\\Trellisk\\scroll-rules.json when it exists.\n"
    "--json prints the library's explanation as it is.\n";

std::string DefaultRulesFile() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (!appData || !*appData) return {};
    const std::wstring path = std::wstring(appData) + L"\\Trellisk\\scroll-rules.json";
    return Utf8(reinterpret_cast<const char16_t*>(path.c_str()), path.size());
}

// Rules need no started library: the check and the explanation only read.
int Rules(const std::vector<std::string>& rest) {
    const Command rules{"rules", kRulesUsage, kRulesSummary, kRulesDetails, {"--left", "--json"},
                        {"--after", "--file"}, nullptr};
    try {
        const Args a = Parse(rules, rest);
        if (a.words.empty()) throw UsageError{std::string("usage: trellisk-cli ") + kRulesUsage};
        const std::string& verb = a.words[0];
        if (verb == "check") {
            Need(a, 2, 2, "rules check FILE");
            std::vector<std::uint8_t> bytes;
            if (!ReadFileBytes(a.words[1], bytes)) return Report(Outcome::Failed("cannot read " + a.words[1]));
            const Outcome o = Client::CheckRules(std::string(bytes.begin(), bytes.end()));
            return Report(o.code ? Outcome::Failed(a.words[1] + ": " + o.message)
                                 : Outcome::Done(a.words[1] + ": the rules are taken"));
        }
        if (verb != "explain") throw UsageError{"rules needs check or explain, not \"" + verb + "\""};
        Need(a, 1, 1, "rules explain [--after SECONDS] [--file FILE] [--left] [--json]");
        const std::uint64_t after = a.Option("--after") ? Number(*a.Option("--after"), "SECONDS", 3600) : 3;
        std::string file = a.Option("--file") ? *a.Option("--file") : DefaultRulesFile();
        std::vector<std::uint8_t> bytes;
        if (!file.empty() && ReadFileBytes(file, bytes)) {
            if (Outcome o = Client::CheckRules(std::string(bytes.begin(), bytes.end())); o.code)
                return Report(Outcome::Failed(file + ": " + o.message));
        } else if (a.Option("--file")) {
            return Report(Outcome::Failed("cannot read " + file));
        }
        if (after) Sleep(static_cast<DWORD>(after * 1000));
        json explanation;
        if (Outcome o = Client::ExplainStep(a.Has("--left") ? -1 : 1, explanation); o.code) return Report(o);
        console::Out(a.Has("--json") ? explanation.dump() + "\n" : ExplanationText(explanation));
        return kExitDone;
    } catch (const UsageError& e) {
        console::Err("trellisk-cli: " + e.message + "\n");
        return kExitUsage;
    }
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) {
        console::Err(ToolHelp());
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        console::Out(ToolHelp());
        return kExitDone;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "rules") {
        if (WantsHelp(rest)) {
            console::Out(CommandHelp("rules", kRulesUsage, kRulesSummary, kRulesDetails));
            return kExitDone;
        }
        return Rules(rest);
    }
    if (args[0] == "batch") {
        if (WantsHelp(rest)) {
            console::Out(CommandHelp("batch", kBatchUsage, kBatchSummary, kBatchDetails));
            return kExitDone;
        }
        return Batch(rest);
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        console::Err("trellisk-cli: unknown command \"" + args[0] + "\"; trellisk-cli --help lists them\n");
        return kExitUsage;
    }
    if (WantsHelp(rest)) {
        console::Out(CommandHelp(command->name, command->usage, command->summary, command->details));
        return kExitDone;
    }
    // Options are checked before the library starts; the words when the
    // command runs (an ID needs the device list).
    try {
        Parse(*command, rest);
    } catch (const UsageError& e) {
        console::Err("trellisk-cli: " + e.message + "\n");
        return kExitUsage;
    }
    Client client;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    if (Outcome o = client.Start(kEnumerationTimeoutMs); o.code) return Report(o);
    const int code = RunCommand(client, args);
    client.Stop();
    return code;
}

}  // namespace
}  // namespace cli

int wmain(int argc, wchar_t** argv) {
    cli::console::Init();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(cli::Utf8(reinterpret_cast<const char16_t*>(argv[i]), 32768));
    const int code = cli::Run(args);
    cli::console::Restore();
    std::fflush(nullptr);
    return code;
}
