#pragma once
// Checks the game's built content for what the game would only notice while
// playing: a file or resource id that one data file names and no one
// provides, a text key without a term, a format term with the wrong
// placeholders, a tile set without its 49 faces of one size, a layout a board
// cannot play, a sound description that names no wave, a hidden-object room
// whose sets name items it lacks. Used by the content
// build (contentcheck, which stops the build naming the source) and by the
// content tests.
//
// `pak` is the folder staged for main.pak, `loose` the folder beside the
// program (sounddescr/, sounds/, vhw.dat). Data paths use '/' or '\' and are
// matched without regard to case, as the file layer does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "effects/Trajectory.h"
#include "game/ResourceIds.h"
#include "minigames/AmuletModel.h"
#include "resources/IniFile.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/RoomItems.h"
#include "tools/PlayedSounds.h"

namespace contentcheck {

namespace fs = std::filesystem;

// One finding of the check, as a file name plus a sentence for the build log or a test assertion.
struct Problem {
    std::string file;  // the data file that names the thing, relative
    std::string what;
};

// Lower-cases byte by byte through unsigned char, so bytes above 127 are passed to tolower without
// sign trouble; the result is used as the case-free key for every name lookup.
inline std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces, tabs, CR and LF from both ends; a string of nothing but these gives an empty
// string.
inline std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits on one delimiter, trims every part and drops the empty ones, so "a;;b ;" gives {"a", "b"}
// and an empty or all-blank text gives no parts at all.
inline std::vector<std::string> Split(const std::string& text, char delim) {
    std::vector<std::string> out;
    std::string part;
    std::stringstream ss(text);
    while (std::getline(ss, part, delim)) {
        part = Trim(part);
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

// Reads the whole file in binary mode, so CR bytes are kept and can be reported by Ini; returns
// false only when the file cannot be opened.
inline bool ReadText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Every file below a folder by its lower-case relative name with '/'.
class FileIndex {
public:
    // A root that is not a folder leaves the index empty, so every Has on it is false; an error
    // while walking the tree ends the walk with the files found so far.
    explicit FileIndex(const fs::path& root) : mRoot(root) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) return;
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            std::string rel = fs::relative(it->path(), root).generic_string();
            mFiles[Lower(rel)] = it->path();
            mNames[Lower(rel)] = rel;
        }
    }
    // Normalises a data path the way lookups need it: backslashes become '/', any leading "./" is
    // removed, then the whole name is lower-cased, so "Images\\Back.PNG" and "./images/back.png"
    // give the same key.
    static std::string Key(std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        return Lower(name);
    }
    // Exact match on the normalised key; no extension is added here, unlike HasImage.
    bool Has(const std::string& name) const { return mFiles.count(Key(name)) != 0; }
    // A picture named without extension is found with any of the image
    // readers' extensions, as the image loader does.
    bool HasImage(const std::string& name) const {
        // The name as written is tried first, so a name that already carries its extension is
        // found directly, and only then each reader extension is tried in turn.
        if (Has(name)) return true;
        for (const char* ext : {".png", ".jpg", ".tga", ".gif", ".j2k", ".jp2"})
            if (Has(name + ext)) return true;
        return false;
    }
    // An empty path is returned for an unknown name; callers either test Has first or check the
    // result for emptiness.
    fs::path PathOf(const std::string& name) const {
        auto it = mFiles.find(Key(name));
        return it == mFiles.end() ? fs::path() : it->second;
    }
    // Returns the on-disk names (not the keys) of all files whose key starts with the folder key,
    // in the map's order of keys; "ui" and "ui/" both become "ui/", and an empty folder matches
    // every file.
    std::vector<std::string> Under(const std::string& folder) const {
        std::vector<std::string> out;
        std::string key = Key(folder);
        // The added slash keeps a folder such as "ui" from also matching a sibling like
        // "uiextra/".
        if (!key.empty() && key.back() != '/') key += '/';
        for (const auto& [k, rel] : mNames)
            if (k.rfind(key, 0) == 0) out.push_back(rel);
        return out;
    }
    const fs::path& Root() const { return mRoot; }

private:
    fs::path mRoot;
    // Lower-case key to the full path on disk; when two files differ only in case, the one met
    // later in the walk replaces the earlier.
    std::map<std::string, fs::path> mFiles;
    std::map<std::string, std::string> mNames;  // key -> the name as on disk
};

// PNG width and height from the header; false for anything else.
inline bool PngSize(const fs::path& p, int& w, int& h) {
    // Only the first 24 bytes are read: the eight-byte signature, the first chunk's length and
    // type, then the width and height fields of the header.
    std::ifstream in(p, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The first chunk of a PNG must be IHDR, so a file whose type field at offset 12 differs is
    // rejected even when the signature matches.
    if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // PNG stores width and height as big-endian 32-bit values at offsets 16 and 20, so the four
    // bytes are assembled most significant first.
    w = int((b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19]);
    h = int((b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23]);
    return true;
}

// Count of printf conversions of each letter ("%%" skipped).
inline std::map<char, int> Conversions(const std::string& text) {
    // The map compares equal only when every letter has the same count, so the caller's expected
    // set must list every conversion the text should contain.
    std::map<char, int> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // "%%" prints a literal percent sign and consumes no argument, so both characters are
        // skipped and nothing is counted.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        // Flags, width, precision and the 'l' length modifier are stepped over to reach the
        // conversion letter; for "%02d:%02d" this counts 'd' twice, and "%ld" counts as 'd'.
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.l", text[j])) ++j;
        // A '%' at the very end of the text has no letter after it and is not counted.
        if (j < text.size()) out[text[j]]++;
        // Setting i to the letter's index lets the loop's ++i move past it, so the letter itself
        // is never read as the start of another conversion.
        i = j;
    }
    return out;
}

// One entry of the resource manifest.
struct ManifestEntry {
    // The manifest's element name, one of the three element kinds ReadManifest accepts.
    std::string kind;  // Image, Font, Sound
    std::string id, path, group;
    // One-based line of the element's opening '<', used in the problem text.
    int line = 0;
};

