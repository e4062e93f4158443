// contentcheck: the content build's last step before packing. Reports every
// dangling reference of the staged content, each with the data file that
// names it, and fails when there is one.
//   contentcheck PAKFOLDER LOOSEFOLDER
#include <cstdio>

#include "tools/ContentCheck.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: contentcheck PAKFOLDER LOOSEFOLDER\n");
        return 2;
    }
    contentcheck::Checker checker(argv[1], argv[2]);
    auto problems = checker.Run();
    for (const auto& p : problems) std::fprintf(stderr, "data: %s: %s\n", p.file.c_str(), p.what.c_str());
    if (!problems.empty()) {
        std::fprintf(stderr, "contentcheck: %zu problem(s)\n", problems.size());
        return 1;
    }
    return 0;
}
