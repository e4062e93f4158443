// The process entry of the game.
#include "game/GameApp.h"

namespace {

Kavo::KavoAppBase* Create() { return new Kavo::GameApp(); }

}  // namespace

int main(int argc, char** argv) { return Kavo::KavoMain(argc, argv, Create); }
