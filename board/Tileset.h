#pragma once
// Tile sets: every tile kind's face image, matching group and removal effect.
// Only the current set keeps all its face images; the others keep the three
// faces their previews show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Image.h"

namespace Kavo {

// The faces a tile-set file must hold: kinds 1..42, the blank face and the
// six special tiles.
constexpr int kTilesetFaces = 49;
// Face index of the blank (face-down) face.
constexpr int kBlankFace = 42;

struct TileFace {
    int group = 0;  // 0 none, 1 flowers, 2 seasons
    std::string sprite;
    std::string effect;  // removal-effect image name, "" none
    std::unique_ptr<Image> faceImage;
    std::unique_ptr<Image> effectImage;
    int EffectType = -1;
};

// Loads an image by name; returns null when it cannot (the face then draws
// nothing). The game passes the application's image loader; headless users
// pass nothing and get imageless faces.
using TileImageLoader = std::function<Image*(const std::string& name)>;

class Tileset {
public:
    // The faces whose images every set keeps loaded for its previews.
    static constexpr int kPreviewFaces[3] = {5, 15, 20};

    Tileset() = default;
    // Reads the tile-set file; no image is loaded.
    explicit Tileset(const std::string& fileName);
    // 49 imageless faces; faces 27..30 group 1 (flowers), 35..38 group 2 (seasons).
    static std::unique_ptr<Tileset> MakeDefault();

    int FaceCount() const { return int(faces.size()); }
    // Null for an index outside the set.
    const TileFace* Face(int index) const;
    TileFace* Face(int index);
    // The image of preview 0..2 (null when not loaded).
    Image* Preview(int n) const;

    std::string fileName;
    std::vector<std::unique_ptr<TileFace>> faces;
};

class TilesetRegistry {
public:
    // Reads the list file (section "Tilesets", keys "0".."n-1"). Sets with
    // fewer than 49 faces are skipped: every face index the boards use must
    // exist. Replaces what was loaded before.
    void Load(const std::string& listFile);
    // Adds a ready set (tools and tests).
    void Add(std::unique_ptr<Tileset> set);
    // Makes set n current (clamped to the sets there are) and loads its
    // images through the loader; other sets keep only their preview faces.
    // Selecting the current set again reloads its images.
    void Select(int n);
    void Clear();
    void SetImageLoader(TileImageLoader loader) { mLoader = std::move(loader); }

    int Count() const { return int(mSets.size()); }
    int CurrentIndex() const { return mCurrent; }
    // The current set; null when there is none.
    const Tileset* Current() const;
    Tileset* Get(int n);
    // Images the loader has produced so far (tests read it).
    int ImagesLoaded() const { return mImagesLoaded; }

private:
    Image* LoadImage(const std::string& name);

    int mCurrent = 0;
    std::vector<std::unique_ptr<Tileset>> mSets;
    TileImageLoader mLoader;
    int mImagesLoaded = 0;
};

// The one registry of the game, made on first use.
TilesetRegistry& GetTilesetRegistry();

}  // namespace Kavo
