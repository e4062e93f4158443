#include "effects/ResourceImages.h"

namespace Kavo {

namespace {

// The resource-id table is not part of the game yet: nothing resolves.
MemoryImage* GameResourceImage(const std::string& name) {
    (void)name;
    return nullptr;
}

ResourceImageLookup gLookup = GameResourceImage;

}  // namespace

MemoryImage* ResourceImageByName(const std::string& name) { return gLookup(name); }

ResourceImageLookup SetResourceImageLookup(ResourceImageLookup lookup) {
    ResourceImageLookup aPrevious = gLookup;
    gLookup = lookup != nullptr ? lookup : GameResourceImage;
    return aPrevious;
}

}  // namespace Kavo
