// The settings package loader against the simulated resources and files:
// archives made here with the real zip writer, and the package the build ships.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_package.h"
#include "devicelib/amlib.h"
#include "platform/sim/sim_resources_api.h"
#include "tests/util/package_builder.h"

namespace {

using tray::DevicePair;
using Pairs = std::vector<DevicePair>;

// Each char of the string becomes one byte, and embedded zero bytes are kept because std::string
// counts them in its length; TopLevelAndTextBounds relies on this to put text after a '\0'.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Starts from an empty vector, so the result holds only what AppendDeviceJsonPairs added for this
// text; text that does not parse gives an empty list.
Pairs FromJson(const std::string& text) {
    Pairs out;
    tray::AppendDeviceJsonPairs(Bytes(text), out);
    return out;
}

// Builds an array of count objects whose vid runs first, first+1, … and whose pid is always 1. For
// example, (5, 2) gives [{"vid":5,"pid":1},{"vid":6,"pid":1}], and count 0 gives "[]".
std::string ElementsJson(int first, int count) {
    std::string s = "[";
    // The separator is empty only for i == 0, so commas go between elements and none trails the
    // last one.
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::string("{\"vid\":") + std::to_string(first + i) + ",\"pid\":1}";
    return s + "]";
}

// ---- number conversion of one member -------------------------------------

struct MemberCase {
    // The loop puts this text between brackets, so it must be one JSON value, not a whole array.
    const char* element;  // one array element
    DevicePair expected;
};

// Each row wraps one element in an array and expects exactly one pair back, so an element with no
// usable member still yields {0, 0} rather than being dropped. Traced through the table:
// "0x100000001" keeps only its low 32 bits and gives 1, and "0xFFFFFFFF" taken as a signed 32-bit
// value gives -1.
TEST(DeviceJson, MemberConversionTable) {
    const std::vector<MemberCase> cases = {
        {R"({"vid":"0x1A2B","pid":4660})", {0x1A2B, 4660}},
        {R"({"vid":"4660","pid":"17"})", {4660, 17}},
        {R"({"vid":"0x","pid":1})", {0, 1}},
        {R"({"vid":5})", {5, 0}},                               // missing pid
        {R"({"vid":null,"pid":null})", {0, 0}},
        {R"({"vid":"0X1a2B ","pid":"0x10\t"})", {0x1A2B, 0x10}},  // trailing blanks go before the prefix test
        {R"({"vid":" 0x10","pid":"  42"})", {0, 0}},           // a leading blank: no number at all
        {R"({"vid":" -5","pid":"\t7"})", {0, 0}},
        {R"({"vid":"0x12-34","pid":"0xG1"})", {0x1234, 1}},    // foreign characters skipped
        {R"({"vid":"0x100000001","pid":"0xFFFFFFFF"})", {1, -1}},
        {R"({"vid":"12abc","pid":"-5"})", {12, -5}},
        {R"({"vid":"+7","pid":"abc"})", {0, 0}},              // decimal text starts with "-" or a digit
        {R"({"vid":"-","pid":"- 5"})", {0, 0}},
        {R"({"vid":"-0","pid":"007x"})", {0, 7}},
        {R"({"vid":12.9,"pid":-3.7})", {12, -3}},             // floats truncate toward zero
        {R"({"vid":1e12,"pid":-1e300})", {INT32_MIN, INT32_MIN}},
        {R"({"vid":4294967297,"pid":-4294967295})", {1, 1}},   // integers wrap to 32 bits
        {R"({"vid":true,"pid":false})", {0, 0}},              // booleans, objects, arrays read as 0
        {R"({"vid":{"a":1},"pid":[1,2]})", {0, 0}},
        {R"({"VID":1,"Pid":2,"name":"x"})", {0, 0}},          // keys are exact; other members ignored
        {R"(7)", {0, 0}},                                      // an element that is no object has no members
        {R"(null)", {0, 0}},
    };
    // The element text is streamed with a failure, so a failing row names its own input.
    for (const MemberCase& c : cases) {
        EXPECT_EQ(FromJson(std::string("[") + c.element + "]"), Pairs{c.expected}) << c.element;
    }
}

// Only an array at the top level yields pairs. An object, a string holding array text, a bare
// number, empty text and truncated JSON all give nothing. The text counts only up to the first
// zero byte: a complete array before it is read, and a zero inside the array leaves JSON that does
// not parse.
TEST(DeviceJson, TopLevelAndTextBounds) {
    struct Case {
        std::string text;
        Pairs expected;
    };
    const std::vector<Case> cases = {
        {R"({"vid":1,"pid":2})", {}},  // an object, not an array
        {R"("[{\"vid\":1}]")", {}},
        {"42", {}},
        {"", {}},
        {R"([{"vid":1,"pid":2},)", {}},  // does not parse: nothing from it
        {R"([{"vid":1,"pid":2}, {"vid":1,"pid":2}])", {{1, 2}, {1, 2}}},  // duplicates stay
        {std::string(R"([{"vid":3,"pid":4}])") + '\0' + "garbage after the zero byte", {{3, 4}}},
        {std::string(R"([{"vid":3,)") + '\0' + R"("pid":4}])", {}},  // the text ends at the zero byte
    };
    for (const Case& c : cases) EXPECT_EQ(FromJson(c.text), c.expected) << c.text;
}

// 250 elements with vids 1000 to 1249 are offered and only the first 200 stay, so the last kept
// vid is 1000 + 199 = 1199.
TEST(DeviceJson, KeepsTheFirst200Pairs) {
    const Pairs pairs = FromJson(ElementsJson(1000, 250));
    ASSERT_EQ(pairs.size(), 200u);
    EXPECT_EQ(pairs.front(), (DevicePair{1000, 1}));
    EXPECT_EQ(pairs.back(), (DevicePair{1199, 1}));
}

// The 200 limit counts pairs already in the output: with 199 there, only the first of the five new
// elements fits, which is {1, 1}.
TEST(DeviceJson, AppendsToWhatIsThere) {
    Pairs out(199, DevicePair{9, 9});
    tray::AppendDeviceJsonPairs(Bytes(ElementsJson(1, 5)), out);
    ASSERT_EQ(out.size(), 200u);
    EXPECT_EQ(out.back(), (DevicePair{1, 1}));
}

// ---- the archive -----------------------------------------------------------

const std::string kOnePair = R"([{"vid":"0x1A2B","pid":4660}])";
// Mixes numeric and string members, so the archive rows also exercise conversion: "0x3" and "4"
// become 3 and 4.
const std::string kTwoPairs = R"([{"vid":1,"pid":2},{"vid":"0x3","pid":"4"}])";

// what labels the row in failure traces; entries go to the test zip writer in this order, and
// expected lists the pairs in archive order.
struct ArchiveCase {
    const char* what;
    std::vector<testpkg::Entry> entries;
    Pairs expected;
};

// An Entry built from two strings carries the password the loader accepts; rows that spell out
// more fields change only that password, compression or the declared size. Pairs come from every
// entry whose name ends in device.json, compared without case, in archive order across entries,
// until 200 pairs are collected.
TEST(PackageArchive, TableOfPackages) {
    using testpkg::Entry;
    // A valid one-pair array followed by 2u << 20 = 2,097,152 spaces, so its declared size is over
    // the one-megabyte entry limit; the entry after it is still read.
    const std::string big = std::string(R"([{"vid":77,"pid":77}])") + std::string(2u << 20, ' ');
    const std::vector<ArchiveCase> cases = {
        {"with the password", {{"device.json", kOnePair}}, {{0x1A2B, 4660}}},
        {"stored, not deflated", {Entry{"device.json", kOnePair, "4718206359", false}}, {{0x1A2B, 4660}}},
        {"wrong password", {Entry{"device.json", kOnePair, "4718206358"}}, {}},
        {"no password at all", {Entry{"device.json", kOnePair, std::nullopt}}, {}},
        {"two matching entries, archive order",
         {{"device.json", kTwoPairs}, {"readme.txt", "[]"}, {"sub/DEVICE.JSON", kOnePair}},
         {{1, 2}, {3, 4}, {0x1A2B, 4660}}},
        {"names that end in device.json match",
         {{"mydevice.json", kOnePair}, {"device.json.bak", kTwoPairs}, {"evice.json", kTwoPairs}},
         {{0x1A2B, 4660}}},
        {"hex with blanks",
         {{"device.json", R"([{"vid":"0X1a2B ","pid":" 0x10"}])"}},
         {{0x1A2B, 0}}},
        {"non-array top level", {{"device.json", R"({"vid":1,"pid":2})"}, {"b/device.json", kOnePair}},
         {{0x1A2B, 4660}}},
        {"entry that declares more than a megabyte is skipped",
         {{"a/device.json", big}, {"b/device.json", kOnePair}},
         {{0x1A2B, 4660}}},
        {"data shorter than declared",
         {Entry{"a/device.json", kTwoPairs, "4718206359", false, kTwoPairs.size() + 10},
          {"b/device.json", kOnePair}},
         {{0x1A2B, 4660}}},
        {"data longer than declared",
         {Entry{"a/device.json", kTwoPairs + "        ", "4718206359", false, kTwoPairs.size()},
          {"b/device.json", kOnePair}},
         {{0x1A2B, 4660}}},
        {"declared size above 4 GiB",
         {Entry{"a/device.json", kTwoPairs, "4718206359", false, (1ull << 32) + kTwoPairs.size()}},
         {}},
        {"150 + 150 pairs keep the first 200",
         {{"a/device.json", ElementsJson(0, 150)}, {"b/device.json", ElementsJson(500, 150)}},
         [] {
             // All 150 pairs of the first entry (vids 0 to 149) and the first 50 of the second
             // (vids 500 to 549), 200 in total.
             Pairs p;
             for (int i = 0; i < 150; ++i) p.push_back({i, 1});
             for (int i = 0; i < 50; ++i) p.push_back({500 + i, 1});
             return p;
         }()},
    };
    // SCOPED_TRACE attaches the row label to any failure raised in this iteration.
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tray::ReadPackagePairs(testpkg::MakeArchive(c.entries)), c.expected);
    }
}

// Empty input, and bytes that only begin with a local-header signature, give no pairs rather than
// an error.
TEST(PackageArchive, BytesThatAreNoArchive) {
    const auto good = testpkg::MakeArchive({{"device.json", kOnePair}});
    EXPECT_TRUE(tray::ReadPackagePairs({}).empty());
    EXPECT_TRUE(tray::ReadPackagePairs(Bytes("PK\x03\x04 not really")).empty());
    // Every cut of a good archive is read safely and gives all or nothing,
    // never pairs made from a damaged entry.
    const Pairs whole = {{0x1A2B, 4660}};
    // Counts the cuts that gave no pairs.
    int empty = 0;
    // n stops one short of good.size(), so the whole archive is never among the cuts; each prefix
    // is passed as a span over the same buffer.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Pairs p = tray::ReadPackagePairs(std::span(good.data(), n));
        EXPECT_TRUE(p.empty() || p == whole) << "cut at " << n;
        empty += p.empty();
    }
    // Empty results must exceed size − 8, which means at most 7 of the cuts may still yield the
    // pair.
    EXPECT_GT(empty, static_cast<int>(good.size()) - 8);  // only cuts inside the trailing record may pass
}

