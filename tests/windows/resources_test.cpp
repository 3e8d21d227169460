// The Windows program's resources as Windows itself reads them from the delivered executables:
// quillark.exe's icon MAINICON (each image's entry in the icon group, its own header and its
// pixels as Windows loads them, against the XPM icons), its version information and manifest,
// and the installer's version information.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern const char kMAINICON[];
extern const char kICON16[];

namespace {

// Compiled-in Linux paths of the build tree; Wine shows the Linux root as drive Z:.
const wchar_t* const kProgram = L"Z:" QUILLARK_PROGRAM;
const wchar_t* const kInstaller = L"Z:" QUILLARK_INSTALLER;

struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> argb; // row by row from the top; transparent pixels are 0
};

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
    std::map<std::string, DWORD> table;
    for (int i = 1; i <= colours; ++i) {
        const std::string& line = strings.at(static_cast<std::size_t>(i));
        const std::string value = line.substr(line.rfind(' ') + 1);
        unsigned rgb = 0;
        table[line.substr(0, static_cast<std::size_t>(chars))]
            = value == "None" ? 0 : (std::sscanf(value.c_str(), "#%x", &rgb), 0xFF000000 | rgb);
    }
    for (int y = 0; y < out.height; ++y) {
        const std::string& row = strings.at(static_cast<std::size_t>(1 + colours + y));
        for (int x = 0; x < out.width; ++x)
            out.argb.push_back(table.at(
                row.substr(static_cast<std::size_t>(x * chars), static_cast<std::size_t>(chars))));
    }
    return out;
}

// Pixel art scaled nearest-neighbour: each pixel is the source pixel under its centre.
Pixels Scaled(const Pixels& source, int size)
{
    Pixels out { size, size, {} };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.argb.push_back(source.argb[static_cast<std::size_t>(
                (2 * y + 1) * source.height / (2 * size) * source.width
                + (2 * x + 1) * source.width / (2 * size))]);
    return out;
}

// An executable's resources, without running it.
class Module {
public:
    explicit Module(const wchar_t* path)
        : m_module(LoadLibraryExW(
            path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~Module()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    HMODULE Handle() const { return m_module; }
    // The resource's bytes; empty when there is none.
    std::string Resource(const wchar_t* name, const wchar_t* type) const
    {
        HRSRC found = m_module ? FindResourceW(m_module, name, type) : nullptr;
        if (!found)
            return "";
        const char* data = static_cast<const char*>(LockResource(LoadResource(m_module, found)));
        return std::string(data, SizeofResource(m_module, found));
    }

private:
    HMODULE m_module;
};

template <typename T> T Read(const std::string& bytes, std::size_t at)
{
    T value {};
    if (at + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes.at(at + i)); };
    return std::uint32_t { byte(0) } << 24 | std::uint32_t { byte(1) } << 16
        | std::uint32_t { byte(2) } << 8 | byte(3);
}

// The icon of the given size as Windows loads it: ARGB from the colour bits and the mask, or, for
// an image with alpha, the colour bits alone (Windows draws by the alpha then, and the mask, for
// older ways of drawing, must agree with it).
constexpr DWORD kMaskDisagrees = 0x00BADBAD;
Pixels LoadIconPixels(HMODULE module, int size, bool alpha)
{
    HICON icon = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0));
    EXPECT_NE(icon, nullptr);
    if (!icon)
        return {};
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
        const bool masked = mask[i] & 0xFFFFFF;
        if (!alpha)
            out.argb.push_back(masked ? 0 : 0xFF000000 | colour[i]);
        else if (masked != (colour[i] >> 24 == 0))
            out.argb.push_back(kMaskDisagrees);
        else
            out.argb.push_back(colour[i]);
    }
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return out;
}

std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

struct Version {
    std::vector<char> block;
    std::wstring strings; // \StringFileInfo\<language and code page>\ of the first translation

    std::string String(const wchar_t* name) const
    {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), (strings + name).c_str(), &value, &length) || !value)
            return "<missing>";
        return Narrow(static_cast<const wchar_t*>(value));
    }
    const VS_FIXEDFILEINFO* Fixed() const
    {
        void* fixed = nullptr;
        UINT length = 0;
        VerQueryValueW(block.data(), L"\\", &fixed, &length);
        return length >= sizeof(VS_FIXEDFILEINFO) ? static_cast<VS_FIXEDFILEINFO*>(fixed) : nullptr;
    }
};

