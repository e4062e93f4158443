/*
 * Reads the garment catalogue from an INI document and lets a figure wear its garments. Load first
 * numbers the categories from the values of Main, then turns every other section into a
 * ClothesItem. Each item is filed by name in its category's map and owned by mItems. LoadImages
 * runs after Load and points each item at a resource image or at a file image kept in
 * mLoadedImages. DressedGirl holds plain pointers to catalogue items, so those items must outlive
 * its use of them. PutOn re-sorts by z order, which sets Draw's layering.
 */
#include "game/ClothesCatalogue.h"

#include <algorithm>
#include <cstdio>

#include "app/KavoAppBase.h"
#include "effects/ResourceImages.h"
#include "game/ResourceIds.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

void ReadGarment(const IniSection& section, ClothesItem& item, const std::map<std::string, int>& categories) {
    item.mZOrder = section.GetInt("ZOrder", 0);
    // Only a value of exactly 1 makes the garment replacing.
    item.mReplace = section.GetInt("Replace", 0) == 1;
    std::string text;
    section.GetString("DeleteItems", "", text);
    // DeleteItems is a comma list of garment names that PutOn takes off when this garment goes on.
    SplitString(text.c_str(), ',', item.mTakesOff);
    section.GetString("ImageRoom", "", item.mImageName);
    section.GetString("Category", "", text);
    const auto category = categories.find(text);
    // A category that Main does not name leaves mCategory at 0.
    if (category != categories.end()) item.mCategory = category->second;
    section.GetString("DrawInfo", "", text);
    std::vector<std::string> parts;
    // DrawInfo holds parts split by semicolons, each with up to six comma-separated ints. For
    // example, "10,20;5" gives positions (10,20) and (5,0), both with zero mValues, and a draw
    // count of 2.
    SplitString(text.c_str(), ';', parts);
    for (const std::string& part : parts) {
        // Numbers the part lacks are 0.
        int v[6] = {};
        std::sscanf(part.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        ClothesDrawPosition pos;
        pos.mX = static_cast<float>(v[0]);
        pos.mY = static_cast<float>(v[1]);
        std::copy(v + 2, v + 6, pos.mValues);
        item.mDrawPositions.push_back(pos);
    }
    item.mDrawCount = static_cast<int>(parts.size());
    // The Count key is the garment's jewel cost, 20 when absent.
    item.mJewelCost = section.GetInt("Count", 20);
}

}  // namespace

ClothesCatalogue::ClothesCatalogue() = default;
ClothesCatalogue::~ClothesCatalogue() = default;

void ClothesCatalogue::Clear() {
    mCategoryMaps.clear();
    mCategoryIndex.clear();
    mItems.clear();
    mLoadedImages.clear();
}

bool ClothesCatalogue::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    return Load(file);
}

bool ClothesCatalogue::Load(IniFile_t& file) {
    // An empty document returns false and changes nothing. Load never clears, so loading twice
    // appends; call Clear first to reload.
    if (file.sections.empty()) return false;
    const auto main = file.sections.find("Main");  // letter case ignored here
    if (main != file.sections.end()) {
        for (auto& [key, entry] : main->second.keys) {
            // Each value of Main takes the next index and adds one map. For example, values
            // "hat","dress" give hat 0 and dress 1. A repeated value keeps its last index, but a
            // map is still added, so every index stays below the map count.
            mCategoryIndex[entry.value] = static_cast<int>(mCategoryMaps.size());
            mCategoryMaps.emplace_back();
        }
    }
    for (auto& [name, section] : file.sections) {
        if (name == "Main") continue;  // letter case respected here
        auto item = std::make_unique<ClothesItem>();
        item->mName = name;
        ReadGarment(section, *item, mCategoryIndex);
        // Without categories every garment goes into one category 0.
        if (mCategoryMaps.empty()) mCategoryMaps.emplace_back();
        // The category index is either from mCategoryIndex or 0, and both exist as maps here, so
        // the subscript stays in range.
        mCategoryMaps[static_cast<size_t>(item->mCategory)][name] = item.get();
        // mIndex is the item's position in mItems, counted across loads. ItemByIndex looks items
        // up by this number.
        item->mIndex = static_cast<int>(mItems.size());
        mItems.push_back(std::move(item));
    }
    return true;
}

