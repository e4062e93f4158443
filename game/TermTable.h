#pragma once
// The texts the player reads, by key, from "termins.txt" (a sectioned text
// file whose section names mean nothing), and a formatter for texts that
// carry printf-style conversions.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Kavo {

class TermTable {
public:
    // The one table, created empty on first use.
    static TermTable* Instance();
    // Deletes the table; the next Instance() starts a new empty one.
    static void Release();

    // Adds every key of every section, its value trimmed; a key in several
    // sections takes the value of the section that comes last in the
    // reader's (case-insensitive) order of section names. False, with the
    // table unchanged, when the file yields no section.
    bool Load(const std::string& path);
    // The text of the key (keys compare byte by byte), or the key itself.
    std::string GetText(const std::string& key) const;

private:
    std::map<std::string, std::string> mTexts;
};

// An argument of FormatTerm: a number or a text.
using TermArg = std::variant<int, std::string>;

// Formats a text that comes from a data file. It accepts literal text, "%%",
// d/i/u with the flags "-0+ ", a width and a precision of at most two digits
// each, taking an int argument, and s with "-", width and precision, taking
// a text argument; each conversion takes the next argument. Anything else
// (another conversion, '*', a length modifier, a missing argument, a type
// that does not match, a lone '%' at the end) gives the text unchanged.
// Arguments left over are ignored.
std::string FormatTerm(const std::string& text, const std::vector<TermArg>& args);

}  // namespace Kavo
