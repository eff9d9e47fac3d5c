// The Win32 side of the helpers under Wine: resources of this executable
// (the built-in package 133 and the images of win32_test_resources.rc),
// GDI+ decoding and paths, and the package loader on real files.
#include <gtest/gtest.h>

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings_package.h"
#include "devicelib/amlib.h"
#include "devicelib/util/round_path.h"
#include "platform/resources.h"
#include "tests/util/package_builder.h"

namespace {

using tray::DevicePair;
using Pairs = std::vector<DevicePair>;

// GDI+ starts before each case and shuts down with the same token afterwards, so every GDI+ object
// a case creates must be gone before TearDown; this is why the bitmap is deleted and why Graphics
// lives in an inner scope.
class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }
    // Written by GdiplusStartup and needed by GdiplusShutdown.
    ULONG_PTR token_ = 0;
};

TEST_F(GdiplusTest, PngResourceDecodes) {
    // Resource 200 of this executable is a 3 × 2 PNG.
    Gdiplus::Bitmap* bitmap = AM_MISC_LoadPNGFromID(200, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3u);
    EXPECT_EQ(bitmap->GetHeight(), 2u);
    Gdiplus::Color c;
    ASSERT_EQ(bitmap->GetPixel(0, 0, &c), Gdiplus::Ok);
    // GDI+ values are ARGB: 0xFFFF0000 is opaque red and 0xFF0000FF is opaque blue, while pixel
    // (2,1) is half transparent.
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    ASSERT_EQ(bitmap->GetPixel(2, 0, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    ASSERT_EQ(bitmap->GetPixel(2, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetAlpha(), 128);
    // The caller owns the returned bitmap.
    delete bitmap;
}

TEST_F(GdiplusTest, PngLoaderRefusesWhatIsNoPng) {
    EXPECT_EQ(AM_MISC_LoadPNGFromID(201, nullptr), nullptr);  // PNG type, bytes that do not decode
    EXPECT_EQ(AM_MISC_LoadPNGFromID(133, nullptr), nullptr);  // only a BINARY resource has this id
    EXPECT_EQ(AM_MISC_LoadPNGFromID(999, nullptr), nullptr);
}

// Resource 133 of this executable begins with the zip local-header signature.
TEST(BinaryResource, OnlyTheBinaryType) {
    unsigned char* data = nullptr;
    const int size = AM_MISC_LoadBinaryFromID(133, &data, nullptr);
    ASSERT_GT(size, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), std::string("PK\x03\x04", 4));
    AM_MISC_FreeBinary(data);

    // The address of data serves as a sentinel that a failing call must not overwrite.
    unsigned char* untouched = reinterpret_cast<unsigned char*>(&data);
    unsigned char* out = untouched;
    EXPECT_EQ(AM_MISC_LoadBinaryFromID(200, &out, nullptr), 0);  // exists as PNG only
    EXPECT_EQ(out, untouched);
    // Given the kernel32 handle, the lookup searches that module instead of this executable.
    EXPECT_EQ(AM_MISC_LoadBinaryFromID(200, &out, GetModuleHandleW(L"kernel32.dll")), 0);  // other module
}

// Points of the outline with each shared end point once, as a path holds them.
std::vector<Gdiplus::Point> OutlinePoints(int x, int y, int w, int h, int corner, int type) {
    // Concatenates the segments, dropping a point equal to the one just added, so segments (A,B)
    // and (B,C) give A, B, C.
    std::vector<Gdiplus::Point> out;
    for (const auto& s : amlib::RoundRectOutline(x, y, w, h, corner, type))
        for (int i = 0; i < s.pointCount; ++i) {
            const Gdiplus::Point p(s.points[i].x, s.points[i].y);
            if (out.empty() || !out.back().Equals(p)) out.push_back(p);
        }
    return out;
}

// For each case, the GDI+ path must hold RoundRectOutline's points once consecutive repeats are
// removed. It must also have three Bezier-typed points for each rounded corner and must not close
// its figure. Types 1 and 2 round two corners, type 3 rounds four, and corner 0 rounds none.
TEST_F(GdiplusTest, RoundPathHoldsTheOutline) {
    struct Case {
        int corner, type, beziers;
    };
    for (const Case c : {Case{8, 1, 2}, Case{8, 2, 2}, Case{8, 3, 4}, Case{0, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " corner " << c.corner);
        Gdiplus::GraphicsPath path;
        AM_MISC_CreateRoundPath(path, 10, 20, 100, 50, c.corner, c.type);
        ASSERT_EQ(path.GetLastStatus(), Gdiplus::Ok);
        const int n = path.GetPointCount();
        std::vector<Gdiplus::Point> points(n);
        std::vector<BYTE> types(n);
        path.GetPathPoints(points.data(), n);
        path.GetPathTypes(types.data(), n);
        // Repeats are collapsed the same way as in OutlinePoints, so both sides compare like for
        // like.
        std::vector<Gdiplus::Point> collapsed;
        for (const auto& p : points)
            if (collapsed.empty() || !collapsed.back().Equals(p)) collapsed.push_back(p);
        const auto expected = OutlinePoints(10, 20, 100, 50, c.corner, c.type);
        ASSERT_EQ(collapsed.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(collapsed[i].X, expected[i].X) << i;
            EXPECT_EQ(collapsed[i].Y, expected[i].Y) << i;
        }
        int bezierPoints = 0;
        // Each Bezier adds three points of the Bezier type, so four rounded corners give 12.
        for (BYTE t : types) bezierPoints += (t & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeBezier;
        EXPECT_EQ(bezierPoints, 3 * c.beziers);
        EXPECT_EQ(types.back() & Gdiplus::PathPointTypeCloseSubpath, 0) << "the figure stays open";
    }
}

// Filled, a type-1 outline keeps its top corners square and rounds the
// bottom ones; type 2 the other way round.
TEST_F(GdiplusTest, RoundPathCornersWhenFilled) {
    struct Case {
        int type;
        bool topLeftFilled, bottomLeftFilled;
    };
    // Type 3 rounds every corner, so neither left corner is reached by the fill.
    for (const Case c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        // The bitmap is cleared to transparent, so alpha 255 marks a pixel the fill reached.
        Gdiplus::Bitmap bitmap(100, 100, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&bitmap);
            g.Clear(Gdiplus::Color(0, 0, 0, 0));
            Gdiplus::GraphicsPath path;
            AM_MISC_CreateRoundPath(path, 0, 0, 100, 100, 40, c.type);
            Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 0, 255));
            g.FillPath(&brush, &path);
        }
        Gdiplus::Color corner, centre;
        // (2,2) lies inside the region cut off by a top-left rounding of 40, and (2,97) inside the
        // bottom-left one; the centre (50,50) is filled for every type.
        bitmap.GetPixel(2, 2, &corner);
        EXPECT_EQ(corner.GetAlpha() == 255, c.topLeftFilled) << "type " << c.type;
        bitmap.GetPixel(2, 97, &corner);
        EXPECT_EQ(corner.GetAlpha() == 255, c.bottomLeftFilled) << "type " << c.type;
        bitmap.GetPixel(50, 50, &centre);
        EXPECT_EQ(centre.GetValue(), 0xFF0000FFu);
    }
}

// ---- the package loader on real files ------------------------------------------

std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// The process id in the name keeps concurrent test processes in different folders, and the
// trailing backslash lets file names be appended. A CreateDirectoryW failure, such as an existing
// folder, is ignored.
std::u16string MakeFolder(const std::u16string& parent, const char* name) {
    std::u16string dir = parent + u"trellisk-" + std::u16string(name, name + std::strlen(name)) + u"-" +
                         [] {
                             const std::string n = std::to_string(GetCurrentProcessId());
                             return std::u16string(n.begin(), n.end());
                         }() +
                         u"\\";
    CreateDirectoryW(W(dir).c_str(), nullptr);
    return dir;
}

class PackageFiles : public ::testing::Test {
protected:
    // Points TMP and TEMP at a private folder and checks that TempDirectory follows them, so
    // extraction lands there.
    void SetUp() override {
        const std::u16string base = plat::TempDirectory();
        ASSERT_FALSE(base.empty());
        temp_ = MakeFolder(base, "temp");
        module_ = MakeFolder(base, "module");
        // This process's temporary folder, so parallel cases never share one.
        ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", W(temp_).c_str()));
        ASSERT_TRUE(SetEnvironmentVariableW(L"TEMP", W(temp_).c_str()));
        ASSERT_EQ(plat::TempDirectory(), temp_);
    }
    // Only setting.pkg is deleted, so RemoveDirectoryW succeeds only if the case left nothing else
    // in the folder.
    void TearDown() override {
        for (const auto& dir : {temp_, module_}) {
            DeleteFileW(W(dir + u"setting.pkg").c_str());
            RemoveDirectoryW(W(dir).c_str());
        }
    }
    std::u16string temp_, module_;
};

// With no file beside the program, the built-in package is written to the temporary folder, and
// that file must equal resource 133 byte for byte.
TEST_F(PackageFiles, BuiltInPackageIsExtractedAndRead) {
    EXPECT_EQ(tray::LoadDeviceFilterList(module_), (Pairs{{0x062A, 0}, {0x056E, 0}}));
    std::vector<std::uint8_t> written;
    // Reads at most 1 << 20 bytes.
    ASSERT_TRUE(plat::ReadWholeFile(temp_ + u"setting.pkg", 1 << 20, written));
    unsigned char* data = nullptr;
    const int size = AM_MISC_LoadBinaryFromID(133, &data, nullptr);
    ASSERT_GT(size, 0);
    EXPECT_EQ(written, std::vector<std::uint8_t>(data, data + size));
    AM_MISC_FreeBinary(data);
}

TEST_F(PackageFiles, FileBesideTheProgramWins) {
    const auto pkg = testpkg::MakeArchive({{"device.json", R"([{"vid":"0x1A2B","pid":"0x3C4D"}])"}});
    ASSERT_TRUE(plat::WriteWholeFile(module_ + u"setting.pkg", pkg));
    // The file beside the program supplies the pairs, and nothing appears in the temporary folder.
    EXPECT_EQ(tray::LoadDeviceFilterList(module_), (Pairs{{0x1A2B, 0x3C4D}}));
    EXPECT_FALSE(plat::FileExists(temp_ + u"setting.pkg"));
}

// The directory ends in a backslash, starts the executable's full path, and is followed by no
// further backslash, so it is exactly the folder holding the program.
TEST(ModuleDirectory, IsTheFolderOfThisProgram) {
    const std::u16string dir = plat::ModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), u'\\');
    wchar_t path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    EXPECT_EQ(std::wstring(path).rfind(W(dir), 0), 0u);
    EXPECT_EQ(std::wstring(path).find(L'\\', dir.size()), std::wstring::npos);
}

}  // namespace
