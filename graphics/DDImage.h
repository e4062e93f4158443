#pragma once
// A memory image that can also live in a display surface.
#include "graphics/MemoryImage.h"

namespace Kavo {

class DDInterface;

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* theDDInterface = nullptr);
    ~DDImage() override;

    DDInterface* mDDInterface = nullptr;
};

}  // namespace Kavo
