/*
 * Builds a room from its definition and runs its search. Setup reads the items and the
 * comma-separated sets, can pick a set at random, and marks that set's items as searched.
 * LoadImages must follow Setup: it needs the definition, and it removes set items that have no
 * image or lie off the screen. After that, Click turns a hit on a searched item into a find
 * reported to the listener. RemainingCount, PickHintItem and SetNames give the screen what it
 * needs from the items' flags.
 */
#include "minigames/ISpy/Room.h"

#include "app/KavoAppBase.h"
#include "board/RandomOrder.h"
#include "effects/Picture.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "platform/CrtRand.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

// The screen the room is shown on: the application's, 1024 x 768 without one.
Rect ScreenRect() {
    if (gAppBase != nullptr) return Rect(0, 0, gAppBase->mWidth, gAppBase->mHeight);
    return Rect(0, 0, 1024, 768);
}

bool TouchesScreen(const Rect& r, const Rect& screen) {
    // Coordinates are held inside +-100000 and image sizes are ints: the
    // sums fit in 64 bits.
    const long long right = static_cast<long long>(r.mX) + r.mWidth;
    const long long bottom = static_cast<long long>(r.mY) + r.mHeight;
    return right > screen.mX && bottom > screen.mY && r.mX < static_cast<long long>(screen.mX) + screen.mWidth &&
           r.mY < static_cast<long long>(screen.mY) + screen.mHeight;
}

}  // namespace

Room_t::~Room_t() {
    delete mBackground;
    mItems.DeleteAll();
}

void Room_t::Setup(const RoomDefinition* definition, bool pickSet) {
    mDefinition = definition;
    mItems.DeleteAll();
    mItems.ReadItemsFile(definition->mItemsPath);
    mName = definition->mName;

    mSets.clear();
    for (const std::string& entry : definition->mSets) {
        std::vector<std::string> names;
        // Each set entry is a comma-separated list of item names.
        SplitString(entry.c_str(), ',', names);
        mSets.push_back(std::move(names));
    }

    if (pickSet) {
        const long long n = static_cast<long long>(mSets.size());
        // The draw runs from 0 to 32767. With 3 sets, a draw of 16000 gives 48000 / 32767 = 1.
        // With no sets, n is 0, the index becomes 0, and SelectSetItems then selects nothing.
        long long index = static_cast<long long>(plat::CrtRand()) * n / 32767;
        if (index >= n) index = 0;  // the top draw, 32767
        mCurrentSet = int(index);
    }

    // The background is dropped here and only loaded again by LoadImages.
    delete mBackground;
    mBackground = nullptr;

    for (Item_t* item : mItems.mItems) {
        item->mFound = false;
        item->mInSet = false;
        item->mFindable = true;
    }
    // Without pickSet, every item stays out of the set until SelectSetItems or Refresh runs.
    if (pickSet) SelectSetItems();
}

void Room_t::Refresh() {
    mItems.ResetPositions();
    SelectSetItems();
}

void Room_t::SelectSetItems() {
    for (Item_t* item : mItems.mItems) {
        item->mFound = false;
        item->mInSet = false;
    }
    // A room without sets searches nothing.
    if (mCurrentSet < 0 || size_t(mCurrentSet) >= mSets.size()) return;
    for (const std::string& name : mSets[size_t(mCurrentSet)]) {
        // Names missing from the items file are skipped, and a repeated name marks the same item
        // again.
        if (Item_t* item = mItems.FindByName(name)) item->mInSet = true;
    }
}

void Room_t::Release() {
    delete mBackground;
    mBackground = nullptr;
    mItems.DeleteAll();
}

void Room_t::LoadImages() {
    if (mDefinition == nullptr) return;
    mBackground = gAppBase != nullptr ? gAppBase->GetImage(mDefinition->mBackgroundPath, true) : nullptr;
    mItems.LoadImages(mDefinition->mFolder);
    const Rect screen = ScreenRect();
    for (Item_t* item : mItems.mItems) {
        if (!item->mInSet) continue;
        // Taking such items out of the set keeps them out of RemainingCount, the name list and
        // hints, so the room can still be cleared.
        if (item->GetImage() == nullptr || !TouchesScreen(item->mImageRect, screen)) item->mInSet = false;
    }
}

void Room_t::ReleaseImages() {
    delete mBackground;
    mBackground = nullptr;
    mItems.ReleaseImages();
}

void Room_t::Draw(Graphics* g) {
    Picture background;
    background.SetImage(mBackground);
    background.Draw(g, 255.0f);
    for (Item_t* item : mItems.mDrawOrder) {
        // Found items are hidden unless placed in their container.
        if (!item->mFound || item->mPlaced) item->Draw(g);
    }
}

void Room_t::Update() {
    for (Item_t* item : mItems.mItems) item->Update();
}

void Room_t::UpdateF(float frac) {
    for (Item_t* item : mItems.mItems) item->UpdateF(frac);
}

void Room_t::Click(int x, int y) {
    for (Item_t* item : mItems.mItems) {
        // Items are tried in the items file's order rather than the draw order, so with
        // overlapping items the earlier one wins.
        if (item->mFound || !item->IsInSet() || !item->mFindable || !item->HitTest(x, y)) continue;
        item->mFound = true;
        // At most one item is found per click; a click that finds none reports OnNothingFound.
        if (mListener != nullptr) mListener->OnItemFound(item, 0);
        return;
    }
    if (mListener != nullptr) mListener->OnNothingFound();
}

int Room_t::RemainingCount() const {
    int count = 0;
    for (Item_t* item : mItems.mItems)
        if (item->mInSet && !item->mFound) count++;
    return count;
}

Item_t* Room_t::PickHintItem() {
    std::vector<int> order(mItems.mItems.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = int(i);
    // Shuffling the indices makes every item still to find an equally likely hint; null when none
    // is left.
    RandomOrder(order);
    for (int i : order) {
        Item_t* item = mItems.mItems[size_t(i)];
        if (item->mInSet && item->mFindable && !item->mFound) return item;
    }
    return nullptr;
}

void Room_t::SetNames(std::vector<std::string>& names) const {
    names.clear();
    // Every item in the set is listed, found ones included, in the items file's order.
    for (Item_t* item : mItems.mItems)
        if (item->mInSet) names.push_back(item->mName);
}

}  // namespace Kavo
