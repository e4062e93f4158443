/*
 * Holds one module-level deck of tile kinds, filled lazily: TileDeck builds it on first use unless
 * BuildTileDeck already ran, and every build rewrites the same entries in the same order.
 */
#include "board/TileDeck.h"

#include <cstddef>

namespace Kavo {

namespace {
std::array<int, kDeckSize> gDeck{};
bool gDeckBuilt = false;
}  // namespace

void BuildTileDeck() {
    // n is the next free slot; the six runs fill 108 + 4 + 16 + 4 + 8 + 4 = 144 entries, exactly
    // kDeckSize.
    int n = 0;
    auto fours = [&](int first, int last) {
        for (int k = first; k <= last; ++k)
            for (int c = 0; c < 4; ++c) gDeck[std::size_t(n++)] = k;
    };
    auto ones = [&](int first, int last) {
        for (int k = first; k <= last; ++k) gDeck[std::size_t(n++)] = k;
    };
    fours(1, 27);
    ones(28, 31);
    fours(32, 35);
    ones(36, 39);
    fours(40, 41);
    fours(42, 42);
    gDeckBuilt = true;
}

const std::array<int, kDeckSize>& TileDeck() {
    if (!gDeckBuilt) BuildTileDeck();
    return gDeck;
}

}  // namespace Kavo