// The elements of the manifest with their group; a light reader of the
// manifest's own form (one element a line is not required).
inline bool ReadManifest(const std::string& text, std::vector<ManifestEntry>& out, std::string& error) {
    // The group of the most recent Resources element; every entry after it takes this group until
    // the next Resources element.
    std::string group;
    size_t pos = 0;
    // Finds name="..." inside one tag and returns the quoted text, or an empty string when it is
    // absent or its closing quote is missing.
    auto attr = [](const std::string& tag, const std::string& name) {
        size_t p = 0;
        while ((p = tag.find(name + "=\"", p)) != std::string::npos) {
            // The attribute name must start the tag or follow whitespace, so looking for "id" does
            // not match the tail of another attribute such as "groupid".
            if (p == 0 || std::isspace(static_cast<unsigned char>(tag[p - 1]))) {
                size_t s = p + name.size() + 2, e = tag.find('"', s);
                return e == std::string::npos ? std::string() : tag.substr(s, e - s);
            }
            ++p;
        }
        return std::string();
    };
    // Each pass takes the text from one '<' to the next '>' as a tag, regardless of line breaks,
    // so several elements on one line or one element over several lines both work.
    while ((pos = text.find('<', pos)) != std::string::npos) {
        size_t end = text.find('>', pos);
        if (end == std::string::npos) {
            error = "an element is not closed";
            return false;
        }
        std::string tag = text.substr(pos + 1, end - pos - 1);
        int tagLine = 1 + int(std::count(text.begin(), text.begin() + long(pos), '\n'));
        pos = end + 1;
        // Comments, processing instructions and closing tags carry no entries and are skipped.
        if (tag.rfind("!--", 0) == 0 || tag.rfind("?", 0) == 0 || tag.rfind("/", 0) == 0) continue;
        std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        if (name == "ResourceManifest") continue;
        // A Resources element only changes the current group; it adds no entry itself.
        if (name == "Resources") {
            group = attr(tag, "id");
            continue;
        }
        if (name == "Image" || name == "Font" || name == "Sound") {
            // The entry keeps the group in force at this point, which CheckManifest later compares
            // with the group the program expects for the id.
            out.push_back({name, attr(tag, "id"), attr(tag, "path"), group, tagLine});
            continue;
        }
        // SetDefaults and any other element stop the whole read with a message, so no entries are
        // reported for a manifest that uses them.
        if (name == "SetDefaults") {
            error = "line " + std::to_string(tagLine) + ": SetDefaults is not used by this content";
            return false;
        }
        error = "line " + std::to_string(tagLine) + ": unknown element " + name;
        return false;
    }
    return true;
}

class Checker {
public:
    // Both folders are indexed once, here, so files added after construction are not seen by Run.
    Checker(const fs::path& pak, const fs::path& loose) : mPak(pak), mLoose(loose) {}

    // The order of calls is required: each check may depend on tables filled by the checks before
    // it, as set out at the top of the file.
    std::vector<Problem> Run() {
        mProblems.clear();
        CheckManifest();
        CheckTerms();
        CheckStyles();
        CheckUiFiles();
        CheckTileSets();
        CheckCatalogues();
        CheckStages();
        CheckLayouts();
        CheckSounds();
        CheckParticles();
        CheckMinigames();
        CheckRooms();
        return mProblems;
    }

    // The term table as the game builds it: every key of every section.
    const std::map<std::string, std::string>& Terms() const { return mTerms; }
    const std::map<std::string, ManifestEntry>& Manifest() const { return mManifest; }

private:
    // Problems are kept in the order they are found, and that order is the order Run returns.
    void Add(const std::string& file, const std::string& what) { mProblems.push_back({file, what}); }

    // Loads a sectioned text file of the archive; a missing or empty one is a problem.
    bool Ini(const std::string& rel, IniFile_t& ini) {
        // A file that is absent from the archive index and a file that cannot be opened are both
        // reported as "missing".
        std::string text;
        if (!mPak.Has(rel) || !ReadText(mPak.PathOf(rel), text)) {
            Add(rel, "missing");
            return false;
        }
        // CR line ends are reported but the text is still parsed, so the file's own content is
        // checked as well.
        if (text.find('\r') != std::string::npos) Add(rel, "has CR line ends; data text files end lines with LF");
        // A file that parses to no section counts as a failure, and the caller skips it.
        ini.Parse(text.data(), text.size(), true);
        if (ini.sections.empty()) {
            Add(rel, "holds no section");
            return false;
        }
        return true;
    }
    // Missing keys give an empty string, and the value is trimmed, so an all-blank value is also
    // empty.
    static std::string Get(IniSection& s, const char* key) {
        std::string v;
        s.GetString(key, "", v);
        return Trim(v);
    }
    // A name counts as a resource id when the lookup by name gives an index below
    // kResourceIdCount.
    bool IsResourceName(const std::string& name) const {
        return Kavo::ResourceIdByName(name) < Kavo::kResourceIdCount;
    }
    // Only useful after CheckTerms has filled mTerms; before that, every key would be reported as
    // having no term.
    void NeedTerm(const std::string& file, const std::string& key, const std::string& where) {
        if (!mTerms.count(key)) Add(file, where + ": no term \"" + key + "\" in termins.txt");
    }
    // An image named by id or by file (the name as written, or under `folder`).
    void NeedImage(const std::string& file, const std::string& name, const std::string& folder,
                   const std::string& where) {
        // An empty name is itself a problem, since every caller passes a value the data requires.
        if (name.empty()) {
            Add(file, where + ": no image");
            return;
        }
        // A resource id is resolved through the manifest, not the file index; the manifest entry's
        // own file was already checked by CheckManifest.
        if (IsResourceName(name)) {
            if (!mManifest.count(name)) Add(file, where + ": resource " + name + " is not in the manifest");
            return;
        }
        // Any other name is a file path: the folder is prefixed unchanged, so it must end in '/',
        // and the image extensions are tried by HasImage.
        if (!mPak.HasImage(folder + name)) Add(file, where + ": no file " + folder + name);
    }

