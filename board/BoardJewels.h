#pragma once
// Jewels hidden on the board: the catalogue of jewel kinds ("data/jewels.txt")
// and the jewels of the running level, which fade in one by one some time
// after the level starts and are found by a click where no tile covers them.
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class MemoryImage;

struct JewelKind {
    std::string mName;       // the section name
    std::string mImageName;  // key "Image"
    MemoryImage* mImage = nullptr;  // loaded after start-up; not owned here
    int mIndex = 0;
};

class JewelCatalogue {
public:
    // Empties the catalogue and reads one kind per section (sections come in
    // ascending name order, letter case ignored).
    void Load(const std::string& path);
    void Parse(const std::string& text);
    // A resource id names a resource image; any other name a file under
    // "images/jewels/" through the application's image loader. Images loaded
    // from files belong to the catalogue.
    void LoadImages();
    // The kind of exactly that name, or null.
    const JewelKind* FindByName(const std::string& name) const;
    void Clear();
    ~JewelCatalogue();

    std::vector<JewelKind> mKinds;
    std::vector<MemoryImage*> mOwnedImages;
};

JewelCatalogue& TheJewelCatalogue();

struct BoardJewel {
    int mX = 0, mY = 0;  // top-left corner of the image
    int mKind = 0;
    int mType = 0;  // 1 clothes jewel, 0 score jewel
    bool mFound = false;
    FadingPicture mPicture;
};

class JewelInGameListener {
public:
    virtual ~JewelInGameListener() = default;
    virtual void OnJewelFound(BoardJewel* jewel) = 0;
    virtual void OnJewelShown() = 0;
};

class BoardJewels {
public:
    // count0 score jewels and count1 clothes jewels on the positions, of
    // kinds chosen among the names. Names the catalogue does not hold are
    // skipped (with a message); kinds without an image give no jewel.
    void Place(int count0, int count1, const std::vector<Point>& positions, const std::vector<std::string>& names);
    void Update();
    void Draw(Graphics* g);
    // Finds the first hidden-but-visible jewel under the point.
    bool HitTest(int x, int y);
    void Clear() { mJewels.clear(); }

    JewelInGameListener* mListener = nullptr;
    int mStartCountdown = 1000;
    int mDelayMin = 0;
    int mDelayMax = 1;
    // Pointers so that a jewel keeps its address (its picture is not movable).
    std::vector<std::unique_ptr<BoardJewel>> mJewels;
    bool mShown = false;
    JewelCatalogue* mCatalogue = nullptr;  // the game's catalogue unless set
};

}  // namespace Kavo
