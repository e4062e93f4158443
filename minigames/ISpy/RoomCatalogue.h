#pragma once
// Every hidden-object room of the game: the definitions read from
// "data/rooms.txt" and one room per definition. The game reads it once on its
// loading thread; the main thread touches it only after that thread has
// finished, so nothing here is locked. A room game activates its one room,
// selects it and loads its images through it.
#include <deque>
#include <string>
#include <vector>

class IniSection;

namespace Kavo {

class Room_t;

struct RoomDefinition {
    std::string mName;
    std::string mBackgroundPath;  // folder + "back"
    std::string mItemsPath;       // folder + "Items.txt"
    std::vector<std::string> mSets;  // each a ','-separated list of item names
    std::string mFolder;          // ends with a separator: names are appended to it
    int mEndX = 0, mEndY = 0;     // where found items fly to
};

class RoomCatalogue {
public:
    RoomCatalogue() = default;
    RoomCatalogue(const RoomCatalogue&) = delete;
    RoomCatalogue& operator=(const RoomCatalogue&) = delete;
    ~RoomCatalogue() { Clear(); }

    // The game's one catalogue.
    static RoomCatalogue& Instance();

    // False when the file has no section (a missing file included).
    bool Load(const std::string& path);
    static void ReadDefinition(const IniSection& section, RoomDefinition& definition);
    // Releases and deletes every room; the definitions stay.
    void Clear();
    // The listed rooms become active (set up, or refreshed when they already
    // were); every other room is released.
    void ActivateRooms(const std::vector<std::string>& names, bool pickSet);
    Room_t* FindRoom(const std::string& name) const;
    Room_t* SelectRoom(const std::string& name);
    void ReleaseAllImages();
    void LoadActiveRooms();

    Room_t* CurrentRoom() const { return mCurrentRoom; }

    // A deque: rooms keep pointers to their definitions while it grows.
    std::deque<RoomDefinition> mDefinitions;
    std::vector<Room_t*> mRooms;  // owned
    // The definition of each room, room by room: a load after Clear appends
    // rooms for its own definitions only.
    std::vector<const RoomDefinition*> mRoomDefinitions;
    Room_t* mCurrentRoom = nullptr;
};

}  // namespace Kavo
