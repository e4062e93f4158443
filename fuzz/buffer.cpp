// Saved streams (player files, demos): every read over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Kavo::Buffer b;
    b.SetData(data + 1, int(size - 1));
    // The first byte picks the order of reads.
    uint8_t plan = data[0];
    int guard = 0;
    while (!b.IsReadAtEnd() && guard++ < 10000) {
        switch (plan & 7) {
        case 0: b.ReadByte(); b.ReadNumBits(1, false); break;
        case 1: b.ReadLong(); break;
        case 2: b.ReadString(); b.ReadNumBits(3, true); break;
        case 3: b.ReadNumBits(int(plan % 33), true); break;
        case 4: b.ReadBoolean(); break;
        default: {
            uint8_t tmp[7];
            b.ReadBytes(tmp, 7);
            b.ReadNumBits(5, false);
        }
        }
        plan = uint8_t(plan * 5 + 3);
    }
    b.WriteString(std::string(size, 'x'));
    return 0;
}
