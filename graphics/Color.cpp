/*
 * Defines the white and black constants and indexed component access, where any index outside 0..3
 * reaches one spare int shared by every colour.
 */
#include "graphics/Color.h"

namespace Kavo {

const Color Color::White(255, 255, 255, 255);
const Color Color::Black(0, 0, 0, 255);

namespace {
int gSpareComponent = 0;
}

int& Color::operator[](int i) {
    switch (i) {
        case 0: return mRed;
        case 1: return mGreen;
        case 2: return mBlue;
        case 3: return mAlpha;
        default: return gSpareComponent;
    }
}

int Color::operator[](int i) const { return const_cast<Color&>(*this)[i]; }

}  // namespace Kavo
