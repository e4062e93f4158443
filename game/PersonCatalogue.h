#pragma once
// The persons the heroine meets ("data/Pers.txt"): one section per person,
// named as the stage files name the person, with the portrait's place on the
// board and the person's place on the map. Only the image paths are built
// here; the screens load the images.
#include <string>
#include <vector>

class IniFile_t;

namespace Kavo {

struct Person {
    std::string mPortraitPath;  // "images/pers/" + name
    int mX = 0;
    int mY = 0;
    std::string mName;
    std::string mMapImagePath;  // "images/map/" + name
    int mMapX = 0;
    int mMapY = 0;
};

class PersonCatalogue {
public:
    // A file that cannot be read leaves the catalogue empty.
    void Load(const std::string& path);
    void Load(IniFile_t& file);
    // The first person of exactly that name (letter case respected); null
    // when none.
    const Person* Find(const std::string& name) const;

    std::vector<Person> mPersons;
};

// The one catalogue of the game.
PersonCatalogue& ThePersonCatalogue();

}  // namespace Kavo
