/*
 * Registers images supplied by the program into the unnamed group: the first call for an id
 * creates the record and adds it to the group once, and later calls update the same record in
 * place.
 */
#include "resources/ImagesManager.h"

namespace Kavo {

ImagesManager::~ImagesManager() = default;

ResourceManager::ImageRes* ImagesManager::RegisterImage(const std::string& theId,
                                                        const std::string& thePath,
                                                        const std::string& theAlphaPath,
                                                        const ImageFlags& theFlags) {
    if (theId.empty() || thePath.empty()) return nullptr;
    ImageRes* aRes = nullptr;
    auto anItr = mImageMap.find(theId);
    if (anItr != mImageMap.end()) {
        aRes = static_cast<ImageRes*>(anItr->second);
    } else {
        aRes = new ImageRes();
        aRes->mId = theId;
        aRes->mResGroup = "";
        mImageMap.emplace(theId, aRes);
        GetGroupList("")->push_back(aRes);
    }
    aRes->mPath = thePath;
    // mFromProgram is set exactly when the path is the literal "!program".
    aRes->mFromProgram = thePath == "!program";
    aRes->mAlphaImage = theAlphaPath;
    // Only the ImageFlags base part of the record is overwritten; the id, group and paths are
    // kept.
    static_cast<ImageFlags&>(*aRes) = theFlags;
    return aRes;
}

}  // namespace Kavo
