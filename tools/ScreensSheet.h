#pragma once
// The screens sheet: a set of same-sized screenshots reduced to a quarter
// (each 4 x 4 block averaged) and laid out four to a row on one picture,
// each under its file name, so a whole walk through the game can be looked
// over at once.
#include <string>
#include <vector>

namespace ScreensSheet {

// Writes the sheet of the pictures to `out` (PNG). Pictures that cannot be
// read are named on stderr and left out; false when none could be read or
// the sheet cannot be written.
bool Write(const std::string& out, const std::vector<std::string>& pictures);

}  // namespace ScreensSheet