    // Must run first: it fills mManifest, which NeedImage consults for every resource id named
    // elsewhere.
    void CheckManifest() {
        const std::string rel = "properties/resources.xml";
        std::string text, error;
        if (!mPak.Has(rel) || !ReadText(mPak.PathOf(rel), text)) {
            Add(rel, "missing");
            return;
        }
        std::vector<ManifestEntry> entries;
        if (!ReadManifest(text, entries, error)) {
            Add(rel, error);
            return;
        }
        // Entries are checked in manifest order; a duplicate id is reported and then replaces the
        // earlier entry in mManifest.
        for (const ManifestEntry& e : entries) {
            std::string at = "line " + std::to_string(e.line) + ": " + e.id;
            if (mManifest.count(e.id)) Add(rel, at + " is defined twice");
            mManifest[e.id] = e;
            if (e.kind == "Sound") {
                // Sounds may sit in either folder, since the loose folder holds the sound files
                // beside the program.
                if (!mLoose.Has(e.path) && !mPak.Has(e.path)) Add(rel, at + ": no sound file " + e.path);
            } else if (e.kind == "Image") {
                if (!mPak.HasImage(e.path)) Add(rel, at + ": no image file " + e.path);
            } else if (!mPak.Has(e.path)) {
                Add(rel, at + ": no font file " + e.path);
            }
        }
        // The reverse check: every id the program knows must appear in the manifest, in its
        // expected group and of the expected kind.
        for (int i = 0; i < Kavo::kResourceIdCount; ++i) {
            const std::string name = Kavo::ResourceIdName(i);
            auto it = mManifest.find(name);
            if (it == mManifest.end()) {
                Add(rel, name + " is missing");
                continue;
            }
            // The expected group comes from the program's own resource table, so a manifest entry
            // placed in another group is reported even when its file exists.
            const std::string want = Kavo::ResourceGroupName(Kavo::ResourceIdInfo(i)->mGroup);
            if (it->second.group != want) Add(rel, name + " is in group " + it->second.group + ", not " + want);
            // The kind is derived from the id's prefix: "FONT_" means Font, "SOUND_" means Sound,
            // and anything else is an Image.
            const char* kind = name.rfind("FONT_", 0) == 0 ? "Font" : name.rfind("SOUND_", 0) == 0 ? "Sound" : "Image";
            if (it->second.kind != kind) Add(rel, name + " is a " + it->second.kind + ", not a " + kind);
        }
    }

    // Must run before every check that calls NeedTerm, since it fills mTerms.
    void CheckTerms() {
        IniFile_t ini;
        if (!Ini("termins.txt", ini)) return;
        // All sections are merged into one flat table; the same key in another section replaces
        // the earlier value.
        for (auto& [sname, sec] : ini.sections)
            for (auto& [key, entry] : sec.keys) mTerms[key] = Trim(entry.value);
        static const char* kKeys[] = {
            "GameName", "Quit", "SureExit", "Warning", "EnterCorrectName", "DeleteWarning", "ResetHighScores",
            "NotSupported", "NoWindowedMode", "Error1", "Error2", "Error3", "Loading", "SponsorLink",
            "CreateNewUser", "Stage", "Level", "Matches", "TilesRemaining", "GameUsual", "GameSwapColl",
            "GameOneColl", "NoMoreMoves", "TryMore", "OneParaLeftShuffle", "BestTime", "BestScore", "NotPlayed",
            "LevelIndex", "HelpNext", "HelpDone", "HistoryNext", "HistoryDone", "TipGreatTree1", "TipGreatTree2",
            "TipGreatTree3", "TipPuzzle15", "TipPuzzl15eWrongSwap", "TipPuzzleRules", "TipPuzzleRotateAnyRules",
            "TipPuzzleWrongSwap", "TipPuzzleAnyRules", "TipMemoryRules", "TipTreePartsRules", "TipISpy",
            "TipISpyHint", "TipCompletePicture", "TipGameTypeTumb", "TipPerls", "TipPerls2", "TipHint"};
        // These are the keys the program looks up by name, so each must have a term.
        for (const char* k : kKeys) NeedTerm("termins.txt", k, "the program");
        // Covers User0 through User9.
        for (int i = 0; i < 10; ++i) NeedTerm("termins.txt", "User" + std::to_string(i), "the high scores");
        struct Format {
            const char* key;
            std::map<char, int> conv;
        };
        // A format term must contain exactly these conversions and no others; BestTime with
        // "%d:%02d" passes, while one with an added "%s" fails.
        const Format formats[] = {{"BestTime", {{'d', 2}}}, {"LevelIndex", {{'d', 2}}}, {"BestScore", {{'s', 1}}}};
        for (const Format& f : formats) {
            auto it = mTerms.find(f.key);
            // An absent term is skipped here because the keys loop above already reported it.
            if (it != mTerms.end() && Conversions(it->second) != f.conv)
                Add("termins.txt", std::string(f.key) + " has the wrong placeholders: " + it->second);
        }
    }

