// The display's pixel layout as seen by the native caches of memory images.
#include "graphics/MemoryImage.h"

namespace Kavo {

NativeFormat GetNativeFormat(const DDInterface* theDisplay) {
    (void)theDisplay;
    return NativeFormat();
}

}  // namespace Kavo
