#include "graphics/DDImage.h"

namespace Kavo {

DDImage::DDImage(DDInterface* theDDInterface) : mDDInterface(theDDInterface) {}

DDImage::~DDImage() = default;

}  // namespace Kavo
