/*
 * Keeps sprite descriptions in one map of heap objects keyed by name, builds each on first request
 * from a ".spr" file or an INI section, and returns the same pointer afterwards until FreeAll
 * deletes them. Cells come from "Rects" plus an optional grid that repeats the first cell; Draw
 * and DrawTransformed blit the active cell with float or int coordinates by EffectsIn3DMode, after
 * rejecting positions and transforms beyond the limits. Images are registered with and fetched
 * from the manager set by SpriteCache::SetImagesManager; without one, registering does nothing and
 * images stay null.
 */
#include "effects/SpriteDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/KavoAppBase.h"
#include "app/Matrix.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/ImagesManager.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

constexpr float kCoordinateLimit = 1073741824.0f;  // 2^30

// Built on first use; the map owns every description in it.
std::map<std::string, SpriteDescription*>& Cache() {
    static std::map<std::string, SpriteDescription*> sCache;
    return sCache;
}

ImagesManager* gSpriteImages = nullptr;

// Registers and loads what a caller asked for, for a new or a cached description.
SpriteDescription* Finish(SpriteDescription* desc, bool isNew, bool loadImage,
                          bool registerImage) {
    // A new description is registered only when asked; a cached one still without an image is
    // registered on every request, whatever the flag.
    if ((isNew && registerImage) || (!isNew && desc->mImage == nullptr))
        RegisterSpriteImage(desc->mImageFile, desc->mAlphaFile, desc->mAttributes);
    if (loadImage && desc->mImage == nullptr)
        desc->mImage = GetResourceImage(gSpriteImages, desc->mImageFile);
    return desc;
}

}  // namespace

bool EffectsIn3DMode() { return gAppBase != nullptr && gAppBase->Is3DAccelerated(); }

int TruncToInt(float v) {
    // NaN is the only value not equal to itself.
    if (!(v == v)) return 0;
    // Truncated after clamping: 3.7 gives 3, -3.7 gives -3, 1e12 gives 2^30.
    return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

bool IsDrawablePosition(float x, float y) {
    // Strictly below, so exactly 2^30, infinities and NaN are all rejected.
    return std::fabs(x) < kCoordinateLimit && std::fabs(y) < kCoordinateLimit;
}

bool IsDrawableTransform(const Transform2D& transform) {
    const Matrix3x3& m = transform.GetMatrix();
    // Only the 2x2 linear part is checked, each entry finite and at most 65536 in size; the third
    // column is the origin.
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 2; c++)
            if (!std::isfinite(m.m[r][c]) || std::fabs(m.m[r][c]) > 65536.0f) return false;
    return IsDrawablePosition(m.m[0][2], m.m[1][2]);
}

bool SpriteDescription::Load(const std::string& fileName) {
    IniFile_t aFile;
    aFile.Load(fileName, true);
    if (aFile.sections.empty()) return false;
    return ReadSection(aFile.GetSection("Main"));
}

bool SpriteDescription::ReadSection(IniSection* section) {
    // Missing keys read as empty, so a re-read clears old values.
    section->GetString("ImageFile", "", mImageFile);
    section->GetString("AlphaFile", "", mAlphaFile);
    section->GetString("Attributes", "", mAttributes);
    const int aCols = section->GetInt("ColCount", 0);
    const int aRows = section->GetInt("RowCount", 0);
    std::string aRects;
    section->GetString("Rects", "", aRects);

    mCells.clear();
    std::vector<std::string> aParts;
    SplitString(aRects.c_str(), ';', aParts);
    for (const std::string& aPart : aParts) {
        Rect r;
        // A part that does not hold four integers is skipped.
        if (std::sscanf(aPart.c_str(), "%d,%d,%d,%d", &r.mX, &r.mY, &r.mWidth, &r.mHeight) == 4)
            mCells.push_back(r);
    }
    // The grid repeats the first cell row by row; (0, 0) is that cell itself.
    if (!mCells.empty() && aRows > 0 && aCols > 0 &&
        static_cast<long long>(aRows) * aCols <= kMaxSpriteGridCells) {
        const Rect aFirst = mCells[0];
        for (int i = 0; i < aRows; i++)
            for (int j = 0; j < aCols; j++) {
                if (i == 0 && j == 0) continue;
                // Cell (row i, column j) sits at the first cell plus j widths and i heights: first
                // (10,20,32,16) in a 2 by 3 grid adds (42,20), (74,20), (10,36) and two more.
                mCells.emplace_back(int(aFirst.mX + static_cast<long long>(j) * aFirst.mWidth),
                                    int(aFirst.mY + static_cast<long long>(i) * aFirst.mHeight),
                                    aFirst.mWidth, aFirst.mHeight);
            }
    }
    // Cleared first, so an ActiveRect with no cell leaves nothing to draw.
    mActiveRect = Rect();
    SelectCell(section->GetInt("ActiveRect", 0));
    return true;
}

