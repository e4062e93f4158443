// playerfile: prints the game's save files, one "key value" line per field.
//   playerfile show FILE
// FILE is "users.dat", "scoretable.dat" or a player file. A damaged file
// prints the reason on stderr and exits with 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tools/PlayerFileShow.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "show") != 0) {
        std::fprintf(stderr, "usage: playerfile show FILE\n");
        return 2;
    }
    const std::string path = argv[2];
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
        std::fprintf(stderr, "playerfile: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string out, error;
    if (!playerfile::Show(bytes, playerfile::KindOf(path), out, error)) {
        std::fprintf(stderr, "playerfile: %s is damaged: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}
