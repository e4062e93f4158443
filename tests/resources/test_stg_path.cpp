/*
 * Exercises the storage path helpers. They normalize paths to a lowercase, backslash-separated
 * form and split them into components. They reject ".." components and create or enter folder
 * chains under a base directory without changing the process's current directory. Other helpers
 * list folder contents in lower case, classify names by .svn components and packed extensions, and
 * collapse and match wildcard patterns. The last test shows how folder and file lists are filtered
 * and merged by a pattern.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "resources/StgPath.h"
#include "tests/platform/TempDir.h"

using Strings = std::vector<std::string>;

// Normalizing lowercases, turns '/' into '\' and drops one trailing separator. The C++ literal
// "A\\\\B\\" is A\\B\, which keeps its doubled inner separator and becomes a\\b.
TEST(NormalizeStgPath, LowerBackslashNoTrailing) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Sounds/Music/Theme.OGG/", "sounds\\music\\theme.ogg"},
        {"\\", ""},
        {"A\\\\B\\", "a\\\\b"},
        {"C:/Data", "c:\\data"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        NormalizeStgPath(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
    std::string base = "/home/Anna/Games/";
    // The base form converts separators and drops the trailing one, but it keeps the original
    // case.
    NormalizeStgBase(base);
    EXPECT_EQ(base, "\\home\\Anna\\Games");
}

// With a last pointer, the final component goes there and the rest go to the list; without one,
// every component is listed. A leading backslash stays on the first component and empty components
// are kept. A path with no directory part returns a null list when last is wanted, and an empty
// path always returns null while setting last to "".
TEST(SplitStgPath, Table) {
    struct Case {
        const char* path;
        bool withLast;
        bool nullList;
        Strings list;
        const char* last;
    } cases[] = {
        {"a\\b\\c", true, false, {"a", "b"}, "c"},
        {"a\\b\\c", false, false, {"a", "b", "c"}, ""},
        {"\\a\\b", false, false, {"\\a", "b"}, ""},
        {"a\\\\b", false, false, {"a", "", "b"}, ""},
        {"a\\b\\", true, false, {"a", "b"}, ""},
        {"file.txt", true, true, {}, "file.txt"},
        {"file.txt", false, false, {"file.txt"}, ""},
        {"", true, true, {}, ""},
        {"", false, true, {}, ""},
    };
    for (const Case& c : cases) {
        std::string last = "untouched";
        auto list = SplitStgPath(c.path, c.withLast ? &last : nullptr);
        EXPECT_EQ(list == nullptr, c.nullList) << c.path;
        if (list) {
            EXPECT_EQ(*list, c.list) << c.path;
        }
        if (c.withLast) {
            EXPECT_EQ(last, c.last) << c.path;
        }
    }
}

// Only components equal to ".." count, split on either separator, so "a..b" and "..." do not.
TEST(HasParentComponent, OnlyWholeDotDotComponents) {
    EXPECT_TRUE(HasParentComponent(".."));
    EXPECT_TRUE(HasParentComponent("a\\..\\b"));
    EXPECT_TRUE(HasParentComponent("a/.."));
    EXPECT_FALSE(HasParentComponent("a..b\\...\\c.."));
    EXPECT_FALSE(HasParentComponent(""));
}

// CreateFolderChain fails on a missing folder unless asked to create it, and it matches existing
// folders in any case. A null chain or an empty base succeeds. A chain containing ".." fails
// without creating anything past it, and the current directory is the same afterwards.
TEST(FolderChain, ComposesWithoutChangingTheCurrentDirectory) {
    TempDir tmp;
    const std::string cwd = plat::CurrentDir();
    StgComponents chain{"Sounds", "music"};
    EXPECT_FALSE(CreateFolderChain(tmp.Path(), &chain, false));
    EXPECT_TRUE(CreateFolderChain(tmp.Path(), &chain, true));
    EXPECT_TRUE(plat::DirExists(tmp / "Sounds/music"));
    StgComponents otherCase{"SOUNDS", "Music"};
    EXPECT_TRUE(CreateFolderChain(tmp.Path(), &otherCase, false));
    EXPECT_TRUE(CreateFolderChain(tmp.Path(), nullptr, false));
    EXPECT_TRUE(CreateFolderChain("", nullptr, false));
    StgComponents escape{"Sounds", "..", "x"};
    EXPECT_FALSE(CreateFolderChain(tmp.Path(), &escape, true));
    EXPECT_FALSE(plat::DirExists(tmp / "x"));
    EXPECT_EQ(plat::CurrentDir(), cwd);

    std::string folder = tmp.Path();
    // "sounds" finds the folder actually named "Sounds", and folder takes its real spelling.
    EXPECT_TRUE(EnterFolder(folder, "sounds", false));
    EXPECT_EQ(folder, tmp / "Sounds");
    EXPECT_TRUE(EnterFolder(folder, "c:", true));  // a drive is the root
    EXPECT_EQ(folder, "/");
}

TEST(ListFolder, LowerCasedNamesOfTheWantedKind) {
    const std::string tree = std::string(QUILLORY_TEST_DATA) + "/platform/tree/ui/";
    Strings out;
    // The two flags pick files, then folders. Names come back lowercased, and a missing directory
    // gives an empty list.
    ListFolder((tree + "*.*").c_str(), true, false, out);
    EXPECT_EQ(out, Strings{"board.txt"});
    out.clear();
    ListFolder((tree + "*").c_str(), false, true, out);
    EXPECT_EQ(out, Strings{"sub"});
    out.clear();
    ListFolder((tree + "nothing\\*").c_str(), true, true, out);
    EXPECT_TRUE(out.empty());
}

TEST(NameKinds, SvnAndPackedExtensions) {
    // A ".svn" component marks the path; a bare "svn" does not.
    EXPECT_FALSE(PathHasNoSvn("data\\.svn\\entries"));
    EXPECT_TRUE(PathHasNoSvn("data\\svn"));
    // The kind follows the final extension only, case-sensitively: ".cdf" gives 1, ".cda" gives 2,
    // and anything else gives 0.
    EXPECT_EQ(PackedNameKind("a.cda\\b.cdf"), 1);
    EXPECT_EQ(PackedNameKind("a\\b.cda"), 2);
    EXPECT_EQ(PackedNameKind("A.CDF"), 0);
    EXPECT_EQ(PackedNameKind("a.cdx"), 0);
}

// Runs collapse: "*?" and "?*" each keep the later character, repeated '*' and '@' shrink to one,
// and "*?*" ends as "*". The lower flag also lowercases.
TEST(CleanWildcard, Table) {
    struct Case {
        const char* in;
        bool lower;
        const char* out;
    } cases[] = {
        {"a*?", false, "a?"}, {"a?*", false, "a*"}, {"**", false, "*"},   {"a***b", false, "a*b"},
        {"@@@x", false, "@x"}, {"AB*", true, "ab*"}, {"AB*", false, "AB*"}, {"", true, ""},
        {"*?*", false, "*"},
    };
    for (const Case& c : cases) {
        // The buffer copy includes the terminator because CleanWildcard edits the string in place
        // and returns it.
        std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
        EXPECT_STREQ(CleanWildcard(buf.data(), c.lower), c.out) << c.in;
    }
    EXPECT_EQ(CleanWildcard(nullptr, true), nullptr);
}

// '#' matches one digit, '?' exactly one character and '*' any run, and matching is
// case-sensitive. An empty or null pattern matches anything unless nested is set. An empty or null
// name never matches. "level*#" must leave the final digit for '#'.
TEST(MatchWildcard, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool nested;
        bool match;
    } cases[] = {
        {"ab12", "ab##", false, true},  {"ab12", "ab#", false, false}, {"abx", "ab#", false, false},
        {"ab", "a?", false, true},      {"a", "a?", false, false},     {"abc", "a?", false, false},
        {"a", "a*", false, true},       {"abc", "a*c", false, true},   {"abcd", "a*c", false, false},
        {"x", "", false, true},         {"x", nullptr, false, true},   {"x", "", true, false},
        {"", "*", false, false},        {nullptr, "*", false, false},  {"a@b", "a@b", false, true},
        {"level07", "level*#", false, true}, {"ab", "*b", false, true}, {"ab", "*a", false, false},
        {"Abc", "abc", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.pattern, c.nested), c.match)
            << (c.name ? c.name : "(null)") << " vs " << (c.pattern ? c.pattern : "(null)");
}

TEST(MatchStgEntries, ListsFoldersThenFiles) {
    const Strings subs{"Music", "fx"};
    const Strings files{"readme", "a1", "ab", "b.txt", "a.TXT"};
    Strings out;
    // "*.*" matches every entry, even "readme" with no dot. Folders come first, then files, all
    // lowercased.
    MatchStgEntries(subs, files, "*.*", true, true, out);
    EXPECT_EQ(out, (Strings{"music", "fx", "readme", "a1", "ab", "b.txt", "a.txt"}));
    out.clear();
    // The fourth and fifth arguments select files and folders. Only files are wanted here, so "fx"
    // is not matched.
    MatchStgEntries(subs, files, "A*?", true, false, out);  // cleaned to "a?"
    EXPECT_EQ(out, (Strings{"a1", "ab"}));
    out.clear();
    MatchStgEntries(subs, files, "a#", true, false, out);
    EXPECT_EQ(out, Strings{"a1"});
    out.clear();
    // A null pattern with only folders selected lists every folder.
    MatchStgEntries(subs, files, nullptr, false, true, out);
    EXPECT_EQ(out, (Strings{"music", "fx"}));
}