bool SpriteDescription::SelectCell(int index) {
    if (index < 0 || size_t(index) >= mCells.size()) return false;
    mActiveRect = mCells[size_t(index)];
    return true;
}

void SpriteDescription::Draw(Graphics* g, float x, float y, bool centred) {
    if (mImage == nullptr || mActiveRect.mWidth <= 0 || mActiveRect.mHeight <= 0) return;
    if (centred) {
        // Half sizes are integer: a width of 33 moves the cell 16 to the left.
        x -= float(mActiveRect.mWidth / 2);
        y -= float(mActiveRect.mHeight / 2);
    }
    if (!IsDrawablePosition(x, y)) return;
    if (EffectsIn3DMode())
        g->DrawImageF(mImage, x, y, mActiveRect);
    else
        g->DrawImage(mImage, TruncToInt(x), TruncToInt(y), mActiveRect);
}

void SpriteDescription::DrawTransformed(Graphics* g, const Transform2D& transform) {
    if (mImage == nullptr || mActiveRect.mWidth <= 0 || mActiveRect.mHeight <= 0) return;
    if (!IsDrawableTransform(transform)) return;
    if (EffectsIn3DMode())
        g->DrawImageTransformF(mImage, transform, mActiveRect, 0, 0);
    else
        g->DrawImageTransform(mImage, transform, mActiveRect, 0, 0);
}

void SpriteDescription::SetCells(int count, const Rect& rect) {
    // A negative count gives no cells; the active cell is unchanged.
    mCells.assign(size_t(count > 0 ? count : 0), rect);
}

void SpriteDescription::Assign(const SpriteDescription& other) {
    // File names and attributes are not copied.
    mImage = other.mImage;
    mCells = other.mCells;
    mActiveRect = other.mActiveRect;
    mName = other.mName;
}

SpriteDescription* GetSprite(const std::string& name, bool loadImage, bool registerImage) {
    auto anItr = Cache().find(name);
    // A cached entry is returned whatever its loading flags were at creation.
    if (anItr != Cache().end()) return Finish(anItr->second, false, loadImage, registerImage);
    auto* aDesc = new SpriteDescription();
    // A file that cannot be read is not cached, so each later call tries it again.
    if (!aDesc->Load(name)) {
        delete aDesc;
        return nullptr;
    }
    aDesc->mName = name;
    Cache()[name] = aDesc;
    return Finish(aDesc, true, loadImage, registerImage);
}

SpriteDescription* GetSpriteFromSection(const std::string& key, IniSection* section,
                                        bool loadImage, bool registerImage) {
    auto anItr = Cache().find(key);
    // The first section stored under a key wins; later sections for the same key are not read.
    if (anItr != Cache().end()) return Finish(anItr->second, false, loadImage, registerImage);
    auto* aDesc = new SpriteDescription();
    aDesc->ReadSection(section);
    aDesc->mName = key;
    Cache()[key] = aDesc;
    return Finish(aDesc, true, loadImage, registerImage);
}

void RegisterSpriteImage(const std::string& imageFile, const std::string& alphaFile,
                         const std::string& attributes) {
    if (gSpriteImages == nullptr) return;
    // Words match as substrings anywhere in the attribute text.
    auto has = [&](const char* word) { return attributes.find(word) != std::string::npos; };
    ResourceManager::ImageFlags aFlags;
    // Palettizing is on unless "nopal" is given.
    aFlags.mPalletize = !has("nopal");
    aFlags.mA4R4G4B4 = has("a4r4g4b4");
    aFlags.mDDSurface = has("ddsurface");
    // "nobits2d" and "nobits3d" contain "nobits": either sets it in both modes.
    const bool is3D = EffectsIn3DMode();
    aFlags.mPurgeBits = has("nobits") || (is3D && has("nobits3d")) || (!is3D && has("nobits2d"));
    aFlags.mA8R8G8B8 = has("a8r8g8b8");
    aFlags.mMinSubdivide = has("minsubdivide");
    aFlags.mNoAlpha = has("noalpha");
    gSpriteImages->RegisterImage(imageFile, imageFile, alphaFile, aFlags);
}

MemoryImage* GetResourceImage(ImagesManager* manager, const std::string& id) {
    if (manager == nullptr) return nullptr;
    return manager->LoadImage(id).GetImage();
}

namespace SpriteCache {

void SetImagesManager(ImagesManager* manager) { gSpriteImages = manager; }
ImagesManager* GetImagesManager() { return gSpriteImages; }

void LoadAllImages() {
    // Descriptions whose image the manager cannot give stay null.
    for (auto& [aName, aDesc] : Cache())
        if (aDesc->mImage == nullptr) aDesc->mImage = GetResourceImage(gSpriteImages, aDesc->mImageFile);
}

// Every pointer handed out by GetSprite or GetSpriteFromSection is invalid after this.
void FreeAll() {
    for (auto& [aName, aDesc] : Cache()) delete aDesc;
    Cache().clear();
}

int Count() { return int(Cache().size()); }

}  // namespace SpriteCache

}  // namespace Kavo