    // Style and UI keys shared by the style file and the UI files.
    void CheckControl(const std::string& file, const std::string& name, IniSection& s, bool styleFile) {
        // Type names a control knows; a section without Type is not a control and is not checked.
        static const std::set<std::string> kKinds = {"DialogButton", "Button", "CheckBox", "RadioButton",
                                                     "Slider",       "Link",   "NumberLabel", "Image",
                                                     "Point",        "ListBox", "Edit"};
        const std::string type = Get(s, "Type");
        const std::string where = "[" + name + "]";
        if (type.empty()) return;
        if (!kKinds.count(type)) {
            Add(file, where + ": unknown Type " + type);
            return;
        }
        // Image and Point are kinds placed only in UI files, so a style section of either kind is
        // rejected.
        if (styleFile && (type == "Image" || type == "Point")) {
            Add(file, where + ": Type " + type + " is not a style");
            return;
        }
        for (const char* key : {"Image", "NormalImage", "OverImage", "DownImage", "DisabledImage", "ImageTrack",
                                "ImageThumb"}) {
            std::string v = Get(s, key);
            if (!v.empty()) NeedImage(file, v, "", where + " " + key);
        }
        // A font is accepted as a resource id or as an exact file in the archive; no extension is
        // added.
        std::string font = Get(s, "Font");
        if (!font.empty() && !IsResourceName(font) && !mPak.Has(font))
            Add(file, where + ": Font " + font + " is neither a resource id nor a font file");
        // Caption and Description belong to UI files only: a caption must be a term, and a
        // description must name a section of the style file.
        if (!styleFile) {
            std::string caption = Get(s, "Caption");
            if (!caption.empty()) NeedTerm(file, caption, where + " Caption");
            std::string desc = Get(s, "Description");
            if (!desc.empty() && !mStyles.count(desc)) Add(file, where + ": no style " + desc + " in ui/interf.txt");
        }
    }

    // Every section of the style file is recorded as a style name before its keys are checked.
    void CheckStyles() {
        IniFile_t ini;
        if (!Ini("ui/interf.txt", ini)) return;
        for (auto& [name, sec] : ini.sections) {
            mStyles.insert(name);
            CheckControl("ui/interf.txt", name, sec, true);
        }
    }

    // Under matches case-insensitively, so files in a folder written "UI" on disk are checked here
    // too.
    void CheckUiFiles() {
        for (const std::string& rel : mPak.Under("ui")) {
            if (rel == "ui/interf.txt") continue;
            IniFile_t ini;
            if (!Ini(rel, ini)) continue;
            for (auto& [name, sec] : ini.sections) CheckControl(rel, name, sec, false);
        }
    }

    void CheckTileSets() {
        IniFile_t list;
        if (!Ini("tilesets/tilesets.set", list)) return;
        // Tile set files are listed under keys "0", "1", and so on, one key per set.
        IniSection* sets = list.GetSection("Tilesets");
        if (sets->KeyCount() == 0) Add("tilesets/tilesets.set", "no tile set in section Tilesets");
        // Keys are looked up by number up to the key count, so a gap in the numbering shows up as
        // a missing key.
        for (int i = 0; i < sets->KeyCount(); ++i) {
            std::string file = Get(*sets, std::to_string(i).c_str());
            IniFile_t set;
            if (file.empty()) {
                Add("tilesets/tilesets.set", "key " + std::to_string(i) + " is missing");
                continue;
            }
            if (!Ini(file, set)) continue;
            // Fewer than 49 sections is reported, but the faces that are there are still checked
            // one by one.
            if (set.sections.size() < 49)
                Add(file, std::to_string(set.sections.size()) + " faces; a tile set needs 49");
            int w0 = 0, h0 = 0, face = 0;
            for (auto& [name, sec] : set.sections) {
                std::string sprite = Get(sec, "sprite");
                int group = sec.GetInt("group", 0);
                // The required group depends only on the face's position in section order: faces
                // 27 to 30 need group 1, faces 35 to 38 need group 2, and all others need 0; face
                // 28 needs 1 and face 31 needs 0.
                int want = (face >= 27 && face <= 30) ? 1 : (face >= 35 && face <= 38) ? 2 : 0;
                if (group != want)
                    Add(file, "[" + name + "] face " + std::to_string(face) + " has group " + std::to_string(group) +
                                  ", its place in the deck needs " + std::to_string(want));
                // The position counter advances before the picture check, so a face without a
                // picture still keeps the following faces at their proper positions.
                ++face;
                if (!mPak.Has(sprite)) {
                    Add(file, "[" + name + "]: no face picture " + sprite);
                    continue;
                }
                int w = 0, h = 0;
                // Faces must be PNGs whose header can be read; the first face that reads becomes
                // the size every later face must match.
                if (!PngSize(mPak.PathOf(sprite), w, h)) {
                    Add(file, "[" + name + "]: " + sprite + " is not a PNG");
                } else if (w0 == 0) {
                    w0 = w, h0 = h;
                } else if (w != w0 || h != h0) {
                    Add(file, "[" + name + "]: " + sprite + " is " + std::to_string(w) + "x" + std::to_string(h) +
                                  ", the first face " + std::to_string(w0) + "x" + std::to_string(h0));
                }
            }
        }
    }

