/*
 * Fills and manages a room's item store. ReadItemsFile appends one item per Item element, taking
 * its image file and name from the name attribute and its home and current position from x and y.
 * Each new item goes to both lists. ResetPositions restores draw order to file order and moves
 * every item home. DeleteAll frees each item once.
 */
#include "minigames/ISpy/RoomItems.h"

#include "app/Common.h"
#include "minigames/ISpy/Item.h"
#include "resources/XMLParser.h"

namespace Kavo {

namespace {

std::string Attribute(const XMLElement& element, const char* name) {
    auto it = element.attributes.find(name);
    // A missing attribute yields an empty string, which is then passed on unchanged.
    return it == element.attributes.end() ? std::string() : it->second;
}

}  // namespace

void RoomItems::ReadItemsFile(const std::string& path) {
    XMLParser parser;
    if (!parser.OpenFile(path)) return;
    XMLElement element;
    while (parser.NextElement(&element)) {
        if (element.kind != XMLElement::START || element.value != "Item") continue;
        auto* item = new Item_t();
        item->mImageFile = GetFileName(Attribute(element, "name"), true);
        // Every item starts outside the set; the room marks its set's items later.
        item->mInSet = false;
        item->mHomeX = item->mX = float(ClampedRoomCoordinate(Attribute(element, "x")));
        item->mHomeY = item->mY = float(ClampedRoomCoordinate(Attribute(element, "y")));
        item->mName = item->mImageFile;
        mItems.push_back(item);
        mDrawOrder.push_back(item);
    }
}

void RoomItems::ResetPositions() {
    // Rewriting every slot undoes any reordering of mDrawOrder, and the loop also stamps each
    // item's file index.
    mDrawOrder.resize(mItems.size());
    for (size_t i = 0; i < mItems.size(); i++) {
        Item_t* item = mItems[i];
        item->mIndex = int(i);
        item->SetPosition(int(item->mHomeX), int(item->mHomeY));
        mDrawOrder[i] = item;
    }
}

void RoomItems::ClearFound() {
    for (Item_t* item : mItems) item->mFound = false;
}

Item_t* RoomItems::FindByName(const std::string& name) const {
    for (Item_t* item : mItems)
        if (item->mName == name) return item;
    return nullptr;
}

void RoomItems::LoadImages(const std::string& folder) {
    for (Item_t* item : mItems) item->LoadImages(folder);
}

void RoomItems::ReleaseImages() {
    for (Item_t* item : mItems) item->ReleaseImages();
}

void RoomItems::DeleteAll() {
    // Items are deleted through mItems only; mDrawOrder holds the same pointers and is just
    // cleared.
    for (Item_t* item : mItems) delete item;
    mItems.clear();
    mDrawOrder.clear();
}

}  // namespace Kavo
