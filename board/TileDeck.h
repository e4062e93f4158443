#pragma once
// The deck the deals draw from: 144 kinds in a fixed order. Kinds 1..27,
// 32..35, 40..42 four times each; the one-off kinds 28..31 and 36..39 once.
#include <array>
#include <vector>

namespace Kavo {

constexpr int kDeckSize = 144;

// Fills the global deck (idempotent); Layout_t::Init calls it.
void BuildTileDeck();
// The deck in its fixed order, built on first use.
const std::array<int, kDeckSize>& TileDeck();

}  // namespace Kavo
