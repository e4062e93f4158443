// layoutgen: turns a layout recipe (tools/LayoutRecipe.h) into the layout
// file the board reads.
//   layoutgen RECIPE.lay OUT.txt
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/LayoutRecipe.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: layoutgen RECIPE.lay OUT.txt\n");
        return 2;
    }
    // The whole recipe is read before parsing, so a read failure exits with 1 and writes nothing.
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(argv[1], bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    layoutrecipe::Layout layout;
    std::string error;
    // Parse fills error on failure, which is printed after the recipe's path; exit code 1 here,
    // unlike the usage error's 2.
    if (!layoutrecipe::Parse(std::string(bytes.begin(), bytes.end()), layout, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Only a layout that Parse accepted reaches Write.
    if (!plat::WriteFileAtomic(argv[2], layoutrecipe::Write(layout))) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
