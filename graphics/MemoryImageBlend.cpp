/*
 * Gives the saturation table used for blending: the application's own when an app is given,
 * otherwise a built-in 512-entry table of min(i, 255).
 */
#include "graphics/MemoryImageBlend.h"

#include "app/KavoAppBase.h"

namespace Kavo::blend {

const uint8_t* ClampTable(const KavoAppBase* theApp) {
    if (theApp != nullptr) return theApp->mAdd8BitMaxTable;
    static const struct Table {
        uint8_t mEntries[512];
        Table() {
            for (int i = 0; i < 512; i++) mEntries[i] = uint8_t(i < 256 ? i : 255);
        }
    } sTable;
    return sTable.mEntries;
}

}  // namespace Kavo::blend
