// The process entry of the game.
#include "game/GameApp.h"

namespace Kavo {
extern int gGameExitCode;
}

namespace {

Kavo::KavoAppBase* Create() { return new Kavo::GameApp(); }

}  // namespace

int main(int argc, char** argv) {
    const int code = Kavo::KavoMain(argc, argv, Create);
    return code != 0 ? code : Kavo::gGameExitCode;
}
