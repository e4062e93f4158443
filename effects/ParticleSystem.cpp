/*
 * Loads a particle scene from an ini file into a list of emitters and the trajectories they may
 * follow, resolving each image and shape name once into tables the scene owns. Update runs Emit on
 * every emitter under a shared particle budget and reports when all have finished. UpdateF moves
 * emitters along their trajectories and then their particles, and Draw renders the emitters in
 * list order. Images are resolved before the emitters are wired to them, and trajectories are
 * attached afterwards by index.
 */
#include "effects/ParticleSystem.h"

#include <algorithm>

#include "app/KavoAppBase.h"
#include "effects/ParticleNumbers.h"
#include "effects/ResourceImages.h"
#include "graphics/DDImage.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {

bool IsItem(const std::string& name) { return name.find("Item") != std::string::npos; }
bool IsLine(const std::string& name) { return name.find("Line") != std::string::npos; }

}  // namespace

ParticleSystem::~ParticleSystem() { FreeImages(); }

// Only images the app loaded for this scene are deleted; resource images are borrowed.
void ParticleSystem::FreeImages() {
    for (ImageTable* table : {&mImages, &mShapes}) {
        for (auto& [name, entry] : *table) {
            if (entry.owned) delete entry.image;
        }
        table->clear();
    }
}

void ParticleSystem::Resolve(ImageTable& table, const std::string& name) {
    // A name is resolved once; a failed lookup still stores an empty entry, so it is not retried.
    if (name.empty() || table.count(name) != 0) return;
    TableImage entry;
    if (MemoryImage* resource = ResourceImageByName(name)) {
        entry.image = resource;
    } else if (gAppBase != nullptr) {
        entry.image = gAppBase->GetImage(name, true);
        entry.owned = entry.image != nullptr;
    }
    table[name] = entry;
}

Image* ParticleSystem::Find(const ImageTable& table, const std::string& name) {
    const auto it = table.find(name);
    return it != table.end() ? it->second.image : nullptr;
}

void ParticleSystem::Load(const std::string& fileName) {
    IniFile_t file;
    file.Load(fileName, true);
    Load(file);
}

void ParticleSystem::Load(const IniFile_t& file) {
    // A file with no sections leaves the current scene as it was.
    if (file.sections.empty()) return;
    const auto main = file.sections.find("Main");
    if (main != file.sections.end()) {
        mX = FiniteOr0(main->second.GetFloat("X", 0));
        mY = FiniteOr0(main->second.GetFloat("Y", 0));
        mTime = FiniteOr0(main->second.GetFloat("Time", 2.0f));
    }
    mEmitters.clear();
    std::string name;
    for (const auto& [sectionName, section] : file.sections) {
        section.GetString("Image", "", name);
        Resolve(mImages, name);
        section.GetString("ShapeName", "", name);
        Resolve(mShapes, name);
    }
    std::vector<const IniSection*> items;
    for (const auto& [sectionName, section] : file.sections) {
        if (!IsItem(sectionName)) continue;
        // items runs parallel to mEmitters, so position k pairs each emitter with its own section
        // when LineIndex is read below; Item sections past kMaxSceneEmitters are ignored.
        if (int(items.size()) >= kMaxSceneEmitters) break;
        items.push_back(&section);
        EmitterDefinition def;
        def.Load(section);
        auto emitter = std::make_unique<ParticleEmitter>(def, mTime, 0.01f);
        emitter->x = mX;
        emitter->y = mY;
        mEmitters.push_back(std::move(emitter));
    }
    for (auto& emitter : mEmitters) {
        EmitterDefinition& def = emitter->def;
        def.image = def.imageName.empty() ? nullptr : Find(mImages, def.imageName);
        // A width of 0 is filled in with the image's size, height included.
        if (def.textRect[2] == 0 && def.image != nullptr) {
            def.textRect[2] = def.image->GetWidth();
            def.textRect[3] = def.image->GetHeight();
        }
        def.shapeImage = Find(mShapes, def.shapeName);
    }
    for (auto& emitter : mEmitters) emitter->line = nullptr;
    mLines.clear();
    for (const auto& [sectionName, section] : file.sections) {
        if (!IsLine(sectionName)) continue;
        // A type that Create rejects is skipped, so LineIndex counts only the trajectories that
        // were created.
        auto line = ParticleTrajectory::Create(section.GetInt("Type", 0));
        if (line == nullptr) continue;
        section.GetString("Points", "", name);
        line->Parse(name);
        mLines.push_back(std::move(line));
    }
    for (size_t k = 0; k < items.size(); ++k) {
        const int index = items[k]->GetInt("LineIndex", -1);
        // An out-of-range LineIndex leaves the emitter without a trajectory.
        if (index < 0 || index >= int(mLines.size())) continue;
        mEmitters[k]->line = mLines[size_t(index)].get();
        mEmitters[k]->moveParticlesWithLine = items[k]->GetInt("TrMoveItems", 0) == 1;
    }
}

void ParticleSystem::SetPosition(float x, float y) {
    // Restarts every emitter at the point, which also clears its particles.
    for (auto& emitter : mEmitters) emitter->Restart(x, y);
}

void ParticleSystem::SetListener(ParticleSystemListener* listener) {
    for (size_t i = 0; i < mEmitters.size(); ++i) {
        mEmitters[i]->listener = listener;
        mEmitters[i]->index = int(i);
    }
}

bool ParticleSystem::Update() {
    // If the budget were 1000 and the other emitters held 700, an emitter could grow to 300
    // whatever it holds now. The running total then takes in its new count, so later emitters see
    // it.
    mFinished = true;
    // Each emitter may emit up to what the others leave of the budget.
    int live = LiveParticles();
    for (auto& emitter : mEmitters) {
        const int own = int(emitter->particles.size());
        emitter->liveLimit = std::max(0, kMaxSceneParticles - (live - own));
        emitter->Emit();
        live += int(emitter->particles.size()) - own;
        if (!emitter->finished) mFinished = false;
    }
    return mFinished;
}

void ParticleSystem::UpdateF(float frac) {
    for (auto& emitter : mEmitters) {
        if (ParticleTrajectory* line = emitter->line) {
            const float p = emitter->emissionPeriod != 0 ? emitter->elapsed / emitter->emissionPeriod : 0.0f;
            // The trajectory advances only when the emitter's progress has changed since its last
            // move, but the emitter still snaps to the line's current point on every call.
            if (p != line->lastParameter) {
                line->speed = emitter->def.trajectorySpeed.Evaluate(p);
                line->MoveTo(p);
            }
            emitter->MoveTo(float(line->x), float(line->y), emitter->moveParticlesWithLine);
        }
        emitter->Move(frac);
    }
}

void ParticleSystem::Draw(Graphics* g) {
    for (auto& emitter : mEmitters) emitter->Draw(g);
}

int ParticleSystem::LiveParticles() const {
    int total = 0;
    for (const auto& emitter : mEmitters) total += int(emitter->particles.size());
    return total;
}

}  // namespace Kavo
