// The game's sectioned data files from untrusted text: the input is read as a
// stage file, the clothes catalogue, the persons and the music list, and the
// look-ups run over what was read.
#include <cstdint>
#include <string>

#include "game/ClothesCatalogue.h"
#include "game/PersonCatalogue.h"
#include "game/StageList.h"
#include "resources/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile_t file;
    file.Parse(reinterpret_cast<const char*>(data), size, true);

    Kavo::Stage stage;
    stage.Read(file);
    for (int level = -1; level < 4; level++) {
        (void)stage.HasDialogBefore(level);
        (void)stage.DialogFileFor(level);
        (void)stage.MiniGameAfter(level);
        (void)stage.GetLevel(level, level);
    }

    Kavo::ClothesCatalogue clothes;
    clothes.Load(file);
    Kavo::DressedGirl figure;
    for (int i = 0; i < clothes.Count(); i++) {
        Kavo::ClothesItem* item = clothes.ItemByIndex(i);
        (void)clothes.FindByName(item->mName);
        figure.PutOn(item);
    }

    Kavo::PersonCatalogue persons;
    persons.Load(file);
    for (const Kavo::Person& p : persons.mPersons) (void)persons.Find(p.mName);

    Kavo::MusicList music;
    music.Load(file);
    return 0;
}