void ClothesCatalogue::LoadImages() {
    for (const auto& item : mItems) {
        item->mImage = nullptr;
        const int id = ResourceIdByName(item->mImageName);
        // An id below kResourceIdCount names a resource. Such images are not owned here.
        if (id < kResourceIdCount) {
            item->mImage = ResourceImageById(id);  // the resource manager's
            continue;
        }
        // Without an image name or an application object, the item keeps no image.
        if (item->mImageName.empty() || gAppBase == nullptr) continue;
        std::unique_ptr<Image> image(gAppBase->GetImage("images/clothes/" + item->mImageName));
        item->mImage = image.get();
        // Only images read from files are kept. mImage points into them until Clear or
        // destruction.
        if (image) mLoadedImages.push_back(std::move(image));
    }
}

ClothesItem* ClothesCatalogue::FindByName(const std::string& name) const {
    // Categories are searched in index order, and the first match wins.
    for (const auto& category : mCategoryMaps) {
        const auto it = category.find(name);
        if (it != category.end()) return it->second;
    }
    return nullptr;
}

ClothesItem* ClothesCatalogue::ItemByIndex(int index) const {
    // A linear scan by mIndex; null when no item has that index.
    for (const auto& item : mItems)
        if (item->mIndex == index) return item.get();
    return nullptr;
}

int ClothesCatalogue::IndexOf(const ClothesItem* item) const {
    for (size_t i = 0; i < mItems.size(); i++)
        if (mItems[i].get() == item) return static_cast<int>(i);
    return 0;
}

ClothesCatalogue& TheClothesCatalogue() {
    // Built on the first call and kept for the rest of the process.
    static ClothesCatalogue catalogue;
    return catalogue;
}

bool DressedGirl::IsWorn(const ClothesItem* item) const {
    return std::find(mWorn.begin(), mWorn.end(), item) != mWorn.end();
}

bool DressedGirl::PutOn(ClothesItem* item) {
    if (item == nullptr || IsWorn(item)) return false;
    if (item->mReplace) {
        // Every worn garment of the same category goes. For example, with skirt A of category 2
        // worn, putting on a replacing skirt B of category 2 takes A off.
        std::erase_if(mWorn, [&](const ClothesItem* w) { return w->mCategory == item->mCategory; });
    }
    for (const std::string& name : item->mTakesOff) {
        std::erase_if(mWorn, [&](const ClothesItem* w) { return w->mName == name; });
    }
    mWorn.push_back(item);
    Sort();
    return true;
}

void DressedGirl::TakeOff(ClothesItem* item, bool sort) {
    const auto it = std::find(mWorn.begin(), mWorn.end(), item);
    // Only the first match is removed; PutOn never lets a garment be worn twice. With sort false,
    // the caller sorts later.
    if (it != mWorn.end()) mWorn.erase(it);
    if (sort) Sort();
}

void DressedGirl::Sort() {
    // A stable sort keeps the put-on order among garments of equal z order.
    std::stable_sort(mWorn.begin(), mWorn.end(),
                     [](const ClothesItem* a, const ClothesItem* b) { return a->mZOrder < b->mZOrder; });
}

void DressedGirl::AddWings() {
    // The new wings replace and destroy any previous ones.
    mWings = std::make_unique<EffectWings>(mX + 135, mY + 118, ResourceImageByName("IMAGE_WINGS"));
}

void DressedGirl::Update() {
    if (mWings != nullptr) mWings->Update();
    mEffects.Update();
}

void DressedGirl::UpdateF(float frac) {
    mEffects.UpdateF(frac);
    if (mWings != nullptr) mWings->UpdateF(frac);
}

void DressedGirl::Draw(Graphics* g) {
    if (mWings != nullptr) mWings->Draw(g);
    // The offsets are whole numbers in the catalogue.
    for (const ClothesItem* item : mWorn) {
        // Garments without an image or without draw parts are skipped. The float offsets are
        // truncated to ints.
        if (item->mImage == nullptr || item->mDrawCount <= 0) continue;
        for (const ClothesDrawPosition& pos : item->mDrawPositions)
            g->DrawImage(item->mImage, mX + static_cast<int>(pos.mX), mY + static_cast<int>(pos.mY));
    }
    mEffects.Draw(g);
}

}  // namespace Kavo
