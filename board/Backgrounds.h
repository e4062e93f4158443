#pragma once
// The stage backgrounds ("data/backs.txt"): for each, the picture under
// "images/backs/" and the points where jewels may lie; and the one picture
// the board draws behind its tiles.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

namespace Kavo {

struct BackgroundSet {
    std::string mImage;
    std::vector<Point> mPoints;  // screen pixels, in file order
};

class BackgroundRegistry {
public:
    // An unreadable file leaves the registry empty.
    void Load(const std::string& path);
    void Parse(const std::string& text);
    // The named background becomes the current picture; an unknown name
    // changes nothing, the current one again loads nothing.
    void Select(const std::string& name);
    // Null when there is no such background.
    const BackgroundSet* Find(const std::string& name) const;
    void Clear() { mSets.clear(); }

    std::map<std::string, std::unique_ptr<BackgroundSet>> mSets;
    Picture mCurrent;
};

BackgroundRegistry& TheBackgrounds();

}  // namespace Kavo