    // Must run before CheckStages: the backgrounds, jewels, persons and garments collected here
    // are the only names stage files may use.
    void CheckCatalogues() {
        IniFile_t backs, jewels, pers, clothes;
        if (Ini("data/backs.txt", backs))
            for (auto& [name, sec] : backs.sections) {
                mBacks.insert(name);
                NeedImage("data/backs.txt", Get(sec, "Image"), "images/backs/", "[" + name + "]");
                // Points are "x,y" pairs separated by ';', and each must lie on a 1024 by 768
                // screen; "1024,10" is off screen, because x must be at most 1023.
                for (const std::string& p : Split(Get(sec, "Points"), ';')) {
                    int x = 0, y = 0;
                    // Anything that does not read as two integers is reported the same way as an
                    // off-screen point.
                    if (std::sscanf(p.c_str(), "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= 1024 || y >= 768)
                        Add("data/backs.txt", "[" + name + "]: point " + p + " is not on the screen");
                }
            }
        if (Ini("data/jewels.txt", jewels))
            for (auto& [name, sec] : jewels.sections) {
                mJewels.insert(name);
                NeedImage("data/jewels.txt", Get(sec, "Image"), "images/jewels/", "[" + name + "]");
            }
        if (Ini("data/Pers.txt", pers))
            for (auto& [name, sec] : pers.sections) {
                mPersons.insert(name);
                // A person needs two pictures named after its section, one under images/pers/ and
                // one under images/map/.
                if (!mPak.HasImage("images/pers/" + name)) Add("data/Pers.txt", "no portrait images/pers/" + name);
                if (!mPak.HasImage("images/map/" + name)) Add("data/Pers.txt", "no map picture images/map/" + name);
            }
        if (Ini("data/clothes.txt", clothes)) {
            std::set<std::string> categories;
            // The values of [Main], not its keys, are the allowed categories for garments.
            auto mainIt = clothes.sections.find("Main");
            if (mainIt != clothes.sections.end())
                for (auto& [k, e] : mainIt->second.keys) categories.insert(Trim(e.value));
            for (auto& [name, sec] : clothes.sections) {
                if (name == "Main") continue;
                mClothes.insert(name);
                const std::string where = "[" + name + "]";
                NeedImage("data/clothes.txt", Get(sec, "ImageRoom"), "images/clothes/", where);
                if (!categories.count(Get(sec, "Category")))
                    Add("data/clothes.txt", where + ": category " + Get(sec, "Category") + " is not in [Main]");
                // DrawInfo parts are separated by ';' and each must read as six comma-separated
                // integers.
                for (const std::string& d : Split(Get(sec, "DrawInfo"), ';')) {
                    int v[6];
                    if (std::sscanf(d.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
                        Add("data/clothes.txt", where + ": DrawInfo part " + d + " is not six numbers");
                }
            }
            // DeleteItems is checked in a second pass over all sections, so a garment may name one
            // that appears later in the file.
            for (auto& [name, sec] : clothes.sections)
                for (const std::string& d : Split(Get(sec, "DeleteItems"), ','))
                    if (!clothes.sections.count(d))
                        Add("data/clothes.txt", "[" + name + "]: DeleteItems names no garment " + d);
        }
        // Only the presence of these bonus keys is checked, not their values.
        IniFile_t settings;
        if (Ini("data/settings.txt", settings)) {
            IniSection* b = settings.GetSection("Bonuses");
            for (const char* k : {"TimeBonus", "BonusSimple", "BonusSeason", "BonusFlower", "BonusGold", "BonusMinigame"})
                if (!b->HasKey(k)) Add("data/settings.txt", std::string("[Bonuses] has no ") + k);
        }
    }

    // The hidden-object rooms: both rooms the minigames ask for, each set's
    // names in the room's item file, every item's picture there and wholly on
    // the screen below the list panel (at the top) and above the board's
    // buttons, a term for every name listed.
    static constexpr float kRoomItemsTop = 118, kRoomItemsBottom = 650;
    // Room names are looked up exactly, and item and picture paths are formed by direct
    // concatenation, so each room's Folder must end in '/'.
    void CheckRooms() {
        const std::string file = "data/rooms.txt";
        IniFile_t rooms;
        if (!Ini(file, rooms)) return;
        for (const char* name : {"ispy1", "ispy2"}) {
            auto it = rooms.sections.find(name);
            if (it == rooms.sections.end() || it->first != name) Add(file, std::string("no room [") + name + "]");
        }
        // Files the room screen loads regardless of which room is shown.
        for (const char* f : {"ui/ISpy.txt", "ui/RoomClear.txt", "data/finditem.anim", "data/ispyhint.anim"})
            if (!mPak.Has(f)) Add(file, std::string("the rooms need ") + f);
        if (!mPak.HasImage("images/minigames/ispy1/ispypanel")) Add(file, "no list panel picture");
        for (auto& [name, sec] : rooms.sections) {
            const std::string where = "[" + name + "]";
            const std::string folder = Get(sec, "Folder");
            // Each room needs a picture "back" in its folder, found with any image extension.
            if (!mPak.HasImage(folder + "back")) Add(file, where + ": no background " + folder + "back");
            if (!mPak.Has(folder + "Items.txt")) {
                Add(file, where + ": no item file " + folder + "Items.txt");
                continue;
            }
            Kavo::RoomItems items;
            // The items are read with the game's own item reader, so this check sees the same
            // names and positions the game uses.
            items.ReadItemsFile(mPak.PathOf(folder + "Items.txt").string());
            for (Kavo::Item_t* item : items.mItems) {
                int w = 0, h = 0;
                // Item pictures must be PNG files, because the size read from their header decides
                // whether they fit on the screen.
                const fs::path picture = mPak.PathOf(folder + item->mImageFile + ".png");
                if (picture.empty() || !PngSize(picture, w, h)) {
                    Add(file, where + ": no picture " + folder + item->mImageFile + ".png");
                    continue;
                }
                // The whole picture must fit across the 1024-wide screen and between the two
                // bands; an item at y 600 that is 60 high ends at 660, past 650, and is reported.
                if (item->mX < 0 || item->mY < kRoomItemsTop || item->mX + float(w) > 1024 ||
                    item->mY + float(h) > kRoomItemsBottom)
                    Add(file, where + ": item " + item->mName + " is not wholly between the list panel and the buttons");
            }
            // Sets are separated by ';' and the names within a set by ','.
            const std::vector<std::string> sets = Split(Get(sec, "Sets"), ';');
            if (sets.empty()) Add(file, where + ": no set");
            for (const std::string& set : sets) {
                const std::vector<std::string> names = Split(set, ',');
                // An oversized set is reported, but its names are still checked one by one.
                if (names.size() > 12) Add(file, where + ": a set of more than 12 names (the list shows 12)");
                for (const std::string& n : names) {
                    if (items.FindByName(n) == nullptr) Add(file, where + ": " + n + " is not in the item file");
                    NeedTerm(file, n, where + " Sets");
                }
            }
        }
    }

    // Run through CheckStages after CheckCatalogues, whose name sets it tests against; it records
    // each layout's play types for CheckLayouts.
    void CheckStageList(const std::string& listFile, bool adventure) {
        IniFile_t list;
        if (!Ini(listFile, list)) return;
        IniSection* stages = list.GetSection("Stages");
        if (stages->KeyCount() == 0) Add(listFile, "no stage in section Stages");
        // Every value of [Stages] names one stage file; the keys themselves are not used.
        for (auto& [key, e] : stages->keys) {
            const std::string file = Trim(e.value);
            IniFile_t st;
            if (!Ini(file, st)) continue;
            IniSection* main = st.GetSection("Main");
            NeedTerm(file, Get(*main, "Name"), "[Main] Name");
            if (!mBacks.count(Get(*main, "Back"))) Add(file, "[Main]: background " + Get(*main, "Back") + " is not in data/backs.txt");
            std::string pers = Get(*main, "Pers");
            if (!pers.empty() && !mPersons.count(pers)) Add(file, "[Main]: person " + pers + " is not in data/Pers.txt");
            for (const std::string& j : Split(Get(*main, "Jewels"), ','))
                if (!mJewels.count(j)) Add(file, "[Main]: jewel " + j + " is not in data/jewels.txt");
            for (const std::string& c : Split(Get(*main, "Clothes"), ','))
                if (!mClothes.count(c)) Add(file, "[Main]: garment " + c + " is not in data/clothes.txt");
            // Only the adventure list needs both lists; the simple list may leave either of them
            // empty.
            if (adventure && (Get(*main, "Jewels").empty() || Get(*main, "Clothes").empty()))
                Add(file, "[Main]: an adventure stage needs Jewels and Clothes");
            for (const std::string& d : Split(Get(*main, "Dialogs"), ','))
                if (!mPak.Has("data/dialogs/" + d + ".txt")) Add(file, "[Main]: no story dialog data/dialogs/" + d + ".txt");
            int levels = 0;
            // A section counts as a level when its name contains "Level" anywhere.
            for (auto& [name, sec] : st.sections) {
                if (name.find("Level") == std::string::npos) continue;
                ++levels;
                const std::string where = "[" + name + "]";
                NeedTerm(file, Trim(Get(sec, "Name")), where + " Name");
                std::string layout = Get(sec, "Layout");
                int type = sec.GetInt("Type", 0);
                if (type < 0 || type > 2) Add(file, where + ": Type " + std::to_string(type) + " is not 0, 1 or 2");
                // Layouts are named relative to Layouts/; a level naming a missing layout records
                // no type.
                if (!mPak.Has("Layouts/" + layout)) {
                    Add(file, where + ": no layout Layouts/" + layout);
                    continue;
                }
                // Keys are lower-cased layout names, so CheckLayouts can find them from a file
                // name in any case, and one layout used by levels of different types gathers all
                // those types.
                mLayoutTypes[Lower(layout)].insert(type);
                mLayoutUsers[Lower(layout)] = file + " " + where;
            }
            if (levels == 0) Add(file, "no level section");
        }
    }

    // The adventure list is the one whose stages must name jewels and garments.
    void CheckStages() {
        CheckStageList("stages/stages.txt", true);
        CheckStageList("stages/stagessimple.txt", false);
    }

    // Must run after CheckStages, which fills mLayoutTypes; a layout that no level names gets only
    // the checks that do not depend on play type.
    void CheckLayouts() {
        for (const std::string& rel : mPak.Under("Layouts")) {
            IniFile_t ini;
            if (!Ini(rel, ini)) continue;
            IniSection* info = ini.GetSection("info");
            // An absent count reads as 0, and 0 fails the range check below.
            const int items = info->GetInt("ITEMSCOUNT", 0), layers = info->GetInt("LAYERCOUNT", 0);
            const int rows = info->GetInt("ROWCOUNT", 0), cols = info->GetInt("COLCOUNT", 0);
            // These bounds also bound the occupancy grid below: up to 10 layers, 24 rows and 38
            // columns.
            if (items <= 0 || items > 3000 || layers < 1 || layers > 10 || rows < 2 || rows > 24 || cols < 2 ||
                cols > 38) {
                Add(rel, "[info] counts out of range");
                continue;
            }
            // One cell per layer, row and column at the largest allowed sizes, so every tile that
            // passed the bounds check indexes inside it.
            std::vector<int> grid(size_t(10) * 24 * 38, 0);
            std::map<int, int> groupTiles, goldTiles, layerTiles;
            bool bad = false;
            for (int i = 0; i < items && !bad; ++i) {
                std::string line = Get(*info, std::to_string(i).c_str());
                int l, r, c, sp, g;
                char tail;
                // Each tile is a line "layer;row;col;kind;group"; the extra %c catches trailing
                // text, so "0;1;2;3;0x" gives six fields and is rejected.
                if (std::sscanf(line.c_str(), "%d;%d;%d;%d;%d%c", &l, &r, &c, &sp, &g, &tail) != 5) {
                    Add(rel, "tile " + std::to_string(i) + ": line '" + line + "' is not five numbers");
                    bad = true;
                    break;
                }
                // A tile covers two rows and two columns, hence r + 1 < rows and c + 1 < cols; the
                // kind must be 1 to 7, the group below the layer count, and the difference col
                // minus row must stay within the stated span.
                if (l < 0 || l >= layers || r < 0 || r + 1 >= rows || c < 0 || c + 1 >= cols || sp < 1 || sp > 7 ||
                    g < 0 || g >= layers || c - r < -cols - 1 || c - r > cols - 2) {
                    Add(rel, "tile " + std::to_string(i) + " lies outside the grid or has a bad field");
                    bad = true;
                    break;
                }
                // Marks the tile's 2 by 2 cells; a tile at row 3 and column 5 takes cells (3,5),
                // (3,6), (4,5) and (4,6) on its layer.
                for (int dr = 0; dr < 2; ++dr)
                    for (int dc = 0; dc < 2; ++dc) {
                        int& cell = grid[(size_t(l) * 24 + r + dr) * 38 + c + dc];
                        // An overlap sets bad, and the outer loop then stops, so only the first
                        // overlap in the file is reported.
                        if (cell) {
                            Add(rel, "tile " + std::to_string(i) + " overlaps another");
                            bad = true;
                        }
                        cell = 1;
                    }
                // Kind 1 counts as an ordinary tile and kind 7 as a gold tile; each deal group
                // needs an even count of each.
                if (sp == 1) groupTiles[g]++;
                if (sp == 7) goldTiles[g]++;
                layerTiles[l]++;
            }
            // A layout with a bad tile gets no further checks, since its counts would be
            // incomplete.
            if (bad) continue;
            for (auto [g, n] : groupTiles)
                if (n % 2) Add(rel, "deal group " + std::to_string(g) + " has an odd number of ordinary tiles");
            for (auto [g, n] : goldTiles)
                if (n % 2) Add(rel, "deal group " + std::to_string(g) + " has an odd number of gold tiles");
            // The name after the first '/' is what stage files write, so "Layouts/b1.lay" is
            // looked up as "b1.lay".
            auto types = mLayoutTypes.find(Lower(rel.substr(rel.find('/') + 1)));
            if (types == mLayoutTypes.end()) continue;
            // The layer rule applies to boards used with Type 2; every layer index below the layer
            // count is tested, so an empty layer is also reported.
            if (types->second.count(2)) {
                for (int l = 0; l < layers; ++l)
                    if (layerTiles[l] == 0 || layerTiles[l] > 42)
                        Add(rel, "a one-collection board needs 1 to 42 tiles on every layer; layer " +
                                     std::to_string(l) + " has " + std::to_string(layerTiles[l]));
            }
            // Boards used with Type 1 must have exactly one layer.
            if (types->second.count(1) && layers != 1)
                Add(rel, "a swap-collection board is played on one layer");
        }
    }

    // Every particle scene under particles/ (the ones the game names must be
    // there) with the images and shapes its sections name, and the high-score
    // sparkles' image under images/.
    void CheckParticles() {
        // Files the game names directly, so each must exist whether or not it appears under
        // particles/.
        static const char* const kNamed[] = {
            "particles/doneitem.ini",       "particles/doneitemstrawberry.ini", "particles/doneitembilberry.ini",
            "particles/doneitemmushroom.ini", "particles/flashfxred.ini",       "particles/flashfxblue.ini",
            "particles/flashfxgreen.ini",   "particles/flashfxyellow.ini",     "particles/girlwings.ini",
            "particles/girlgreatwings2.ini", "particles/highscores.ini",       "data/remover.anim",
        };
        for (const char* rel : kNamed)
            if (!mPak.Has(rel)) Add(rel, "missing");
        // Every file under particles/ is checked, including files not in the named list.
        for (const std::string& rel : mPak.Under("particles")) {
            IniFile_t ini;
            if (!Ini(rel, ini)) continue;
            // The high-score scene names its image relative to images/, while other scenes name
            // theirs as full paths or resource ids.
            if (Lower(rel) == "particles/highscores.ini") {
                IniSection* section = ini.GetSection("Default");
                if (section == nullptr) Add(rel, "no section Default");
                else NeedImage(rel, Get(*section, "ImageFile"), "images/", "[Default] ImageFile");
                continue;
            }
            // Each section may name an image and a shape, and each name found must resolve through
            // NeedImage.
            for (auto& [name, section] : ini.sections) {
                for (const char* key : {"Image", "ShapeName"}) {
                    const std::string image = Get(section, key);
                    if (!image.empty()) NeedImage(rel, image, "", "[" + name + "] " + key);
                }
            }
        }
    }

    // The amulet can be finished by hand, every flyer kind of the tree game
    // has a path it can fly, and the memory game finds its four boards.
    void CheckMinigames() {
        // The amulet file is read with the game's own model and checked item by item.
        const std::string jewelsFile = "data/jewels.xml";
        if (!mPak.Has(jewelsFile)) {
            Add(jewelsFile, "missing");
        } else {
            Kavo::AmuletModel amulet;
            amulet.Load(0, 0, mPak.PathOf(jewelsFile).string(), nullptr);
            if (amulet.ItemCount() == 0) Add(jewelsFile, "holds no jewel");
            // Each item's picture is looked up under the model's image folder; the item's name is
            // also the location in the message.
            for (const Kavo::AmuletItem* item : amulet.mItems) {
                NeedImage(jewelsFile, item->mImageName, Kavo::AmuletModel::kImageFolder, item->mImageName);
                // Jewels must not be pickable, and stones must be placeable; a jewel is not
                // checked for placement.
                if (item->IsJewel()) {
                    if (item->mPickable) Add(jewelsFile, "jewel " + item->mImageName + " has no Removable value");
                    continue;
                }
                // A stone is placeable when any one of its places has the same x and y as one of
                // its owner jewel's places.
                bool placeable = false;
                for (const Kavo::AmuletPlace& own : item->mPlaces)
                    for (const Kavo::AmuletPlace& socket : item->mOwner->mPlaces)
                        placeable = placeable || (own.x == socket.x && own.y == socket.y);
                if (!placeable) Add(jewelsFile, "stone " + item->mImageName + " has no socket of its jewel to go to");
            }
        }
        // Each file must load with at least one section; ui/jewels.txt and UI/GreatTree.txt must
        // also hold the listed sections with Type Point, while UI/Memory.txt has no point list.
        for (const char* ui : {"ui/jewels.txt", "UI/GreatTree.txt", "UI/Memory.txt"}) {
            IniFile_t ini;
            if (!Ini(ui, ini)) continue;
            std::vector<const char*> points;
            if (std::string(ui) == "ui/jewels.txt") points = {"Puzzle"};
            if (std::string(ui) == "UI/GreatTree.txt")
                points = {"BankaProgOff", "BankaBlue", "BankaYellow", "BankaBlueSpot", "BankaYellowSpot", "BankaSpotSize"};
            for (const char* point : points) {
                auto it = ini.sections.find(point);
                if (it == ini.sections.end() || Get(it->second, "Type") != "Point")
                    Add(ui, std::string("no point ") + point);
            }
        }
        // A missing file and a file the loader rejects are reported with the same message.
        const std::string pathsFile = "data/trajectories.dat";
        Kavo::TrajectorySet paths;
        if (!mPak.Has(pathsFile) || !paths.Load(mPak.PathOf(pathsFile).string(), false)) {
            Add(pathsFile, "missing or damaged");
        } else {
            // Path names are the prefix followed by an index, so "Pollen" checks Pollen0 through
            // Pollen19 and "Insect1_" checks Insect1_0 through Insect1_4.
            const struct {
                const char* prefix;
                int count;
            } kinds[] = {{"Pollen", 20}, {"Insect1_", 5}};
            for (const auto& kind : kinds) {
                int flyable = 0;
                // One path of positive length is enough for a kind; missing or zero-length paths
                // with other indices are not reported.
                for (int j = 0; j < kind.count; ++j) {
                    const Kavo::Trajectory* path = paths.Find(kind.prefix + std::to_string(j));
                    if (path != nullptr && path->totalLength > 0) flyable++;
                }
                if (flyable == 0) Add(pathsFile, std::string("no path of positive length for ") + kind.prefix + "%d");
            }
        }
        // Boards mem001.lay to mem004.lay; level 1 is reported as game type 12, and level 4 as
        // type 15.
        for (int level = 1; level <= 4; ++level) {
            const std::string board = "Layouts/mem00" + std::to_string(level) + ".lay";
            if (!mPak.Has(board)) Add(board, "missing: the memory game of type " + std::to_string(11 + level) + " needs it");
        }
    }

    // Sound files are checked in the loose folder only, because the program reads them from beside
    // itself, not from the archive.
    void CheckSounds() {
        std::set<std::string> descriptions;
        for (const std::string& rel : mLoose.Under("sounddescr")) {
            std::string text;
            // The read result is not tested, so an unreadable description is treated as empty and
            // reported for its Group line.
            ReadText(mLoose.PathOf(rel), text);
            std::string group, wave;
            std::stringstream ss(text);
            std::string line;
            while (std::getline(ss, line)) {
                line = Trim(line);
                // Lines starting with ';' are comments, and lines without '=' are ignored.
                if (line.empty() || line[0] == ';') continue;
                size_t eq = line.find('=');
                if (eq == std::string::npos) continue;
                std::string k = Lower(Trim(line.substr(0, eq))), v = Trim(line.substr(eq + 1));
                // Keys are matched in any case, and a later Group or non-empty WaveName line
                // replaces an earlier one.
                if (k == "group") group = Lower(v);
                if (k == "wavename" && !v.empty()) wave = v;
            }
            static const std::set<std::string> kGroups = {"dialog", "effect", "world", "music", "interf"};
            // The group must be one of the five listed, compared in lower case.
            if (!kGroups.count(group)) Add(rel, "no valid Group line");
            if (!wave.empty() && !mLoose.Has("sounds/" + wave + ".ogg") && !mLoose.Has("sounds/" + wave + ".wav"))
                Add(rel, "no wave sounds/" + wave + ".ogg or .wav");
            // Descriptions are recorded by their name below sounddescr/, lower-cased and with any
            // extension kept.
            descriptions.insert(Lower(rel.substr(rel.find('/') + 1)));
        }
        // These two descriptions must exist as files named exactly "base" and "background"; a file
        // such as "base.txt" does not match.
        for (const char* d : {"base", "background"})
            if (!descriptions.count(d)) Add("sounddescr", std::string("no description ") + d);
        // Every sound the game plays by name needs a wave file, in WAV or OGG form.
        for (const char* name : kPlayedSounds)
            if (!mLoose.Has(std::string("sounds/") + name + ".wav") && !mLoose.Has(std::string("sounds/") + name + ".ogg"))
                Add("sounds", std::string("no wave for the sound ") + name);
        std::string music;
        // music.txt is read by its path under the loose root rather than through the index.
        if (!ReadText(mLoose.Root() / "sounds/music/music.txt", music)) {
            Add("sounds/music/music.txt", "missing");
        } else {
            IniFile_t ini;
            ini.Parse(music.data(), music.size(), true);
            int tracks = 0;
            // Every value of every key in every section is a comma-separated list of track names.
            for (auto& [s, sec] : ini.sections)
                for (auto& [k, e] : sec.keys)
                    for (const std::string& t : Split(e.value, ',')) {
                        ++tracks;
                        // The board plays "music/" + name: names are bare file names of this folder.
                        if (t.find('/') != std::string::npos || t.find('\\') != std::string::npos)
                            Add("sounds/music/music.txt", "track " + t + " is not a bare name");
                        else if (!mLoose.Has("sounds/music/" + t + ".ogg"))
                            Add("sounds/music/music.txt", "no track sounds/music/" + t + ".ogg");
                    }
            // A file that parses but lists no name at all is reported once.
            if (tracks == 0) Add("sounds/music/music.txt", "names no track");
        }
        for (const char* t : {"music/mainmenu", "music/puzzle"})
            if (!mLoose.Has(std::string("sounds/") + t + ".ogg")) Add("sounds", std::string("no track sounds/") + t + ".ogg");
        std::string vhw;
        // The file must contain the device line the code searches for.
        if (!ReadText(mLoose.Root() / "vhw.dat", vhw) || vhw.find("Quillory Software Triangles") == std::string::npos)
            Add("vhw.dat", "does not list the software triangle device");
        // Any vhwb.dat present is reported.
        if (mLoose.Has("vhwb.dat")) Add("vhwb.dat", "no card is refused by this game");
    }

    // The archive folder and the loose folder, each indexed once at construction.
    FileIndex mPak, mLoose;
    std::vector<Problem> mProblems;
    // Filled by CheckManifest and read by NeedImage and the Manifest accessor; keyed by id, with
    // the last duplicate winning.
    std::map<std::string, ManifestEntry> mManifest;
    // Filled by CheckTerms; empty until it runs, which would make every NeedTerm call report a
    // missing term.
    std::map<std::string, std::string> mTerms;
    std::set<std::string> mStyles, mBacks, mJewels, mPersons, mClothes;
    // Lower-cased layout name to every level Type that names it, written by CheckStageList and
    // read by CheckLayouts.
    std::map<std::string, std::set<int>> mLayoutTypes;
    std::map<std::string, std::string> mLayoutUsers;
};

}  // namespace contentcheck
