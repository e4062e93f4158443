// The program side of the message-box tests, run as its own program on a
// private X server: it takes the session's end as the game does (SIGTERM),
// shows one box titled "Box test" and ends with the box's answer.
//
//   message_box_client TYPE [early]
//
// TYPE is the box's type (buttons and icon, MB_* values, decimal). With
// "early" the program sends itself a SIGTERM before it shows the box. Exit
// codes: the answer (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, ...), 77 no
// display, 64 wrong arguments.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Desktop.h"
#include "platform/Window.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return 64;
    const unsigned type = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const bool early = argc == 3 && std::string(argv[2]) == "early";
    if (!plat::InitVideo()) return 77;
    plat::InstallSessionEndHandler();
    if (early) std::raise(SIGTERM);
    const int answer = plat::MessageBox(nullptr, "A box of the message-box test.", "Box test", type);
    std::printf("answer %d\n", answer);
    plat::ShutdownVideo();
    return answer;
}
