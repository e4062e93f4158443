// "rooms.txt" from untrusted bytes: the catalogue loaded, every room and the
// two room games' names activated, selected, loaded and released.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTempFile.h"
#include "app/KavoAppBase.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"

namespace {

// No image exists: folder names come from the input.
class NoImageApp : public Kavo::KavoAppBase {
public:
    Kavo::DDImage* GetImage(const std::string&, bool) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoImageApp* sApp = new NoImageApp();
    static const std::string sPath = FuzzTempPath("room_catalogue", ".txt");
    (void)sApp;
    if (!WriteFuzzInput(sPath, data, size)) return 0;

    Kavo::RoomCatalogue catalogue;
    if (!catalogue.Load(sPath)) return 0;
    std::vector<std::string> names = {"ispy1", "ispy2"};
    for (const Kavo::RoomDefinition& d : catalogue.mDefinitions) names.push_back(d.mName);
    for (const std::string& name : names) {
        catalogue.ActivateRooms({name}, true);
        if (Kavo::Room_t* room = catalogue.SelectRoom(name)) {
            catalogue.LoadActiveRooms();
            (void)room->RemainingCount();
            (void)room->PickHintItem();
        }
    }
    catalogue.ActivateRooms(names, true);
    catalogue.Clear();
    return 0;
}
