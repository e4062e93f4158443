#pragma once
// A particle scene: the emitters and lines of one "particles/<name>.ini" file,
// updated and drawn as one effect. The scene finishes by itself once every
// emitter has finished. Its emitters share one budget of live particles.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/DrawObject.h"
#include "effects/ParticleEmitter.h"
#include "effects/ParticleTrajectory.h"
#include "resources/IniFile.h"

namespace Kavo {

class Image;
class ParticleSystemListener;

class ParticleSystem : public DrawObject {
public:
    // The live particles of all the scene's emitters together: a damaged or
    // edited scene of many emitters cannot hold more than this (the shipped
    // scenes stay far below it).
    static constexpr int kMaxSceneParticles = 20000;
    // Emitters read from one scene file; each builds its own noise tables, so
    // a damaged scene of thousands of sections is cut here (the shipped scenes
    // have one or two).
    static constexpr int kMaxSceneEmitters = 256;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem() override;

    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;

    // Reads the scene file; a file without sections changes nothing.
    void Load(const std::string& fileName);
    // The same from a document already read.
    void Load(const IniFile_t& file);
    // Restarts every emitter at (x, y).
    void SetPosition(float x, float y);
    // Every emitter reports to the listener with its index in emitter order.
    void SetListener(ParticleSystemListener* listener);

    int EmitterCount() const { return int(mEmitters.size()); }
    ParticleEmitter* Emitter(int i) { return mEmitters[size_t(i)].get(); }
    int LineCount() const { return int(mLines.size()); }
    ParticleTrajectory* Line(int i) { return mLines[size_t(i)].get(); }
    int LiveParticles() const;

    float mX = 0;
    float mY = 0;
    float mTime = 2.0f;

private:
    struct TableImage {
        bool owned = false;
        Image* image = nullptr;
    };
    using ImageTable = std::map<std::string, TableImage>;
    static void Resolve(ImageTable& table, const std::string& name);
    static Image* Find(const ImageTable& table, const std::string& name);
    void FreeImages();

    std::vector<std::unique_ptr<ParticleEmitter>> mEmitters;
    ImageTable mImages;
    ImageTable mShapes;
    std::vector<std::unique_ptr<ParticleTrajectory>> mLines;
};

}  // namespace Kavo
