// The board's catalogues from untrusted text: the input is read as the jewel
// catalogue and as the background list; jewels are then placed on every
// background's points with the catalogue's names (and one unknown name), run
// through their fade-in and clicked at every point.
#include <cstdint>
#include <string>
#include <vector>

#include "board/Backgrounds.h"
#include "board/BoardJewels.h"
#include "graphics/MemoryImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Kavo::JewelCatalogue catalogue;
    catalogue.Parse(text);
    Kavo::MemoryImage image;
    image.Create(8, 6);
    std::vector<std::string> names;
    for (size_t i = 0; i < catalogue.mKinds.size(); ++i) {
        if (i % 2 == 0) catalogue.mKinds[i].mImage = &image;  // some kinds without an image
        names.push_back(catalogue.mKinds[i].mName);
    }
    names.push_back("no such jewel");
    Kavo::BackgroundRegistry backs;
    backs.Parse(text);
    for (const auto& [name, set] : backs.mSets) {
        (void)backs.Find(name);
        Kavo::BoardJewels jewels;
        jewels.mCatalogue = &catalogue;
        jewels.Place(int(size % 5), int(size % 3), set->mPoints, names);
        jewels.mStartCountdown = 1;
        for (int t = 0; t < 3; ++t) jewels.Update();
        for (auto& jewel : jewels.mJewels) jewel->mPicture.mAlpha = 255;
        for (const Kavo::Point& p : set->mPoints) (void)jewels.HitTest(p.mX, p.mY);
    }
    return 0;
}
