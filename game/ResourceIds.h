#pragma once
// The game's fixed resource numbers: 113 resources of the manifest, id 0 to
// 112, each with its manifest name, its kind (by the name's prefix), the
// manifest group whose loading makes it available, and a global slot that
// holds the loaded resource once its group has been taken from the resource
// manager. Data files name resources by these names; code uses the ids.
//
// Threads: the main thread takes "Init" and "TitleScreen", the loading
// thread "Game"; each slot is atomic, and the name map is built once under a
// function-local static, so any thread may look names up.
#include <string>

namespace Kavo {

class Font;
class Image;
class ResourceManager;

constexpr int kResourceIdCount = 113;  // also the id that means "no resource"

enum class ResourceKind { Font, Sound, Image };
enum class ResourceGroup { Init, TitleScreen, Game };

struct ResourceIdEntry {
    int mId;
    const char* mName;
    ResourceKind mKind;
    ResourceGroup mGroup;
};

// The entry of an id 0..112, or null.
const ResourceIdEntry* ResourceIdInfo(int id);
// The manifest group's name: "Init", "TitleScreen" or "Game".
const char* ResourceGroupName(ResourceGroup group);

// What a slot holds: an image or a font pointer, or a sound id (0 until
// taken). All empty for an id outside 0..112 or a slot not taken yet.
struct ResourceSlot {
    Image* mImage = nullptr;
    Font* mFont = nullptr;
    int mSoundId = 0;
};
ResourceSlot ResourceById(int id);
Image* ResourceImageById(int id);
Font* ResourceFontById(int id);

// The id whose name equals the name byte for byte; 113 when there is none
// (an empty name too).
int ResourceIdByName(const std::string& name);
// The name of an id; "" for any other number.
const char* ResourceIdName(int id);

// Takes every resource of the group from the manager into its slot, in id
// order, through the manager's throwing getters. Stops at the first name the
// manager does not have and returns false; slots filled so far keep their
// values.
bool TakeResourceGroup(ResourceManager& manager, ResourceGroup group);
bool TakeInitResources(ResourceManager& manager);
bool TakeTitleScreenResources(ResourceManager& manager);
bool TakeGameResources(ResourceManager& manager);
// Empties the group's slots; call it when the manager deletes the group, so
// no slot points to a freed resource.
void ReleaseResourceGroup(ResourceGroup group);

}  // namespace Kavo
