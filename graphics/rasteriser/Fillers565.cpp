// The fillers for 16-bit 5-6-5 destinations.
#include "graphics/rasteriser/FillTriangle.h"

namespace Kavo {

QUILLORY_COMMON_FILLERS(QUILLORY_DEFINE_FILLER, 565)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DEFINE_FILLER, 565)

}  // namespace Kavo
