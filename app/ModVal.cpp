/*
 * Tracks every M(...) use site in one linked list built while statics are constructed, and gives
 * each evaluated site a record in a registry keyed by file, line and place on the line. ModValInt
 * and ModValFloat register a site on its first evaluation and then read its record through the
 * cached pointer. ReparseModValues re-reads each file that has an evaluated site, finds the uses
 * with the scanner, parses their arguments in the order string, integer, decimal, and writes the
 * results into the same records. Errors stop the reload and are shown in message boxes.
 */
#include "app/ModVal.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/WinDefs.h"

namespace Kavo {

namespace {

// Constant-initialised, so sites constructed before anything else still link.
ModValSite* gFirstSite = nullptr;

// Orders the keys by file, then line, then place on the line.
struct ValueKey {
    std::string file;
    int line;
    int order;
    bool operator<(const ValueKey& o) const {
        return std::tie(file, line, order) < std::tie(o.file, o.line, o.order);
    }
};

// Reached only through GetRegistry, so it exists before any site is evaluated.
struct Registry {
    // Files with at least one evaluated value, by the compiler's name.
    std::map<std::string, bool> usedFiles;
    // Records never move: sites point into this map.
    std::map<ValueKey, ModValRecord> values;
    // Newest source time seen, 0 until the first reload.
    int newestSourceTime = 0;
    bool reloaded = false;
};

// Built on first call, so a site evaluated during another unit's static initialisation still finds
// it.
Registry& GetRegistry() {
    // Never destroyed: sites may be read by other objects' destructors at exit.
    static Registry* registry = new Registry;
    return *registry;
}

// The site's place among the sites of its line in the same translation unit.
int OrderOnLine(const ModValSite& site) {
    // Counts the sites of the same file, line and unit whose counter is lower. For `a = M(1) +
    // M2(3);` the first site gets 0 and the second 1, matching the order in which the scanner
    // meets the uses on that line. Sites of a header included by several units each count only
    // within their own unit, so they get equal orders and share one record.
    int order = 0;
    for (const ModValSite* s = gFirstSite; s != nullptr; s = s->next) {
        if (s != &site && s->info.line == site.info.line && s->info.counter < site.info.counter &&
            std::strcmp(s->info.file, site.info.file) == 0 && std::strcmp(s->info.unit, site.info.unit) == 0)
            ++order;
    }
    return order;
}

// Returns false without touching the site, so the next evaluation tries again.
bool RegisterModVal(ModValSite* site) {
    // A static site is zero-filled until its constructor runs, so a null file means the
    // constructor has not yet copied in its info.
    if (site->info.file == nullptr) return false;  // evaluated before its own construction
    Registry& r = GetRegistry();
    r.usedFiles[site->info.file] = true;
    // std::map nodes are never relocated by later inserts, so the stored pointer stays valid; when
    // a reload already filled this key, the site picks up the edited value at once.
    site->record = &r.values[ValueKey{site->info.file, site->info.line, OrderOnLine(*site)}];
    return true;
}

// Whether any site of the program stands at (file, line, order).
bool HasSiteAt(const std::string& file, int line, int order) {
    // Lets the reload skip matches the scanner finds that belong to no site, such as M( inside
    // disabled code.
    for (const ModValSite* s = gFirstSite; s != nullptr; s = s->next)
        if (s->info.line == line && file == s->info.file && OrderOnLine(*s) == order) return true;
    return false;
}

bool HasAnySite(const std::string& file) {
    for (const ModValSite* s = gFirstSite; s != nullptr; s = s->next)
        if (file == s->info.file) return true;
    return false;
}

// Goes through the application's box when there is an application object, else the platform box
// with no owner window.
int ShowBox(const std::string& text, const std::string& caption, unsigned type) {
    if (gAppBase != nullptr) return gAppBase->MsgBox(text, caption, type);
    return plat::MessageBox(nullptr, text, caption, type);
}

// The compiler may name a file relative to the folder it ran in.
std::string ResolveSourcePath(const std::string& file) {
#ifdef QUILLORY_BUILD_DIR
    // Only a relative path that does not exist from the current folder is joined to the build
    // folder; absolute or found paths are returned unchanged.
    if (!file.empty() && file[0] != '/' && !plat::FileExists(file))
        return std::string(QUILLORY_BUILD_DIR) + "/" + file;
#endif
    return file;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The cast keeps a negative char from reaching isalpha, whose argument must fit unsigned char or
// be EOF.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Pushes the site at the head of the list; this runs during static initialisation.
ModValSite::ModValSite(const ModValSiteInfo& siteInfo) : info(siteInfo) {
    next = gFirstSite;
    if (gFirstSite != nullptr) gFirstSite->prev = this;
    gFirstSite = this;
}

ModValSite::~ModValSite() {
    // With no previous site the site is either the head, which then moves on, or not in the list.
    if (prev != nullptr) prev->next = next;
    else if (gFirstSite == this) gFirstSite = next;
    if (next != nullptr) next->prev = prev;
}

int ModValInt(ModValSite* site, int defaultValue) {
    // After the first successful registration the record is read directly, with no map lookup.
    if (site->record == nullptr && !RegisterModVal(site)) return defaultValue;
    return site->record->hasValue ? site->record->intValue : defaultValue;
}

double ModValFloat(ModValSite* site, float defaultValue) {
    if (site->record == nullptr && !RegisterModVal(site)) return defaultValue;
    // A record holding a string form has hasValue set but a double of 0, so the site returns 0.0.
    return site->record->hasValue ? site->record->doubleValue : double(defaultValue);
}

ModValScan ScanModValSource(const std::string& text, const std::string& file) {
    ModValScan scan;
    enum class State { Code, Literal, LineComment, BlockComment };
    State state = State::Code;
    char quote = 0;
    int startLine = 0;  // where the open literal or comment began
    int lineNo = 0;
    size_t pos = 0;
    // Reads line by line, carrying the state across lines so an open block comment or a continued
    // literal or comment goes on in the next line.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Drops a carriage return so CRLF files scan like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lineNo;
        const bool endsInBackslash = !line.empty() && line.back() == '\\';
        const size_t n = line.size();
        // A continued line comment swallows the whole line; it ends on the first line without a
        // final backslash.
        if (state == State::LineComment) {
            if (!endsInBackslash) state = State::Code;
            continue;
        }
        size_t i = 0;
        // The order restarts on each line, in step with OrderOnLine.
        int order = 0;
        while (i < n) {
            if (state == State::BlockComment) {
                size_t close = line.find("*/", i);
                if (close == std::string::npos) break;
                i = close + 2;
                state = State::Code;
                continue;
            }
            if (state == State::Literal) {
                while (i < n && line[i] != quote) i += (line[i] == '\\') ? 2 : 1;
                if (i >= n) break;
                ++i;
                state = State::Code;
                continue;
            }
            const char c = line[i];
            if (c == '"' || c == '\'') {
                state = State::Literal;
                quote = c;
                startLine = lineNo;
                ++i;
                continue;
            }
            // The rest of the line is a comment; only a final backslash makes it go on into the
            // next line.
            if (c == '/' && i + 1 < n && line[i + 1] == '/') {
                if (endsInBackslash) {
                    state = State::LineComment;
                    startLine = lineNo;
                }
                break;
            }
            if (c == '/' && i + 1 < n && line[i + 1] == '*') {
                state = State::BlockComment;
                startLine = lineNo;
                i += 2;
                continue;
            }
            // Accepts M or M1 to M9 directly before '(' and not after a letter. For `x =
            // M2(0.5f);` the argument is "0.5f);". Everything after the '(' is kept, and scanning
            // resumes there so a nested use on the same line is found too.
            if (c == 'M' && (i == 0 || !IsLetter(line[i - 1]))) {
                size_t open = i + 1;
                if (open < n && line[open] >= '1' && line[open] <= '9') ++open;
                if (open < n && line[open] == '(') {
                    scan.uses.push_back(ModValUse{lineNo, order++, line.substr(open + 1)});
                    i = open + 1;
                    continue;
                }
            }
            ++i;
        }
        // A literal goes on in the next line only after a final backslash.
        if (state == State::Literal && !endsInBackslash) {
            scan.error = StrFormat("ERROR in %s on line %d: Error parsing quotes", file.c_str(), lineNo);
            return scan;
        }
    }
    // Text that ends inside a literal or comment reports the line where it opened.
    if (state == State::Literal)
        scan.error = StrFormat("ERROR in %s on line %d: Error parsing quotes", file.c_str(), startLine);
    else if (state == State::LineComment)
        scan.error = StrFormat("ERROR in %s on line %d: Error parsing c++ comment", file.c_str(), startLine);
    else if (state == State::BlockComment)
        scan.error = StrFormat("ERROR in %s on line %d: Error parsing c comment", file.c_str(), startLine);
    return scan;
}

bool ParseModValString(const std::string& argument, std::string& out) {
    out.clear();
    if (argument.empty() || argument[0] != '"') return false;
    std::string s;
    size_t i = 1;
    for (;; ++i) {
        if (i >= argument.size()) return false;
        const char c = argument[i];
        if (c == '"') break;
        if (c != '\\') {
            s += c;
            continue;
        }
        if (++i >= argument.size()) return false;
        switch (argument[i]) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            default: return false;
        }
    }
    for (++i; i < argument.size(); ++i)
        if (argument[i] != ' ' && argument[i] != '\t') break;
    out = s;
    return true;
}

bool ParseModValInt(const std::string& argument, int& out) {
    out = 0;
    if (argument.empty()) return false;
    // Named integers would be looked up here; the program defines none.
    if (IsLetter(argument[0]) || argument[0] == '_') return false;
    const size_t close = argument.find(')');
    if (close == std::string::npos || close == 0) return false;
    // The integer is the text before the first ')'. For "12) + M(3)" that is "12".
    const std::string number = argument.substr(0, close);
    // A lone sign or hex prefix with no digits is turned down before conversion.
    if (number == "-" || number == "0x" || number == "0X") return false;
    return StringToInt(number, out);
}

bool ParseModValDouble(const std::string& argument, double& out) {
    out = 0.0;
    size_t i = 0;
    // Accepts an optional minus, at least one digit, an optional fraction and an optional f, then
    // ')'. For "0.5f);" the number is "0.5".
    if (i < argument.size() && argument[i] == '-') ++i;
    const size_t digits = i;
    while (i < argument.size() && std::isdigit(static_cast<unsigned char>(argument[i]))) ++i;
    if (i == digits) return false;
    if (i < argument.size() && argument[i] == '.') {
        ++i;
        while (i < argument.size() && std::isdigit(static_cast<unsigned char>(argument[i]))) ++i;
    }
    const size_t numberEnd = i;
    if (i < argument.size() && argument[i] == 'f') ++i;
    if (i >= argument.size() || argument[i] != ')') return false;
    return StringToDouble(argument.substr(0, numberEnd), out);
}

bool ReparseModValues() {
    Registry& r = GetRegistry();
    if (!r.reloaded) {
        r.reloaded = true;
        // The first reload takes the program file's write time as its baseline, so only sources
        // saved after the build count as changed.
        r.newestSourceTime = GetFileWriteTime(plat::GetProgramPath());
    }
    bool changed = false;
    std::string parsed;
    // usedFiles is a std::map, so files are visited in name order.
    for (const auto& [file, used] : r.usedFiles) {
        // A file whose sites are all gone (a test's, or an unloaded module's)
        // has nothing left to give a value to.
        if (!used || !HasAnySite(file)) continue;
        const std::string path = ResolveSourcePath(file);
        const int t = GetFileWriteTime(path);
        // Each newer file raises the baseline, so the next reload reports a change only for edits
        // made since this one.
        if (t > r.newestSourceTime) {
            r.newestSourceTime = t;
            changed = true;
        }
        if (!parsed.empty()) parsed += "\r\n  ";
        parsed += file;
        std::string text;
        // Values already written for earlier files stay in force when this file cannot be read.
        if (!ReadWholeFile(path, text)) {
            ShowBox("ERROR: Unable to open " + file + " for reparsing.", "MODVAL ERROR!", plat::MB_OK | plat::MB_ICONERROR);
            return false;
        }
        const ModValScan scan = ScanModValSource(text, file);
        for (const ModValUse& use : scan.uses) {
            if (!HasSiteAt(file, use.line, use.order)) continue;
            ModValRecord value;
            // A string leaves the integer and decimal forms at 0.
            if (ParseModValString(use.argument, value.stringValue)) {
            } else if (ParseModValInt(use.argument, value.intValue)) {
                // An integer also fills the decimal form, so M(2) on a float value reads as 2.0.
                value.doubleValue = value.intValue;
            } else if (!ParseModValDouble(use.argument, value.doubleValue)) {
                ShowBox(StrFormat("ERROR in %s on line %d.  Parsing Error.", file.c_str(), use.line), "MODVAL ERROR",
                        plat::MB_OK | plat::MB_ICONERROR);
                return false;
            }
            value.hasValue = true;
            r.values[ValueKey{file, use.line, use.order}] = value;
        }
        // The uses found before a scan error have already been applied.
        if (!scan.error.empty()) {
            ShowBox(scan.error, "MODVAL ERROR", plat::MB_OK | plat::MB_ICONERROR);
            return false;
        }
    }
    // With no newer file the values were still re-read and applied, but the warning is shown and
    // false is returned.
    if (changed) return true;
    ShowBox("WARNING: No file changes detected.  Files parsed: \r\n  " + (parsed.empty() ? std::string("none") : parsed),
            "MODVAL WARNING!", plat::MB_OK | plat::MB_ICONWARNING);
    return false;
}

}  // namespace Kavo
