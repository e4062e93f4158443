/*
 * Reads tile-set files into lists of faces, each with a matching group, a sprite name and an
 * effect name, and keeps the sets in one registry. Load keeps only sets that have at least
 * kTilesetFaces faces. Select first frees the images of every set, then loads all images of the
 * chosen set and only the preview faces of the others through the optional loader. LoadImage
 * counts each image the loader returns, and GetTilesetRegistry hands out one function-local
 * registry.
 */
#include "board/Tileset.h"

#include <algorithm>
#include <cstdio>

#include "graphics/Image.h"
#include "resources/IniFile.h"

namespace Kavo {

Tileset::Tileset(const std::string& file) : fileName(file) {
    IniFile_t ini;
    ini.Load(file, true);
    // Sections come in ascending name order (case ignored): that order fixes
    // which face is which kind.
    for (const auto& [name, section] : ini.sections) {
        auto face = std::make_unique<TileFace>();
        face->group = section.GetInt("group", 0);
        section.GetString("sprite", "", face->sprite);
        section.GetString("effect", "", face->effect);
        face->EffectType = section.GetInt("EffectType", -1);
        faces.push_back(std::move(face));
    }
}

std::unique_ptr<Tileset> Tileset::MakeDefault() {
    auto set = std::make_unique<Tileset>();
    set->fileName = "(default)";
    for (int i = 0; i < kTilesetFaces; ++i) {
        auto face = std::make_unique<TileFace>();
        if (i >= 27 && i <= 30) face->group = 1;
        if (i >= 35 && i <= 38) face->group = 2;
        set->faces.push_back(std::move(face));
    }
    return set;
}

// Both overloads check bounds the same way: a negative index or one past the last face gives null.
const TileFace* Tileset::Face(int index) const {
    if (index < 0 || index >= int(faces.size())) return nullptr;
    return faces[size_t(index)].get();
}

TileFace* Tileset::Face(int index) {
    if (index < 0 || index >= int(faces.size())) return nullptr;
    return faces[size_t(index)].get();
}

Image* Tileset::Preview(int n) const {
    // Only 0..2 are accepted because kPreviewFaces has three entries; a set too small to hold the
    // chosen face also gives null through Face.
    if (n < 0 || n > 2) return nullptr;
    const TileFace* f = Face(kPreviewFaces[n]);
    return f ? f->faceImage.get() : nullptr;
}

void TilesetRegistry::Load(const std::string& listFile) {
    Clear();
    IniFile_t ini;
    ini.Load(listFile, true);
    IniSection* section = ini.GetSection("Tilesets");
    int count = section->KeyCount();
    // Keys are built as the decimal strings 0 up to KeyCount - 1, so the list is read only when
    // its keys are numbered from 0 without gaps.
    for (int i = 0; i < count; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        std::string file;
        section->GetString(key, "", file);
        auto set = std::make_unique<Tileset>(file);
        // A set with too few faces is destroyed here, so registry indices count only the accepted
        // sets.
        if (set->FaceCount() >= kTilesetFaces) mSets.push_back(std::move(set));
    }
}

void TilesetRegistry::Add(std::unique_ptr<Tileset> set) {
    if (set) mSets.push_back(std::move(set));
}

void TilesetRegistry::Clear() {
    // Resetting mCurrent makes Current and Select start again from the first set.
    mSets.clear();
    mCurrent = 0;
}

const Tileset* TilesetRegistry::Current() const {
    if (mSets.empty()) return nullptr;
    // The clamp keeps an out-of-range mCurrent on the first or last set rather than past the
    // vector.
    return mSets[size_t(std::clamp(mCurrent, 0, int(mSets.size()) - 1))].get();
}

Tileset* TilesetRegistry::Get(int n) {
    if (n < 0 || n >= int(mSets.size())) return nullptr;
    return mSets[size_t(n)].get();
}

Image* TilesetRegistry::LoadImage(const std::string& name) {
    // With no loader or an empty name nothing is loaded and the counter stays; a returned image
    // passes to the caller, whose unique_ptr then owns it.
    if (!mLoader || name.empty()) return nullptr;
    Image* image = mLoader(name);
    if (image) ++mImagesLoaded;
    return image;
}

void TilesetRegistry::Select(int n) {
    if (mSets.empty()) {
        mCurrent = 0;
        return;
    }
    mCurrent = std::clamp(n, 0, int(mSets.size()) - 1);
    // Every set's images are freed first, the current one included, which is why selecting the
    // same set again reloads everything.
    for (int s = 0; s < int(mSets.size()); ++s) {
        Tileset& set = *mSets[size_t(s)];
        for (auto& face : set.faces) {
            face->faceImage.reset();
            face->effectImage.reset();
        }
        if (s == mCurrent) {
            for (auto& face : set.faces) {
                face->faceImage.reset(LoadImage(face->sprite));
                if (!face->effect.empty()) face->effectImage.reset(LoadImage(face->effect));
            }
        } else {
            // Other sets load only their preview faces; Face gives null for an index the set
            // lacks, and that face is skipped.
            for (int p : Tileset::kPreviewFaces)
                if (TileFace* f = set.Face(p)) f->faceImage.reset(LoadImage(f->sprite));
        }
    }
}

TilesetRegistry& GetTilesetRegistry() {
    // Built on the first call and then shared by every caller.
    static TilesetRegistry registry;
    return registry;
}

}  // namespace Kavo
