#pragma once
// Told how far each emitter of a particle scene has come.

namespace Kavo {

class ParticleSystemListener {
public:
    virtual ~ParticleSystemListener() = default;
    // progress runs from 0 to about 1 while the emitter emits, may pass 1
    // while its last particles die, and is exactly 1.0 once when it finishes.
    virtual void OnEmitterProgress(int emitterIndex, float progress) = 0;
};

}  // namespace Kavo
