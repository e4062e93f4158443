/*
 * Builds one person per section of a sectioned text file and finds persons by a linear scan.
 */
#include "game/PersonCatalogue.h"

#include "resources/IniFile.h"

namespace Kavo {

void PersonCatalogue::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    Load(file);
}

// Appends without clearing, so loading twice lists every section twice, in the order the file
// object yields its sections.
void PersonCatalogue::Load(IniFile_t& file) {
    for (auto& [name, section] : file.sections) {
        Person p;
        p.mName = name;
        p.mPortraitPath = "images/pers/" + name;
        p.mMapImagePath = "images/map/" + name;
        // Missing keys read as 0.
        p.mX = section.GetInt("X", 0);
        p.mY = section.GetInt("Y", 0);
        p.mMapX = section.GetInt("MapX", 0);
        p.mMapY = section.GetInt("MapY", 0);
        mPersons.push_back(std::move(p));
    }
}

const Person* PersonCatalogue::Find(const std::string& name) const {
    for (const Person& p : mPersons)
        if (p.mName == name) return &p;
    return nullptr;
}

PersonCatalogue& ThePersonCatalogue() {
    // Built on the first call; every later call returns the same object.
    static PersonCatalogue catalogue;
    return catalogue;
}

}  // namespace Kavo
