/*
 * Table tests for the app/Common.h helpers: formatting, number parsing, path splitting and
 * joining, case-insensitive text, Latin-1 wide strings and folder operations, plus the DirectX
 * result-name lookup and the err_e base class. Each parse table seeds its output with 99 and
 * expects 0 after a failure, so a failing parse also clears its output. Streaming the input after
 * every EXPECT names the failing row.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/Common.h"
#include "platform/DisplayDevice.h"
#include "platform/DxResult.h"
#include "resources/Err.h"
#include "tests/platform/TempDir.h"

using namespace Kavo;

TEST(StrFormat, AllocatesWhatTheTextNeeds) {
    EXPECT_EQ(StrFormat("%d-%s", 42, "x"), "42-x");
    EXPECT_EQ(StrFormat("%s", ""), "");
    // Lengths on both sides of 160 and a very large one check that the result always holds the
    // whole text.
    for (size_t len : {159u, 160u, 161u, 5000u, 1500000u}) {
        const std::string big(len, 'q');
        const std::string out = StrFormat("<%s>", big.c_str());
        ASSERT_EQ(out.size(), len + 2) << len;
        EXPECT_EQ(out, "<" + big + ">");
    }
}

TEST(StringToInt, Table) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0x1f", true, 31}, {"0X1F", true, 31}, {"-12", true, -12}, {"12a", false, 0},
        {"x1", false, 0},   {"", false, 0},     {"-0x1F", false, 0}, {"-", true, 0},
        {"0", true, 0},     {"2147483647", true, 2147483647}, {"0xFFFFFFFF", true, -1},
        {" 1", false, 0},
    };
    // "0xFFFFFFFF" reads as -1, so hex is taken as 32 bits; a lone "-" is accepted as 0, while a
    // minus before hex, a leading space or trailing letters fail.
    for (const Case& c : cases) {
        int v = 99;
        EXPECT_EQ(StringToInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(StringToInt, OversizedNumbersWrapInsteadOfOverflowing) {
    int v = 0;
    // Twenty digits are accepted and wrap instead of failing; "-2147483648" parses to exactly
    // INT_MIN.
    EXPECT_TRUE(StringToInt("99999999999999999999", v));
    EXPECT_TRUE(StringToInt("-2147483648", v));
    EXPECT_EQ(v, -2147483647 - 1);
}

TEST(StringToDouble, Table) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-3.25", true, -3.25}, {"1e5", false, 0}, {".", true, 0},    {"", false, 0},
        {"12", true, 12},       {"0.5", true, 0.5}, {"1.2.3", false, 0}, {"-", true, 0},
    };
    // There is no exponent, so "1e5" fails; "." and "-" alone are accepted as 0, and a second dot
    // fails.
    for (const Case& c : cases) {
        double v = 99;
        EXPECT_EQ(StringToDouble(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(HexStringToInt, DigitsOnly) {
    int v = 1;
    // Digits of either case are accepted, but a "0x" prefix is not and leaves 0.
    EXPECT_TRUE(HexStringToInt("fF", v));
    EXPECT_EQ(v, 255);
    EXPECT_FALSE(HexStringToInt("0x1", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(HexStringToInt("123456789", v));  // only the last 8 digits remain
    EXPECT_EQ(v, 0x23456789);
}

TEST(GetPathFrom, Table) {
    struct Case {
        const char* path;
        const char* base;
        const char* result;
    } cases[] = {
        {"../img/a.png", "fonts/big", "fonts/img/a.png"},
        {"a.png", "C:\\data", "C:\\data\\a.png"},
        {"D:\\x.png", "fonts", "D:\\x.png"},
        {"../../a.png", "fonts/", "../a.png"},
        {"./a/b.png", "x/y", "x/y/a/b.png"},
        {"/abs/a.png", "x/y", "/abs/a.png"},
        {"a/b.png", "", "a/b.png"},
        {"../a.png", "../up", "../a.png"},
        {"../a.png", "x/..", "x/../../a.png"},
        {"sub/a.png", "x\\y", "x\\y\\sub\\a.png"},
    };
    // Each leading ".." removes one component of the base, and "./" is dropped. Absolute and drive
    // paths come back unchanged, and the join uses the base's separator, so "sub/a.png" from
    // "x\\y" becomes "x\\y\\sub\\a.png". A ".." that finds nothing left to remove, or a base
    // ending in "..", stays: "../../a.png" from "fonts/" gives "../a.png".
    for (const Case& c : cases)
        EXPECT_EQ(GetPathFrom(c.path, c.base), c.result) << c.path << " from " << c.base;
}

TEST(PathParts, Table) {
    // Only the last extension is removed, and a dot in a folder name is not taken as one.
    EXPECT_EQ(GetFileName("dir.v2/readme", true), "readme");
    EXPECT_EQ(GetFileName("a\\b.c.d", true), "b.c");
    EXPECT_EQ(GetFileName("a\\b.c.d", false), "b.c.d");
    EXPECT_EQ(GetFileNamePart("a/b\\c"), "c");
    EXPECT_EQ(GetFileNamePart("plain"), "plain");
    EXPECT_EQ(GetFileDir("a/b\\c", false), "a/b");
    // Both separators count, and passing true keeps the trailing separator.
    EXPECT_EQ(GetFileDir("a/b\\c", true), "a/b\\");
    EXPECT_EQ(GetFileDir("c", true), "");
    EXPECT_EQ(RemoveTrailingSlash("a\\"), "a");
    EXPECT_EQ(RemoveTrailingSlash(""), "");
    // An empty path stays empty, true adds a backslash and false a slash, and an existing
    // separator of either kind is kept.
    EXPECT_EQ(AddTrailingSlash("", true), "");
    EXPECT_EQ(AddTrailingSlash("a", true), "a\\");
    EXPECT_EQ(AddTrailingSlash("a", false), "a/");
    EXPECT_EQ(AddTrailingSlash("a/", true), "a/");
}

TEST(CommaSeparate, Table) {
    EXPECT_EQ(CommaSeparate(1234567), "1,234,567");
    EXPECT_EQ(CommaSeparate(1000), "1,000");
    EXPECT_EQ(CommaSeparate(999), "999");
    EXPECT_EQ(CommaSeparate(0), "0");
    // Negative numbers give an empty string.
    EXPECT_EQ(CommaSeparate(-5), "");
    EXPECT_EQ(CommaSeparate(2147483647), "2,147,483,647");
}

TEST(TextHelpers, CaseTrimAndSearch) {
    EXPECT_EQ(Trim(" \t a b \n"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(StringToUpper("abC1"), "ABC1");
    EXPECT_EQ(StringToLower("ABc1"), "abc1");
    EXPECT_EQ(StrFindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(StrFindNoCase("Hello", "lox"), -1);
    // An empty needle is found at 0 in a non-empty string but gives -1 in an empty one.
    EXPECT_EQ(StrFindNoCase("abc", ""), 0);
    EXPECT_EQ(StrFindNoCase("", ""), -1);
    EXPECT_TRUE(StringLessNoCase("apple", "BANANA"));
    // Strings equal apart from case are not less, and a prefix sorts before the longer string.
    EXPECT_FALSE(StringLessNoCase("Apple", "apple"));
    EXPECT_TRUE(StringLessNoCase("app", "Apple"));
}

TEST(WideStrings, Latin1RoundTripIndependentOfLocale) {
    std::string all;
    // Each of the bytes 1 to 255 maps to the wide character of the same value and back; anything
    // above 255 becomes '?'.
    for (int c = 1; c < 256; ++c) all += char(c);
    const std::wstring w = StringToWString(all);
    ASSERT_EQ(w.size(), 255u);
    EXPECT_EQ(w[0xE9 - 1], wchar_t(0xE9));
    EXPECT_EQ(WStringToString(w), all);
    EXPECT_EQ(WStringToString(L"a\u20ACb\u0100"), "a?b?");
}

TEST(AppDataFolder, EndsInASlash) {
    SetAppDataFolder("/home/x/data");
    // A folder without a trailing separator gets a backslash even when it uses slashes; empty
    // stays empty.
    EXPECT_EQ(GetAppDataFolder(), "/home/x/data\\");
    SetAppDataFolder("/home/x/data/");
    EXPECT_EQ(GetAppDataFolder(), "/home/x/data/");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}

TEST(FolderHelpers, MkDirDeltreeAndWriteTime) {
    TempDir tmp;
    // Backslash paths and differently cased names are resolved on this file system, including the
    // "*.dat" wildcard; the write-time checks only require a time to be found.
    MkDir(tmp.Path() + "\\Saves\\Anna");
    EXPECT_TRUE(plat::DirExists(tmp / "Saves/Anna"));
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "Saves/Anna/p.dat", "x"));
    EXPECT_GT(GetFileWriteTime(tmp.Path() + "\\saves\\anna\\P.DAT"), 1000000000);
    EXPECT_GT(GetFileWriteTime(tmp.Path() + "\\saves\\anna\\*.dat"), 1000000000);
    EXPECT_EQ(GetFileWriteTime(tmp / "none"), 0);
    // Deltree returns false for a file and for a relative name that does not exist.
    EXPECT_FALSE(Deltree(tmp / "Saves/Anna/p.dat"));  // not a folder
    EXPECT_TRUE(Deltree(tmp.Path() + "\\saves\\"));
    EXPECT_FALSE(plat::DirExists(tmp / "Saves"));
    EXPECT_FALSE(Deltree("a"));

    // A symbolic link inside the tree is removed, never followed.
    TempDir outside;
    ASSERT_TRUE(plat::WriteFileAtomic(outside / "keep.txt", "precious"));
    MkDir(tmp / "Victim");
    // A link from the tree to another folder must be deleted as a link, leaving the target's file
    // in place.
    ASSERT_EQ(symlink(outside.Path().c_str(), (tmp / "Victim/link").c_str()), 0);
    EXPECT_TRUE(Deltree(tmp.Path() + "\\victim"));
    EXPECT_FALSE(plat::DirExists(tmp / "Victim"));
    EXPECT_TRUE(plat::FileExists(outside / "keep.txt"));
    EXPECT_TRUE(AllowAllAccess(tmp.Path()));
}

TEST(SystemChecks, ModernWindowsAnswers) {
    // These report the same answers on this platform no matter which system runs the test.
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
}

TEST(GetDirectXErrorName, NamesEveryPlatformCodeAndHexForOthers) {
    // Every entry of the 193-entry table must map back to its own name.
    EXPECT_EQ(plat::kResultNameCount, 193);
    for (int i = 0; i < plat::kResultNameCount; ++i)
        EXPECT_EQ(GetDirectXErrorName(plat::kResultNames[i].code), plat::kResultNames[i].name);
    // Every code the display device returns has its name.
    struct Case {
        int32_t code;
        const char* name;
    } device[] = {
        {plat::DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED"},
        {plat::DDERR_GENERIC, "DSERR_GENERIC"},
        {plat::DDERR_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {plat::DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS"},
        {plat::DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS"},
        {plat::DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {plat::DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {plat::DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
        {plat::DDERR_NOCOLORKEY, "DDERR_NOCOLORKEY"},
        {plat::DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE"},
        {plat::DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {plat::DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY"},
        {plat::DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {plat::DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {plat::DDERR_VERTICALBLANKINPROGRESS, "DDERR_VERTICALBLANKINPROGRESS"},
        {plat::DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {plat::DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE"},
        {plat::DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
        {plat::DDERR_NOTPALETTIZED, "DDERR_NOTPALETTIZED"},
    };
    // The lookup can answer with a name carrying another prefix, such as DSERR_GENERIC for
    // DDERR_GENERIC.
    for (const Case& c : device) EXPECT_EQ(GetDirectXErrorName(c.code), c.name);
    // Unknown codes come back as lowercase hex without leading zeros, and 0 as "0".
    EXPECT_EQ(GetDirectXErrorName(0x1234abcd), "1234abcd");
    EXPECT_EQ(GetDirectXErrorName(0), "0");
}

TEST(ErrE, BaseTextsAndVirtualDestructor) {
    // The flag set in the destructor shows that deleting through err_e* runs the derived
    // destructor.
    struct Derived : err_e {
        explicit Derived(bool* flag) : mFlag(flag) {}
        ~Derived() override { *mFlag = true; }
        const char* GetCategory() const override { return "Cat"; }
        bool* mFlag;
    };
    err_e base;
    EXPECT_STREQ(base.GetCategory(), "UnknownError");
    EXPECT_STREQ(base.GetMessage(), "UnknownError");
    bool destroyed = false;
    err_e* e = new Derived(&destroyed);
    EXPECT_STREQ(e->GetCategory(), "Cat");
    delete e;
    EXPECT_TRUE(destroyed);
    // A derived error thrown by value and caught as const err_e& still uses the derived
    // GetCategory.
    try {
        throw Derived(&destroyed);
    } catch (const err_e& caught) {
        EXPECT_STREQ(caught.GetCategory(), "Cat");
    }
}
