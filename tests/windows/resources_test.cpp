// The Windows program's resources as Windows itself reads them from the executable: the icon
// MAINICON (32x32 and 16x16, 16 colours, the pixels of the XPM icons), the version information
// and the manifest. Linked with the same resource object as the program.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

extern const char kMAINICON[];
extern const char kICON16[];

namespace {

struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> colour; // row by row from the top; transparent pixels are kNone
};
constexpr COLORREF kNone = 0xFFFFFFFF;

// The quoted strings of an XPM file: values, colours, rows.
Pixels ReadXpm(const std::string& xpm)
{
    std::vector<std::string> strings;
    for (std::size_t at = xpm.find('"'); at != std::string::npos; at = xpm.find('"', at + 1)) {
        const std::size_t end = xpm.find('"', at + 1);
        strings.push_back(xpm.substr(at + 1, end - at - 1));
        at = end;
    }
    Pixels out;
    int colours = 0, chars = 0;
    std::sscanf(strings.at(0).c_str(), "%d %d %d %d", &out.width, &out.height, &colours, &chars);
    std::map<std::string, COLORREF> table;
    for (int i = 1; i <= colours; ++i) {
        const std::string& line = strings.at(static_cast<std::size_t>(i));
        const std::string value = line.substr(line.rfind(' ') + 1);
        unsigned rgb = 0;
        table[line.substr(0, static_cast<std::size_t>(chars))] = value == "None"
            ? kNone
            : (std::sscanf(value.c_str(), "#%x", &rgb),
                RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    for (int y = 0; y < out.height; ++y) {
        const std::string& row = strings.at(static_cast<std::size_t>(1 + colours + y));
        for (int x = 0; x < out.width; ++x)
            out.colour.push_back(table.at(
                row.substr(static_cast<std::size_t>(x * chars), static_cast<std::size_t>(chars))));
    }
    return out;
}

// The icon of the given size as Windows loads it: colour bits and mask through GetDIBits.
Pixels LoadIconPixels(int size)
{
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr);
    ICONINFO info {};
    GetIconInfo(icon, &info);
    HDC dc = GetDC(nullptr);
    auto bits = [&](HBITMAP bitmap) {
        BITMAPINFO bmi {};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = size;
        bmi.bmiHeader.biHeight = -size; // top-down
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        std::vector<DWORD> pixels(static_cast<std::size_t>(size * size));
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(size), pixels.data(), &bmi, DIB_RGB_COLORS);
        return pixels;
    };
    BITMAP colourBitmap {};
    GetObjectW(info.hbmColor, sizeof colourBitmap, &colourBitmap);
    Pixels out { colourBitmap.bmWidth, colourBitmap.bmHeight, {} };
    const std::vector<DWORD> colour = bits(info.hbmColor);
    const std::vector<DWORD> mask = bits(info.hbmMask); // the AND mask: white where transparent
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const DWORD c = colour[i];
        out.colour.push_back(
            (mask[i] & 0xFFFFFF) ? kNone : RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return out;
}

std::string Utf8(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

// A string of the executable's version information, U.S. English, Unicode.
std::string VersionString(const std::vector<char>& block, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || !value)
        return "<missing>";
    return Utf8(static_cast<const wchar_t*>(value));
}

std::vector<char> VersionBlock()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(exe, &ignored));
    EXPECT_FALSE(block.empty()) << "no version information";
    if (!block.empty())
        GetFileVersionInfoW(exe, 0, static_cast<DWORD>(block.size()), block.data());
    return block;
}

std::string Manifest()
{
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found)
        return "";
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(data, SizeofResource(nullptr, found));
}

} // namespace

TEST(Resources, IconGroupHoldsA32And16PixelSixteenColourImage)
{
    HRSRC found = FindResourceW(nullptr, L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries: width, height, colours, ...
    WORD count = 0;
    std::memcpy(&count, data + 4, 2);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;
        WORD bits = 0;
        std::memcpy(&bits, entry + 6, 2);
        const int size = i == 0 ? 32 : 16;
        EXPECT_EQ(entry[0], size);
        EXPECT_EQ(entry[1], size);
        EXPECT_EQ(entry[2], 16) << "colours";
        EXPECT_EQ(bits, 4);
    }
}

TEST(Resources, IconPixelsAreTheXpmIcons)
{
    struct Row {
        const char* xpm;
        int size;
    };
    for (const Row& row : { Row { kMAINICON, 32 }, Row { kICON16, 16 } }) {
        const Pixels want = ReadXpm(row.xpm);
        const Pixels got = LoadIconPixels(row.size);
        ASSERT_EQ(got.width, row.size);
        ASSERT_EQ(got.height, row.size);
        ASSERT_EQ(want.colour.size(), got.colour.size());
        int differ = 0;
        for (std::size_t i = 0; i < want.colour.size(); ++i)
            differ += want.colour[i] != got.colour[i];
        EXPECT_EQ(differ, 0) << row.size << " px icon: pixels differing from the XPM; run "
                             << "packaging/windows/make-ico";
    }
}

TEST(Resources, VersionNamesTheProductItsVersionAndPublisher)
{
    const std::vector<char> block = VersionBlock();
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(VersionString(block, L"ProductName"), "Quillark");
    EXPECT_EQ(VersionString(block, L"ProductVersion"), QUILLARK_VERSION);
    EXPECT_EQ(VersionString(block, L"FileVersion"), QUILLARK_VERSION);
    EXPECT_EQ(VersionString(block, L"CompanyName"), "The Quillark developers");
    EXPECT_NE(VersionString(block, L"FileDescription"), "<missing>");
    EXPECT_NE(
        VersionString(block, L"LegalCopyright").find("The Quillark developers"), std::string::npos);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // 1.01 is 1.1.0.0 in Windows' four numbers.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(Resources, ManifestRunsAsInvokerSystemDpiAwareWithClassicControls)
{
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">system</dpiAwareness>"), std::string::npos);
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos)
        << "common controls 6 would replace the classic look";
    EXPECT_NE(manifest.find("version=\"1.1.0.0\""), std::string::npos);
    EXPECT_EQ(manifest.find("@"), std::string::npos) << "a placeholder was left";
}
