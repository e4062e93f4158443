#include <cstdio>

int main() {
    std::fprintf(stderr,
                 "Quillory: the framework is built, but the game screens are not built yet.\n");
    return 0;
}
