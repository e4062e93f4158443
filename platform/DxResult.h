#pragma once
// Names of the display and sound result codes (the DirectDraw, Direct3D and
// DirectSound numbering).
#include <cstdint>

namespace plat {

struct ResultName {
    int32_t code;
    const char* name;
};
// Every known code once, under the name it is reported with.
extern const ResultName kResultNames[];
extern const int kResultNameCount;
// The symbolic name, or null for an unknown code.
const char* ResultCodeName(int32_t code);

}  // namespace plat
