#pragma once
// Sprite sheets: an image cut into cells, described by a ".spr" file (section
// "Main") or by a section of an ".anim" file. Descriptions are shared through
// one process-wide cache keyed by name (exact letter case); their images are
// registered with and loaded by the game's images manager.
//
// The cache has no lock: the loading thread fills it while it builds screens
// and the main thread uses it only after that thread has finished.
#include <string>
#include <vector>

#include "graphics/Color.h"

class IniSection;

namespace Kavo {

class Graphics;
class ImagesManager;
class MemoryImage;
class Transform2D;

// Grids larger than this are taken as damaged and ignored.
constexpr int kMaxSpriteGridCells = 65536;

// The display draws with float coordinates (3D mode).
bool EffectsIn3DMode();
// A value truncated toward zero, held inside +-2^30 (NaN gives 0): positions
// and alphas come from data files, and the drawing context adds its
// translation to what it gets.
int TruncToInt(float v);
// Both coordinates are numbers well inside the int range: anything else lies
// far off every screen and is not drawn.
bool IsDrawablePosition(float x, float y);
// The same for where a transform puts the origin, with finite scales.
bool IsDrawableTransform(const Transform2D& transform);

class SpriteDescription {
public:
    // Reads the ".spr" file; false when it cannot be read.
    bool Load(const std::string& fileName);
    // Reads the sprite keys of a section; always true.
    bool ReadSection(IniSection* section);
    // The active cell at (x, y), or centred on it. Nothing without an image or
    // without an active cell.
    void Draw(Graphics* g, float x, float y, bool centred);
    // The active cell centred on the transform's origin.
    void DrawTransformed(Graphics* g, const Transform2D& transform);
    void SetCells(int count, const Rect& rect);
    // Image, cells, active cell and name.
    void Assign(const SpriteDescription& other);
    // The cell of that index; false (and nothing set) when there is none.
    bool SelectCell(int index);

    std::string mImageFile;
    std::string mAlphaFile;
    std::string mAttributes;
    MemoryImage* mImage = nullptr;  // the images manager's, never ours
    std::vector<Rect> mCells;
    Rect mActiveRect;  // empty: nothing to draw
    std::string mName;
};

// The cached description of a ".spr" file, read on first use; null when the
// file cannot be read (nothing is cached then).
SpriteDescription* GetSprite(const std::string& name, bool loadImage, bool registerImage);
// The same for a sprite section of an ".anim" file, cached under the file's name.
SpriteDescription* GetSpriteFromSection(const std::string& key, IniSection* section,
                                        bool loadImage, bool registerImage);
// An image record of the images manager with id and path imageFile; the
// attribute words set its flags.
void RegisterSpriteImage(const std::string& imageFile, const std::string& alphaFile,
                         const std::string& attributes);
// The manager's image of that id, loaded on first use; null when it has none.
MemoryImage* GetResourceImage(ImagesManager* manager, const std::string& id);

namespace SpriteCache {
// The images manager the cache registers and loads through (not owned).
void SetImagesManager(ImagesManager* manager);
ImagesManager* GetImagesManager();
// Every description without an image gets it from the images manager.
void LoadAllImages();
// Deletes every description.
void FreeAll();
int Count();
}  // namespace SpriteCache

}  // namespace Kavo
