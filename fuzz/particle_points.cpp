// "Points" texts of particle lines from untrusted bytes: every kind parses the
// text and is moved along for a few parameters.
#include <cstdint>
#include <string>

#include "effects/ParticleTrajectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    auto line = Kavo::ParticleTrajectory::Create(kind);
    line->Parse(text);
    const float params[] = {0.0f, 0.3f, 1.0f, 2.7f, -0.4f};
    for (float u : params) line->MoveTo(u);
    return 0;
}
