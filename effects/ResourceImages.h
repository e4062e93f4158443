#pragma once
// Images the effects name by their resource-table name ("IMAGE_RING_BLUE").
// One lookup function resolves them; tests and tools put their own in place.
#include <string>

namespace Kavo {

class MemoryImage;

using ResourceImageLookup = MemoryImage* (*)(const std::string& name);

// The loaded image of the resource called name, null when there is none.
MemoryImage* ResourceImageByName(const std::string& name);
// Puts a lookup in place and returns the one before; null restores the
// game's own.
ResourceImageLookup SetResourceImageLookup(ResourceImageLookup lookup);

}  // namespace Kavo
