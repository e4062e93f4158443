/*
 * Reads the text form of paths into a TrajectorySet and writes a readable listing back. Each line
 * is split into whitespace-separated words: the first is the path name, and each later word is a
 * point, split on ':' into its position and up to four floats, with the position split on ',' into
 * two integers. Parsed paths wait in a local list and enter the set only after the whole text has
 * passed, so an error leaves the set as it was. DumpTrajectories prints the paths in set order,
 * one line per path and one per point.
 */
#include "effects/TrajectorySource.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

namespace Kavo {

namespace {

bool ParseInt(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    char* anEnd = nullptr;
    // errno is cleared first because strtol sets it only on overflow; trailing text fails, so
    // "12a" is rejected.
    errno = 0;
    const long v = std::strtol(text.c_str(), &anEnd, 10);
    if (*anEnd != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* anEnd = nullptr;
    const float v = std::strtof(text.c_str(), &anEnd);
    // Overflow gives an infinity and "nan" parses, so the finiteness test rejects both.
    if (*anEnd != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> aParts;
    size_t aStart = 0;
    // Empty fields are kept and at least one part always comes back: "1,2:" gives "1,2" and "",
    // and the empty field then fails ParseFloat.
    for (;;) {
        const size_t aPos = text.find(delimiter, aStart);
        aParts.push_back(text.substr(aStart, aPos - aStart));
        if (aPos == std::string::npos) return aParts;
        aStart = aPos + 1;
    }
}

bool ParsePoint(const std::string& token, TrajectoryPoint& p) {
    const std::vector<std::string> aFields = Split(token, ':');
    if (aFields.size() > 5) return false;
    const std::vector<std::string> anXY = Split(aFields[0], ',');
    if (anXY.size() != 2 || !ParseInt(anXY[0], p.x) || !ParseInt(anXY[1], p.y)) return false;
    // Fields after the position fill these in order: "3,4:2" sets only scale to 2 and leaves the
    // other three at their defaults.
    float* const aTargets[] = {&p.scale, &p.angle, &p.angleBlend, &p.scaleBlend};
    for (size_t i = 1; i < aFields.size(); i++)
        if (!ParseFloat(aFields[i], *aTargets[i - 1])) return false;
    return true;
}

}  // namespace

bool ParseTrajectorySource(const std::string& text, TrajectorySet& set, std::string& error) {
    std::istringstream anIn(text);
    std::string aLine;
    std::set<std::string> aNames;
    // Names already in the set count as taken, so a path in the text cannot reuse one.
    for (int i = 0; i < set.PathCount(); i++) aNames.insert(set.PathAt(i)->name);
    std::vector<std::unique_ptr<Trajectory>> aPaths;
    int aLineNumber = 0;
    while (std::getline(anIn, aLine)) {
        aLineNumber++;
        // Stripping the carriage return lets CRLF text parse; the line number counts every line,
        // skipped ones included.
        if (!aLine.empty() && aLine.back() == '\r') aLine.pop_back();
        std::istringstream aWords(aLine);
        std::string aName;
        // >> skips leading blanks, so an indented ';' line is a comment too; a blank line yields
        // no word and is skipped.
        if (!(aWords >> aName) || aName[0] == ';' || aName[0] == '#') continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(aLineNumber) + ": " + what;
            return false;
        };
        // A name may fill at most 19 of the file's 20 name bytes, which leaves room for a
        // terminating NUL.
        if (aName.size() >= kTrajectoryNameBytes)
            return fail("name '" + aName + "' is longer than 19 bytes");
        if (!aNames.insert(aName).second) return fail("name '" + aName + "' is given twice");
        auto aPath = std::make_unique<Trajectory>();
        aPath->name = aName;
        std::string aToken;
        while (aWords >> aToken) {
            TrajectoryPoint p;
            if (!ParsePoint(aToken, p))
                return fail("point '" + aToken + "' is not x,y in whole pixels (with :scale:angle:angleBlend:scaleBlend)");
            aPath->points.push_back(p);
        }
        if (aPath->points.empty()) return fail("path '" + aName + "' has no points");
        aPath->pointCount = uint32_t(aPath->points.size());
        // Lengths are computed here rather than taken from the text, so totalLength matches the
        // points.
        TrajectorySet::ComputeSegmentLengths(*aPath);
        aPaths.push_back(std::move(aPath));
    }
    for (auto& aPath : aPaths) set.AddPath(std::move(aPath));
    return true;
}

std::string DumpTrajectories(const TrajectorySet& set) {
    std::string anOut;
    char aLine[256];
    for (int i = 0; i < set.PathCount(); i++) {
        const Trajectory* aPath = set.PathAt(i);
        std::snprintf(aLine, sizeof(aLine), "path %s: %u points, total length %.4f\n",
                      aPath->name.c_str(), aPath->pointCount, double(aPath->totalLength));
        anOut += aLine;
        for (size_t k = 0; k < aPath->points.size(); k++) {
            const TrajectoryPoint& p = aPath->points[k];
            std::snprintf(aLine, sizeof(aLine),
                          "  %zu: %d,%d scale %g angle %g angleBlend %g scaleBlend %g length %.4f\n", k,
                          p.x, p.y, double(p.scale), double(p.angle), double(p.angleBlend),
                          double(p.scaleBlend), double(p.length));
            anOut += aLine;
        }
    }
    return anOut;
}

}  // namespace Kavo
