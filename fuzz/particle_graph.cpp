// Emitter graph and colour graph texts from untrusted bytes, read and evaluated.
#include <cstdint>
#include <string>

#include "effects/ParticleEmitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    Kavo::EmitterGraph graph;
    graph.Parse(text);
    Kavo::ColorGraph colors;
    colors.Parse(text);
    const float xs[] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f};
    for (float x : xs) {
        graph.Evaluate(x);
        colors.Evaluate(x);
    }
    return 0;
}
