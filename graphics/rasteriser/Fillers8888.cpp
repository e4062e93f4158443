// The fillers for 32-bit ARGB destinations (alpha is part of the picture).
#include "graphics/rasteriser/FillTriangle.h"

namespace Kavo {

QUILLORY_COMMON_FILLERS(QUILLORY_DEFINE_FILLER, 8888)
QUILLORY_PLAIN_TEXTURED_FILLERS(QUILLORY_DEFINE_FILLER, 8888)

}  // namespace Kavo
