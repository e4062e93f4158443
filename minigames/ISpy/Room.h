#pragma once
// One hidden-object room at run time: the background picture, the items of
// the room's item file and the room's sets of item names. Each setup draws
// one set at random; only that set's items are searched for. The room tells
// its listener (the screen) when a click finds an item. Rooms belong to the
// room catalogue.
#include <string>
#include <vector>

#include "minigames/ISpy/RoomItems.h"

namespace Kavo {

class Graphics;
class Item_t;
class MemoryImage;
struct RoomDefinition;

class RoomListener {
public:
    virtual ~RoomListener() = default;
    // A click that hit no item still to find.
    virtual void OnNothingFound() = 0;
    // The item has just become found; the int is always 0.
    virtual void OnItemFound(Item_t* item, int unused) = 0;
};

class Room_t {
public:
    Room_t() = default;
    Room_t(const Room_t&) = delete;
    Room_t& operator=(const Room_t&) = delete;
    ~Room_t();

    // Reads the items and the sets of the definition; with pickSet draws a
    // set from the C runtime generator and selects its items.
    void Setup(const RoomDefinition* definition, bool pickSet);
    // Same set, every item back in place and unfound.
    void Refresh();
    void SelectSetItems();
    // Deletes the background and the items; the sets and the definition stay.
    void Release();
    // The background and the item images. An item of the set whose image is
    // missing, or that lies wholly off the screen, leaves the set: it could
    // never be found.
    void LoadImages();
    void ReleaseImages();
    void Draw(Graphics* g);
    void Update();
    void UpdateF(float frac);
    void Click(int x, int y);
    int RemainingCount() const;
    // A random item of the set still to find, or null.
    Item_t* PickHintItem();
    // The names of every item of the set, found or not, in file order.
    void SetNames(std::vector<std::string>& names) const;

    bool mActive = false;
    std::string mName;
    RoomListener* mListener = nullptr;
    const RoomDefinition* mDefinition = nullptr;
    RoomItems mItems;
    std::vector<std::vector<std::string>> mSets;
    int mCurrentSet = 0;
    MemoryImage* mBackground = nullptr;  // owned
};

}  // namespace Kavo
