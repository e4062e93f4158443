// The fillers for 32-bit RGB destinations (top byte written as 0xFF).
#include "graphics/rasteriser/FillTriangle.h"

namespace Kavo {

QUILLORY_COMMON_FILLERS(QUILLORY_DEFINE_FILLER, 888)
// The plain textured pair is shared with the 0x8888 block.

}  // namespace Kavo
