// Builds trajectory files from their text source, with the segment lengths the
// game measures, or lists a trajectory file.
//   trajgen SOURCE OUT     one path per line: name x,y[:scale:angle:angleBlend:scaleBlend] ...
//   trajgen --dump FILE    names, points and lengths
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/TrajectorySource.h"
#include "platform/Files.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: trajgen SOURCE OUT\n       trajgen --dump FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string aFirst = argv[1], aSecond = argv[2];
    if (aFirst == "--dump") {
        Kavo::TrajectorySet aSet;
        if (!aSet.Load(aSecond, false)) {
            std::fprintf(stderr, "trajgen: %s cannot be read or is damaged\n", aSecond.c_str());
            return 1;
        }
        std::fputs(Kavo::DumpTrajectories(aSet).c_str(), stdout);
        return 0;
    }
    std::ifstream anIn(aFirst, std::ios::binary);
    if (!anIn) {
        std::fprintf(stderr, "trajgen: cannot read %s\n", aFirst.c_str());
        return 1;
    }
    std::stringstream aText;
    aText << anIn.rdbuf();
    Kavo::TrajectorySet aSet;
    std::string anError;
    if (!Kavo::ParseTrajectorySource(aText.str(), aSet, anError)) {
        std::fprintf(stderr, "trajgen: %s: %s\n", aFirst.c_str(), anError.c_str());
        return 1;
    }
    const std::vector<uint8_t> aBytes = aSet.Serialize();
    if (!plat::WriteFileAtomic(aSecond, aBytes.data(), aBytes.size())) {
        std::fprintf(stderr, "trajgen: cannot write %s\n", aSecond.c_str());
        return 1;
    }
    std::printf("trajgen: %d paths written to %s\n", aSet.PathCount(), aSecond.c_str());
    return 0;
}