Version ReadVersion(const wchar_t* path)
{
    Version out;
    DWORD ignored = 0;
    out.block.resize(GetFileVersionInfoSizeW(path, &ignored));
    if (out.block.empty()
        || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(out.block.size()), out.block.data())) {
        out.block.clear();
        return out;
    }
    WORD* translation = nullptr;
    UINT length = 0;
    if (VerQueryValueW(out.block.data(), L"\\VarFileInfo\\Translation",
            reinterpret_cast<void**>(&translation), &length)
        && length >= 4) {
        wchar_t path[40];
        std::swprintf(path, 40, L"\\StringFileInfo\\%04X%04X\\", translation[0], translation[1]);
        out.strings = path;
    }
    return out;
}

std::string Dotted(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "."
        + std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// The project's version (1.01: major and two-digit minor) in Windows' four numbers: 1.1.0.0.
std::string FourNumbers(const std::string& version)
{
    const std::size_t dot = version.find('.');
    return version.substr(0, dot) + "." + std::to_string(std::stoi(version.substr(dot + 1)))
        + ".0.0";
}

struct IconImage {
    int size;
    int colours; // the group entry's colour count: 16 for 4 bits, 0 for more
    int bits;
    bool png;
    const char* xpm;
};
// The images of MAINICON, in their order: the 16-colour 32x32 (the program's icon) and 16x16
// pixel art, and the larger sizes Windows 11 shows, scaled from the 32x32.
const IconImage kIconImages[] = {
    { 32, 16, 4, false, kMAINICON },
    { 16, 16, 4, false, kICON16 },
    { 24, 0, 32, false, kMAINICON },
    { 48, 0, 32, false, kMAINICON },
    { 256, 0, 32, true, kMAINICON },
};

} // namespace

TEST(Resources, IconGroupHoldsEverySizeAndDepthAsItsImagesSay)
{
    const Module program(kProgram);
    ASSERT_NE(program.Handle(), nullptr) << "cannot load " << Narrow(kProgram);
    const std::string group = program.Resource(L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u) << "no icon group MAINICON";
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries: width, height, colours,
    // reserved, planes, bit count, bytes, id. A width or height of 0 means 256.
    ASSERT_EQ(Read<WORD>(group, 2), 1);
    const std::size_t count = Read<WORD>(group, 4);
    ASSERT_EQ(count, std::size(kIconImages));
    ASSERT_EQ(group.size(), 6 + 14 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const IconImage& want = kIconImages[i];
        const std::size_t entry = 6 + 14 * i;
        const int width = Read<BYTE>(group, entry) ? Read<BYTE>(group, entry) : 256;
        const int height = Read<BYTE>(group, entry + 1) ? Read<BYTE>(group, entry + 1) : 256;
        const int colours = Read<BYTE>(group, entry + 2);
        const int bits = Read<WORD>(group, entry + 6);
        const DWORD bytes = Read<DWORD>(group, entry + 8);
        const WORD id = Read<WORD>(group, entry + 12);
        SCOPED_TRACE("image " + std::to_string(i) + ", " + std::to_string(want.size) + " px");
        EXPECT_EQ(width, want.size);
        EXPECT_EQ(height, want.size);
        EXPECT_EQ(colours, want.colours);
        EXPECT_EQ(Read<WORD>(group, entry + 4), 1) << "planes";
        EXPECT_EQ(bits, want.bits);

        const std::string image = program.Resource(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));
        ASSERT_EQ(image.size(), bytes) << "the group's size of image " << id;
        const bool png = image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        EXPECT_EQ(png, want.png);
        int imageWidth = 0, imageHeight = 0, imageBits = 0;
        if (png) {
            // The IHDR chunk: width, height, bit depth, colour type (6: RGBA).
            ASSERT_GE(image.size(), 29u);
            ASSERT_EQ(image.substr(12, 4), "IHDR");
            imageWidth = static_cast<int>(BigEndian(image, 16));
            imageHeight = static_cast<int>(BigEndian(image, 20));
            EXPECT_EQ(image[25], 6) << "colour type: RGBA";
            imageBits = image[24] * 4;
        } else {
            // A BITMAPINFOHEADER of twice the height (colour, then mask), its palette, the colour
            // rows and the 1-bit mask rows, each row a whole number of 32-bit words.
            const auto header = Read<BITMAPINFOHEADER>(image, 0);
            EXPECT_EQ(header.biSize, sizeof header);
            EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
            imageWidth = header.biWidth;
            imageHeight = header.biHeight / 2;
            imageBits = header.biBitCount;
            const std::size_t palette = imageBits <= 8 ? 4u << imageBits : 0;
            const auto rowBytes = [&](int bitsPerPixel) {
                return static_cast<std::size_t>((imageWidth * bitsPerPixel + 31) / 32 * 4);
            };
            EXPECT_EQ(image.size(),
                sizeof header + palette + (rowBytes(imageBits) + rowBytes(1)) * imageHeight);
        }
        EXPECT_EQ(imageWidth, want.size);
        EXPECT_EQ(imageHeight, want.size);
        EXPECT_EQ(imageBits, want.bits);
        std::printf("MAINICON image %zu (id %u): %dx%d, %d bits per pixel%s, %s, %lu bytes\n", i,
            id, imageWidth, imageHeight, imageBits, colours ? " (16 colours)" : " (alpha)",
            png ? "PNG" : "DIB", static_cast<unsigned long>(bytes));
    }
}