// ---- finding the package: beside the program, or the built-in one ---------

class PackageLoad : public ::testing::Test {
protected:
    // Each case starts from empty simulated resources and files, with the module and temporary
    // directories fixed, so that kBeside and kExtracted are the paths the loader uses.
    void SetUp() override {
        sim::ResetResourcesAndFiles();
        sim::SetModuleDirectory(u"C:\\Apps\\Trellisk\\");
        sim::SetTempDirectory(u"C:\\Users\\me\\Temp");  // no trailing backslash: one is added
    }
    // Resetting again keeps simulated resources and files from reaching tests outside this
    // fixture.
    void TearDown() override { sim::ResetResourcesAndFiles(); }

    // kBeside is the module directory plus setting.pkg; kExtracted is the temporary directory plus
    // the backslash the loader adds, then setting.pkg.
    static constexpr const char16_t* kBeside = u"C:\\Apps\\Trellisk\\setting.pkg";
    static constexpr const char16_t* kExtracted = u"C:\\Users\\me\\Temp\\setting.pkg";
};

// Both a BINARY resource 133 and a file beside the program exist; the pairs come from the file,
// and the resource is never written out.
TEST_F(PackageLoad, FileBesideTheProgramWins) {
    sim::SetResource(nullptr, u"BINARY", 133, testpkg::MakeArchive({{"device.json", kTwoPairs}}));
    sim::PutFile(kBeside, testpkg::MakeArchive({{"device.json", kOnePair}}));
    EXPECT_EQ(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\"), (Pairs{{0x1A2B, 4660}}));
    EXPECT_FALSE(sim::FileBytes(kExtracted).has_value()) << "the built-in package must not be written";
}

// A stale file at the extraction path is replaced by exactly the resource bytes, and the pairs are
// read from that file.
TEST_F(PackageLoad, BuiltInPackageIsExtractedToTheTemporaryFolder) {
    const auto pkg = testpkg::MakeArchive({{"device.json", kTwoPairs}});
    sim::SetResource(nullptr, u"BINARY", 133, pkg);
    sim::PutFile(kExtracted, Bytes("stale bytes of an older start"));
    EXPECT_EQ(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\"), (Pairs{{1, 2}, {3, 4}}));
    EXPECT_EQ(sim::FileBytes(kExtracted), pkg);
}

// Only a BINARY resource with id 133 in the null module counts. With neither present, nothing is
// extracted, and PreparePackagePath still returns the path beside the program although no file is
// there.
TEST_F(PackageLoad, ResourceOfAnotherTypeOrIdIsNotThePackage) {
    const auto pkg = testpkg::MakeArchive({{"device.json", kTwoPairs}});
    sim::SetResource(nullptr, u"PNG", 133, pkg);
    sim::SetResource(nullptr, u"BINARY", 134, pkg);
    EXPECT_TRUE(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\").empty());
    EXPECT_FALSE(sim::FileBytes(kExtracted).has_value());
    EXPECT_EQ(tray::PreparePackagePath(u"C:\\Apps\\Trellisk\\"), kBeside);
}

// When the extracted file cannot be created, PreparePackagePath falls back to the path beside the
// program; no file is there, so the list is empty.
TEST_F(PackageLoad, TemporaryFolderNotWritable) {
    sim::SetResource(nullptr, u"BINARY", 133, testpkg::MakeArchive({{"device.json", kTwoPairs}}));
    sim::FailFileCreation(true);
    EXPECT_EQ(tray::PreparePackagePath(u"C:\\Apps\\Trellisk\\"), kBeside);
    EXPECT_TRUE(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\").empty());
}

TEST_F(PackageLoad, PackageFileTooLargeIsNotRead) {
    auto pkg = testpkg::MakeArchive({{"device.json", kOnePair}});
    sim::PutFile(kBeside, pkg);
    ASSERT_EQ(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\").size(), 1u);
    // The same archive behind a prefix (readers find the directory from the
    // end): at the size bound it is read, one byte more and it is not.
    std::vector<std::uint8_t> padded(tray::kMaxPackageBytes - pkg.size(), 0);
    padded.insert(padded.end(), pkg.begin(), pkg.end());
    sim::PutFile(kBeside, padded);
    EXPECT_EQ(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\").size(), 1u);
    // One more leading zero puts the file one byte over the bound, and nothing is read from it.
    padded.insert(padded.begin(), 0);
    sim::PutFile(kBeside, padded);
    EXPECT_TRUE(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\").empty());
}

// TRELLISK_SETTINGS_PACKAGE names the shipped package's path. Its bytes become resource 133, so
// the whole extract-and-read route runs on them.
TEST_F(PackageLoad, ShippedPackageListsTheDetectorVendors) {
    std::ifstream in(TRELLISK_SETTINGS_PACKAGE, std::ios::binary);
    ASSERT_TRUE(in) << TRELLISK_SETTINGS_PACKAGE;
    std::vector<std::uint8_t> pkg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sim::SetResource(nullptr, u"BINARY", 133, pkg);
    EXPECT_EQ(tray::LoadDeviceFilterList(u"C:\\Apps\\Trellisk\\"), (Pairs{{0x062A, 0}, {0x056E, 0}}));
}

// ---- the library's filter table ----------------------------------------------

TEST(FilterTable, FromPairs) {
    // Sized by kMaxDevicePairs and pre-filled with 0xCC, so any field FillFilterTable leaves
    // untouched shows up as nonzero.
    AM_FILTER_DEF table[tray::kMaxDevicePairs];
    std::memset(table, 0xCC, sizeof table);
    // Returns the number of entries written. A vid of -1 is stored with the same 32 bits as the
    // unsigned 0xFFFFFFFF.
    ASSERT_EQ(tray::FillFilterTable({{0x062A, 0}, {-1, 7}}, table), 2);
    EXPECT_EQ(table[0].type, 254);
    EXPECT_EQ(table[0].vendorId, 0x062Au);
    EXPECT_EQ(table[0].productId, 0u);
    EXPECT_EQ(table[1].vendorId, 0xFFFFFFFFu);
    EXPECT_EQ(table[1].productId, 7u);
    // Every slot, used or not, must have its code and reserved fields cleared, so the function
    // writes the whole table and not just the filled entries.
    for (const AM_FILTER_DEF& f : table) {
        EXPECT_EQ(f.code1 | f.code2 | f.code3 | f.reserved0 | f.reserved1, 0u);
    }
    // The slot just past the last pair must be all zero.
    AM_FILTER_DEF zero{};
    EXPECT_EQ(std::memcmp(&table[2], &zero, sizeof zero), 0);
}

// An empty list still writes one all-zero entry, so the count is 1, not 0.
TEST(FilterTable, EmptyListGivesOneAllZeroEntry) {
    AM_FILTER_DEF table[tray::kMaxDevicePairs];
    std::memset(table, 0xCC, sizeof table);
    ASSERT_EQ(tray::FillFilterTable({}, table), 1);
    AM_FILTER_DEF zero{};
    EXPECT_EQ(std::memcmp(&table[0], &zero, sizeof zero), 0);
}

// 250 pairs are cut to 200, and slot 199 holds a real pair.
TEST(FilterTable, AtMost200) {
    AM_FILTER_DEF table[tray::kMaxDevicePairs];
    EXPECT_EQ(tray::FillFilterTable(Pairs(250, DevicePair{1, 2}), table), 200);
    EXPECT_EQ(table[199].vendorId, 1u);
}

// ---- the BINARY resource helper ------------------------------------------------

TEST(LoadBinaryFromID, CopiesTheResource) {
    // This test is outside the PackageLoad fixture, so it resets the simulation itself at both
    // ends.
    sim::ResetResourcesAndFiles();
    int module = 0;  // any non-null handle names another module
    sim::SetResource(nullptr, u"BINARY", 5, {1, 2, 3});
    sim::SetResource(nullptr, u"PNG", 6, {9, 9});
    sim::SetResource(&module, u"BINARY", 7, {4, 5});
    // A resource with no bytes.
    sim::SetResource(nullptr, u"BINARY", 8, {});

    unsigned char* data = nullptr;
    // Returns the size and points data at a copy that AM_MISC_FreeBinary releases.
    ASSERT_EQ(AM_MISC_LoadBinaryFromID(5, &data, nullptr), 3);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 3), (std::vector<unsigned char>{1, 2, 3}));
    AM_MISC_FreeBinary(data);

    // Passing &module as the module makes the lookup find id 7 in that module.
    ASSERT_EQ(AM_MISC_LoadBinaryFromID(7, &data, &module), 2);
    EXPECT_EQ(data[1], 5);
    delete[] data;  // linked statically: the caller's delete[] is the library's

    // A sentinel pointer: each failing call must leave out equal to it.
    unsigned char* untouched = reinterpret_cast<unsigned char*>(&module);
    for (unsigned id : {6u, 7u, 8u, 99u}) {  // PNG only, other module, empty, missing
        unsigned char* out = untouched;
        EXPECT_EQ(AM_MISC_LoadBinaryFromID(id, &out, nullptr), 0) << id;
        EXPECT_EQ(out, untouched) << id;
    }
    // With no place to store the pointer, even an existing resource gives 0.
    EXPECT_EQ(AM_MISC_LoadBinaryFromID(5, nullptr, nullptr), 0);
    sim::ResetResourcesAndFiles();
}

}  // namespace
