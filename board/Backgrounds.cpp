/*
 * Reads background sets from INI sections into a map keyed by section name, taking each section's
 * Image and its Points, which are x,y pairs separated by semicolons. It loads the selected set's
 * picture into the one current Picture. Load and Parse merge into whatever sets are already there.
 */
#include "board/Backgrounds.h"

#include <cstdio>

#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

void ReadSets(IniFile_t& file, std::map<std::string, std::unique_ptr<BackgroundSet>>& sets) {
    for (const auto& [name, section] : file.sections) {
        auto set = std::make_unique<BackgroundSet>();
        section.GetString("Image", "", set->mImage);
        std::string points;
        section.GetString("Points", "", points);
        std::vector<std::string> parts;
        SplitString(points.c_str(), ';', parts);
        for (const std::string& part : parts) {
            int x = 0, y = 0;
            // Parts that do not give two integers are skipped: "12,40;bad;300,7" gives (12,40) and
            // (300,7).
            if (std::sscanf(part.c_str(), "%d,%d", &x, &y) == 2) set->mPoints.emplace_back(x, y);
        }
        // A section name read again replaces the earlier set.
        sets[name] = std::move(set);
    }
}

}  // namespace

void BackgroundRegistry::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    ReadSets(file, mSets);
}

void BackgroundRegistry::Parse(const std::string& text) {
    IniFile_t file;
    file.Parse(text.data(), text.size(), true);
    ReadSets(file, mSets);
}

const BackgroundSet* BackgroundRegistry::Find(const std::string& name) const {
    auto it = mSets.find(name);
    return it != mSets.end() ? it->second.get() : nullptr;
}

void BackgroundRegistry::Select(const std::string& name) {
    const BackgroundSet* set = Find(name);
    if (set == nullptr) return;
    const std::string path = "images/backs/" + set->mImage;
    // A different path releases the old image first; the same path keeps the loaded image, so
    // nothing is reloaded.
    if (mCurrent.mImageName != path) mCurrent.ReleaseImage();
    if (mCurrent.mImage == nullptr) mCurrent.LoadImage(path);
}

BackgroundRegistry& TheBackgrounds() {
    static BackgroundRegistry registry;
    return registry;
}

}  // namespace Kavo
