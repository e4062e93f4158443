// Text data files: line reader, list splitting, number parsing, path joining
// and wildcard matching over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Common.h"
#include "resources/StgPath.h"
#include "resources/StrParse.h"

// The loop ends when NextLine returns null. Each line is split on commas, and every piece goes
// through the int, double and hex parsers; their results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    com_string::StrParser_t parser(reinterpret_cast<const char*>(data), int(size));
    std::vector<std::string> pieces;
    std::string previous;
    while (char* line = parser.NextLine()) {
        SplitString(line, ',', pieces);
        for (const std::string& p : pieces) {
            int i;
            double d;
            Kavo::StringToInt(p, i);
            Kavo::StringToDouble(p, d);
            Kavo::HexStringToInt(p, i);
        }
        std::string s = line;
        // previous holds the prior line's text after trimming and path splitting, so each line is
        // joined with the one before it.
        Kavo::GetPathFrom(s, previous);
        Kavo::GetFileName(s, true);
        Kavo::Trim(s);
        // Lines of 64 characters or more on either side skip the match. The pattern is the
        // previous text, copied into a char buffer with a NUL added for CleanWildcard.
        if (s.size() < 64 && previous.size() < 64) {
            std::vector<char> pat(previous.begin(), previous.end());
            pat.push_back('\0');
            MatchWildcard(s.c_str(), CleanWildcard(pat.data(), true), false);
        }
        SplitStgPath(s, &previous);
        previous = s;
    }
    return 0;
}
