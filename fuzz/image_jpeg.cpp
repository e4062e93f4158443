// The JPEG reader through LoadImageFile.
#include "fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageFile(data, size, ".jpg");
}