TEST(Resources, IconPixelsAreThePixelArtAtEverySize)
{
    const Module program(kProgram);
    ASSERT_NE(program.Handle(), nullptr) << "cannot load " << Narrow(kProgram);
    for (const IconImage& image : kIconImages) {
        SCOPED_TRACE(std::to_string(image.size) + " px");
        const Pixels art = ReadXpm(image.xpm);
        const Pixels want = art.width == image.size ? art : Scaled(art, image.size);
        const Pixels got = LoadIconPixels(program.Handle(), image.size, image.bits == 32);
        ASSERT_EQ(got.width, image.size);
        ASSERT_EQ(got.height, image.size);
        ASSERT_EQ(want.argb.size(), got.argb.size());
        int differ = 0;
        for (std::size_t i = 0; i < want.argb.size(); ++i)
            differ += want.argb[i] != got.argb[i];
        EXPECT_EQ(differ, 0)
            << "pixels differing from the pixel art; run packaging/windows/make-ico";
    }
}

// Explorer shows the numbers as the file version and the strings as the product version: both
// files say the same version in both, the project's in Windows' four numbers.
TEST(Resources, VersionNumbersAndStringsAgreeInTheProgramAndTheInstaller)
{
    const std::string want = FourNumbers(QUILLARK_VERSION);
    for (const wchar_t* path : { kProgram, kInstaller }) {
        SCOPED_TRACE(Narrow(path));
        const Version version = ReadVersion(path);
        ASSERT_FALSE(version.block.empty()) << "no version information";
        const VS_FIXEDFILEINFO* fixed = version.Fixed();
        ASSERT_NE(fixed, nullptr);
        const std::string file = Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        const std::string product = Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        std::printf("%s: file version %s, product version %s, strings \"%s\" and \"%s\"\n",
            Narrow(path).c_str(), file.c_str(), product.c_str(),
            version.String(L"FileVersion").c_str(), version.String(L"ProductVersion").c_str());
        EXPECT_EQ(file, want);
        EXPECT_EQ(product, want);
        EXPECT_EQ(version.String(L"FileVersion"), want);
        EXPECT_EQ(version.String(L"ProductVersion"), want);
        EXPECT_EQ(version.String(L"ProductName"), "Quillark");
        EXPECT_EQ(version.String(L"CompanyName"), "The Quillark developers");
        EXPECT_NE(version.String(L"FileDescription"), "<missing>");
        EXPECT_NE(
            version.String(L"LegalCopyright").find("The Quillark developers"), std::string::npos);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    }
}

TEST(Resources, ManifestRunsAsInvokerSystemDpiAwareWithClassicControls)
{
    const Module program(kProgram);
    ASSERT_NE(program.Handle(), nullptr) << "cannot load " << Narrow(kProgram);
    const std::string manifest = program.Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    EXPECT_NE(manifest.find(">system</dpiAwareness>"), std::string::npos);
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos)
        << "common controls 6 would replace the classic look";
    EXPECT_NE(
        manifest.find("version=\"" + FourNumbers(QUILLARK_VERSION) + "\""), std::string::npos);
    EXPECT_EQ(manifest.find("@"), std::string::npos) << "a placeholder was left";
}
