#pragma once
// Every "random order" of the board goes through RandomOrder, so that a seed
// of the C runtime generator replays a game exactly.
//
// Algorithm (Fisher-Yates from the end): for i = n - 1 down to 1, swap
// element i with element CrtRand() % (i + 1). One generator call per element
// after the first; nothing is drawn for lists of 0 or 1 entries.
#include <utility>
#include <vector>

#include "platform/CrtRand.h"

namespace Kavo {

template <typename T>
void RandomOrder(std::vector<T>& list) {
    for (size_t i = list.size(); i > 1; --i) {
        size_t j = size_t(plat::CrtRand()) % i;
        std::swap(list[i - 1], list[j]);
    }
}

}  // namespace Kavo
