// The four board models of the game, each made on first use.
#include "board/Layout.h"
#include "board/LayoutMemory.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"

namespace Kavo {

Layout_t& GetBoardModel() {
    static Layout_t model;
    return model;
}

LayoutMemory_t& GetMemoryBoardModel() {
    static LayoutMemory_t model;
    return model;
}

LayoutOneColl_t& GetOneCollBoardModel() {
    static LayoutOneColl_t model;
    return model;
}

LayoutSwapColl_t& GetSwapCollBoardModel() {
    static LayoutSwapColl_t model;
    return model;
}

}  // namespace Kavo
