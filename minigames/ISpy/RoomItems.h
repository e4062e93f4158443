#pragma once
// A room's store of items: read from the room's XML item file, kept in file
// order (the order of every search) and in draw order, loaded, released and
// deleted together. The store owns its items.
#include <string>
#include <vector>

namespace Kavo {

class Item_t;

class RoomItems {
public:
    RoomItems() = default;
    RoomItems(const RoomItems&) = delete;
    RoomItems& operator=(const RoomItems&) = delete;
    ~RoomItems() { DeleteAll(); }

    // One new item per start element named exactly "Item"; nothing when the
    // file cannot be opened. Reading stops at the first error of the file.
    void ReadItemsFile(const std::string& path);
    void ResetPositions();
    void ClearFound();
    // The first item in file order with exactly that name, or null.
    Item_t* FindByName(const std::string& name) const;
    void LoadImages(const std::string& folder);
    void ReleaseImages();
    void DeleteAll();

    int Count() const { return int(mItems.size()); }

    std::vector<Item_t*> mItems;
    std::vector<Item_t*> mDrawOrder;  // the same items, not owned twice
};

}  // namespace Kavo
