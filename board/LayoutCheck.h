#pragma once
// Things a layout may legally hold but that play badly: odd deal groups,
// overlapping tiles, a stacked pair alone in its group, one-collection layers
// of more than 42 tiles or with gaps, tiles off the 1024 x 768 screen.
#include <string>
#include <vector>

namespace Kavo {

class Layout_t;

// One line per finding, for a model just loaded; gameType as a level gives it
// (0 plain, 1 swap-collection, 2 one-collection).
std::vector<std::string> CheckLayout(const Layout_t& model, int gameType);

}  // namespace Kavo
