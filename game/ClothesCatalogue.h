#pragma once
// The garments the heroine can win ("data/clothes.txt") and the dressed
// figure that wears a set of them. Section "Main" names the categories (its
// values, in key order); every other section is one garment.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/DrawObject.h"
#include "effects/EffectWings.h"

class IniFile_t;

namespace Kavo {

class Graphics;
class Image;

// Where a garment's image is drawn, relative to the figure. The four ints
// after the offset are kept as the file gives them.
struct ClothesDrawPosition {
    float mX = 0;
    float mY = 0;
    int mValues[4] = {};
};

struct ClothesItem {
    bool mAvailable = true;  // can still be won; not saved
    int mDrawCount = 0;
    int mZOrder = 0;  // lower is drawn first
    std::string mName;
    bool mReplace = false;  // putting it on takes off its category
    std::vector<std::string> mTakesOff;
    int mCategory = 0;
    Image* mImage = nullptr;  // not owned
    std::string mImageName;
    std::vector<ClothesDrawPosition> mDrawPositions;
    int mIndex = 0;
    int mJewelCost = 20;
};

class ClothesCatalogue {
public:
    ClothesCatalogue();
    ~ClothesCatalogue();
    ClothesCatalogue(const ClothesCatalogue&) = delete;
    ClothesCatalogue& operator=(const ClothesCatalogue&) = delete;

    // False when the file cannot be read.
    bool Load(const std::string& path);
    // From a document already read; false when it has no section.
    bool Load(IniFile_t& file);
    // Gives every garment its image: a resource of that name, else
    // "images/clothes/" + the image name; a failed load leaves none.
    void LoadImages();
    void Clear();

    // Searches the categories in order; null when none.
    ClothesItem* FindByName(const std::string& name) const;
    ClothesItem* ItemByIndex(int index) const;
    // The item's position, 0 when it is not in the catalogue.
    int IndexOf(const ClothesItem* item) const;
    int Count() const { return static_cast<int>(mItems.size()); }

    std::vector<std::map<std::string, ClothesItem*>> mCategoryMaps;
    std::map<std::string, int> mCategoryIndex;
    std::vector<std::unique_ptr<ClothesItem>> mItems;

private:
    std::vector<std::unique_ptr<Image>> mLoadedImages;  // the images read from files
};

// The one catalogue of the game.
ClothesCatalogue& TheClothesCatalogue();

// The heroine wearing a set of garments, drawn in z order.
class DressedGirl {
public:
    // False for null or a garment already worn. A replacing garment takes off
    // its category first; then every garment it names is taken off.
    bool PutOn(ClothesItem* item);
    void TakeOff(ClothesItem* item, bool sort);
    void Clear() { mWorn.clear(); }
    void Sort();
    bool IsWorn(const ClothesItem* item) const;
    // The wings, each worn garment with an image once per draw position,
    // then the figure's effects.
    void Draw(Graphics* g);
    // The wings and the figure's effects move on.
    void Update();
    void UpdateF(float frac);
    // Wings at (x + 135, y + 118), replacing any the figure had.
    void AddWings();

    std::vector<ClothesItem*> mWorn;  // not owned, by z order
    ObjectsManager mEffects;          // effects shown on the figure
    std::unique_ptr<EffectWings> mWings;
    int mX = 0;
    int mY = 0;
};

}  // namespace Kavo
