#include "effects/ResourceImages.h"

#include "game/ResourceIds.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {

// The resource table's slot of that name (empty until its group is taken).
MemoryImage* GameResourceImage(const std::string& name) {
    const int anId = ResourceIdByName(name);
    if (anId >= kResourceIdCount) return nullptr;
    return dynamic_cast<MemoryImage*>(ResourceImageById(anId));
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
