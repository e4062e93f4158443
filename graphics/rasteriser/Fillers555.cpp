// The fillers for 16-bit 5-5-5 destinations.
#include "graphics/rasteriser/FillTriangle.h"

namespace Kavo {

QUILLORY_COMMON_FILLERS(QUILLORY_DEFINE_FILLER, 555)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DEFINE_FILLER, 555)

}  // namespace Kavo
