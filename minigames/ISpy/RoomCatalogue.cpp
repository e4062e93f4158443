/*
 * Builds the room catalogue from an INI file and manages which rooms are live. Each section
 * becomes a definition appended to the deque and a new empty room named after it. The room and its
 * definition pointer go in at the same index, so later calls can pair them by position.
 * ActivateRooms sets up, refreshes or releases rooms by name, and SelectRoom records the current
 * room. LoadActiveRooms then drops every room's images before loading those of the active rooms.
 */
#include "minigames/ISpy/RoomCatalogue.h"

#include "app/KavoAppBase.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/Room.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

RoomCatalogue& RoomCatalogue::Instance() {
    // A function-local static is built on the first call; its destructor runs Clear at program
    // exit.
    static RoomCatalogue sCatalogue;
    return sCatalogue;
}

bool RoomCatalogue::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    // When the file yields no section, nothing is appended to either list.
    if (file.sections.empty()) return false;
    for (auto it = file.sections.begin(); it != file.sections.end(); ++it) {
        // Appending to a deque keeps earlier elements where they are, so the address stored for
        // each room stays valid as later sections are added.
        RoomDefinition& definition = mDefinitions.emplace_back();
        ReadDefinition(it->second, definition);
        definition.mName = IniFile_t::IteratorName(it);
        auto* room = new Room_t();
        room->mName = definition.mName;
        mRooms.push_back(room);
        mRoomDefinitions.push_back(&definition);
    }
    return true;
}

void RoomCatalogue::ReadDefinition(const IniSection& section, RoomDefinition& definition) {
    definition.mFolder.clear();
    section.GetString("Folder", "", definition.mFolder);
    definition.mBackgroundPath = definition.mFolder + "back";
    definition.mItemsPath = definition.mFolder + "Items.txt";
    // Without an app object the defaults assume a 1024 x 768 screen, so a missing EndX gives 512
    // and a missing EndY gives 384.
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 1024;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 768;
    std::string text;
    section.GetString("EndX", std::to_string(w / 2), text);
    definition.mEndX = ClampedRoomCoordinate(text);
    text.clear();
    section.GetString("EndY", std::to_string(h / 2), text);
    definition.mEndY = ClampedRoomCoordinate(text);
    text.clear();
    section.GetString("Sets", "", text);
    SplitString(text.c_str(), ';', definition.mSets);
}

void RoomCatalogue::Clear() {
    for (Room_t* room : mRooms) {
        room->Release();
        delete room;
    }
    mRooms.clear();
    // The definition pointers are emptied together with the rooms, so the index pairing holds
    // after a later Load; mDefinitions keeps its entries, and that Load appends after them.
    mRoomDefinitions.clear();
    mCurrentRoom = nullptr;
}

void RoomCatalogue::ActivateRooms(const std::vector<std::string>& names, bool pickSet) {
    // mRooms[i] pairs with mRoomDefinitions[i].
    for (size_t i = 0; i < mRooms.size(); i++) {
        Room_t* room = mRooms[i];
        bool listed = false;
        // A name listed twice still matches once, and a name with no room is ignored.
        for (const std::string& name : names)
            if (name == room->mName) listed = true;
        // mActive is read before it is updated below, so whether a room is refreshed or set up
        // depends on the previous call.
        if (listed && room->mActive)
            room->Refresh();
        else if (listed)
            room->Setup(mRoomDefinitions[i], pickSet);
        else
            room->Release();
        room->mActive = listed;
    }
}

Room_t* RoomCatalogue::FindRoom(const std::string& name) const {
    for (Room_t* room : mRooms)
        if (room->mName == name) return room;
    return nullptr;
}

Room_t* RoomCatalogue::SelectRoom(const std::string& name) {
    // mCurrentRoom becomes null when no room has that name.
    mCurrentRoom = FindRoom(name);
    return mCurrentRoom;
}

void RoomCatalogue::ReleaseAllImages() {
    for (Room_t* room : mRooms) room->ReleaseImages();
}

void RoomCatalogue::LoadActiveRooms() {
    // Every room's images are released first, active or not, so afterwards only the active rooms
    // hold images.
    ReleaseAllImages();
    for (Room_t* room : mRooms)
        if (room->mActive) room->LoadImages();
}

}  // namespace Kavo
