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
    aRes->mFromProgram = thePath == "!program";
    aRes->mAlphaImage = theAlphaPath;
    aRes->mPalletize = theFlags.mPalletize;
    aRes->mA4R4G4B4 = theFlags.mA4R4G4B4;
    aRes->mDDSurface = theFlags.mDDSurface;
    aRes->mPurgeBits = theFlags.mPurgeBits;
    aRes->mA8R8G8B8 = theFlags.mA8R8G8B8;
    aRes->mMinSubdivide = theFlags.mMinSubdivide;
    aRes->mNoAlpha = theFlags.mNoAlpha;
    return aRes;
}

}  // namespace Kavo
