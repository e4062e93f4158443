#pragma once
// The game's images manager: a resource manager whose images are registered
// by the program (the sprite sheets of the animations) into the group "".
#include <string>

#include "resources/ResourceManager.h"

namespace Kavo {

class ImagesManager : public ResourceManager {
public:
    explicit ImagesManager(KavoAppBase* theApp) : ResourceManager(theApp) {}
    ~ImagesManager() override;

    // Registers the image record theId for the file thePath (as written) in
    // the group "", with a separate alpha image when theAlphaPath is not
    // empty. The flags mean what the manifest's image attributes of the same
    // names mean; noalpha reads the file without looking for an alpha
    // companion beside it. An id registered before keeps its record, which
    // takes the new path, alpha path and flags (data already loaded stays).
    // Null for an empty id or path.
    ImageRes* RegisterImage(const std::string& theId, const std::string& thePath,
                            const std::string& theAlphaPath, const ImageFlags& theFlags);
};

}  // namespace Kavo
