/*
 * Maps each fixed resource id to its name, kind and group through one constant table, and keeps
 * one atomic slot per id that taking a group fills from the resource manager and releasing the
 * group empties. Id lookups check the range and read the slots; name lookups go through a map
 * built on first use. Each entry's position in the table must equal its id, because slots and
 * names are indexed by id while the take and release loops use the entry's own mId.
 */
#include "game/ResourceIds.h"

#include <atomic>
#include <unordered_map>

#include "graphics/MemoryImage.h"
#include "graphics/SharedImage.h"
#include "resources/ResourceManager.h"

namespace Kavo {

namespace {

using K = ResourceKind;
using G = ResourceGroup;

// Generated from the manifest; ids follow the order of this table.
constexpr ResourceIdEntry kResourceIds[kResourceIdCount] = {
    {0, "FONT_DEFAULT", K::Font, G::Init},
    {1, "FONT_TOLVANE", K::Font, G::Init},
    {2, "FONT_DEFAULTBOLD", K::Font, G::Init},
    {3, "FONT_DEFAULT12", K::Font, G::Init},
    {4, "FONT_DEFAULT7", K::Font, G::Init},
    {5, "FONT_DEFAULT16", K::Font, G::Init},
    {6, "FONT_DEFAULT_ADD", K::Font, G::Init},
    {7, "FONT_NUMBERS", K::Font, G::Init},
    {8, "IMAGE_CUSTOM_POINTER", K::Image, G::Init},
    {9, "IMAGE_CUSTOM_HAND", K::Image, G::Init},
    {10, "IMAGE_CUSTOM_DRAGGING", K::Image, G::Init},
    {11, "IMAGE_CUSTOM_TEXT", K::Image, G::Init},
    {12, "IMAGE_TITLE_BACK", K::Image, G::TitleScreen},
    {13, "IMAGE_TITLE_PROGRESS", K::Image, G::TitleScreen},
    {14, "SOUND_MUTATOR", K::Sound, G::Game},
    {15, "SOUND_TIMER", K::Sound, G::Game},
    {16, "IMAGE_CHECKBOX", K::Image, G::Game},
    {17, "IMAGE_DIALOG_BOX", K::Image, G::Game},
    {18, "IMAGE_DIALOG_SELECTUSER", K::Image, G::Game},
    {19, "IMAGE_DIALOG_BUTTON", K::Image, G::Game},
    {20, "IMAGE_BUTTON_BOARD", K::Image, G::Game},
    {21, "IMAGE_SLIDER_TRACK", K::Image, G::Game},
    {22, "IMAGE_SLIDER_THUMB", K::Image, G::Game},
    {23, "IMAGE_DIALOG_USER", K::Image, G::Game},
    {24, "IMAGE_SPARKLE", K::Image, G::Game},
    {25, "IMAGE_MAIN_STAR_SPARKLE", K::Image, G::Game},
    {26, "IMAGE_GAME_BACK", K::Image, G::Game},
    {27, "IMAGE_BUTTON_PLAY", K::Image, G::Game},
    {28, "IMAGE_BUTTON_SIMPLE", K::Image, G::Game},
    {29, "IMAGE_BUTTON_HIGHSCORES", K::Image, G::Game},
    {30, "IMAGE_BUTTON_HELP", K::Image, G::Game},
    {31, "IMAGE_BUTTON_OPTIONS", K::Image, G::Game},
    {32, "IMAGE_BUTTON_EXIT", K::Image, G::Game},
    {33, "IMAGE_MAIN_CLOUDS1", K::Image, G::Game},
    {34, "IMAGE_MAIN_CLOUDS2", K::Image, G::Game},
    {35, "IMAGE_MAIN_TITLE", K::Image, G::Game},
    {36, "IMAGE_MAIN_GIRL1", K::Image, G::Game},
    {37, "IMAGE_MAIN_GIRL2", K::Image, G::Game},
    {38, "IMAGE_MAP_ARROW1", K::Image, G::Game},
    {39, "IMAGE_MAP_ARROW2", K::Image, G::Game},
    {40, "IMAGE_MAP_BACK1", K::Image, G::Game},
    {41, "IMAGE_MAP_BACK2", K::Image, G::Game},
    {42, "IMAGE_MAP_FRAME", K::Image, G::Game},
    {43, "IMAGE_MAIN_TOP", K::Image, G::Game},
    {44, "IMAGE_MAIN_BOTTOM", K::Image, G::Game},
    {45, "IMAGE_NUMBERS", K::Image, G::Game},
    {46, "IMAGE_BUTTON_PAGESCROLL", K::Image, G::Game},
    {47, "IMAGE_OVER", K::Image, G::Game},
    {48, "IMAGE_LEVELCOMPLETE", K::Image, G::Game},
    {49, "IMAGE_SIMPLE_BUT", K::Image, G::Game},
    {50, "IMAGE_PARTICLES", K::Image, G::Game},
    {51, "IMAGE_PARTICLES2", K::Image, G::Game},
    {52, "IMAGE_SNOW", K::Image, G::Game},
    {53, "IMAGE_COLLGRAY", K::Image, G::Game},
    {54, "IMAGE_GOLDCHAIN", K::Image, G::Game},
    {55, "IMAGE_WINGS", K::Image, G::Game},
    {56, "IMAGE_CLOTHES_GIRL", K::Image, G::Game},
    {57, "IMAGE_CLOTHES_SKIRT", K::Image, G::Game},
    {58, "IMAGE_CLOTHES_PANTS", K::Image, G::Game},
    {59, "IMAGE_CLOTHES_BOOTS", K::Image, G::Game},
    {60, "IMAGE_CLOTHES_TOP", K::Image, G::Game},
    {61, "IMAGE_CLOTHES_GLOVES", K::Image, G::Game},
    {62, "IMAGE_CLOTHES_PURSE", K::Image, G::Game},
    {63, "IMAGE_CLOTHES_BELT", K::Image, G::Game},
    {64, "IMAGE_CLOTHES_TOP2", K::Image, G::Game},
    {65, "IMAGE_CLOTHES_TOP3", K::Image, G::Game},
    {66, "IMAGE_CLOTHES_TOP4", K::Image, G::Game},
    {67, "IMAGE_CLOTHES_WINTERTOP", K::Image, G::Game},
    {68, "IMAGE_CLOTHES_HAT", K::Image, G::Game},
    {69, "IMAGE_TIP", K::Image, G::Game},
    {70, "IMAGE_DIALOG", K::Image, G::Game},
    {71, "IMAGE_TIP_ARROW", K::Image, G::Game},
    {72, "IMAGE_DIALOG_CIRCLE", K::Image, G::Game},
    {73, "IMAGE_DIALOG_RECT", K::Image, G::Game},
    {74, "IMAGE_TIME_IS_OVER", K::Image, G::Game},
    {75, "IMAGE_LEVEL_COMPLETE", K::Image, G::Game},
    {76, "IMAGE_MINIGAME_BONUS", K::Image, G::Game},
    {77, "IMAGE_TIME_BONUS", K::Image, G::Game},
    {78, "IMAGE_POSTBACK", K::Image, G::Game},
    {79, "IMAGE_PUZZLE_SHADOW", K::Image, G::Game},
    {80, "IMAGE_POSTCARD_SHADOW", K::Image, G::Game},
    {81, "IMAGE_POLLEN", K::Image, G::Game},
    {82, "IMAGE_INSECT1", K::Image, G::Game},
    {83, "IMAGE_INSECT1FLIP", K::Image, G::Game},
    {84, "IMAGE_INSECT2", K::Image, G::Game},
    {85, "IMAGE_INSECT2FLIP", K::Image, G::Game},
    {86, "IMAGE_BANKA", K::Image, G::Game},
    {87, "IMAGE_BANKA_BLUE_PROG", K::Image, G::Game},
    {88, "IMAGE_BANKA_YELLOW_PROG", K::Image, G::Game},
    {89, "IMAGE_BLUE_BLINK", K::Image, G::Game},
    {90, "IMAGE_BLUE_SHINE", K::Image, G::Game},
    {91, "IMAGE_BLUE_BIG", K::Image, G::Game},
    {92, "IMAGE_BLUE_SMALL", K::Image, G::Game},
    {93, "IMAGE_YELLOW_BLINK", K::Image, G::Game},
    {94, "IMAGE_YELLOW_SHINE", K::Image, G::Game},
    {95, "IMAGE_YELLOW_BIG", K::Image, G::Game},
    {96, "IMAGE_YELLOW_SMALL", K::Image, G::Game},
    {97, "IMAGE_GREAT_GIRL", K::Image, G::Game},
    {98, "IMAGE_LINEDONE", K::Image, G::Game},
    {99, "IMAGE_ISPYHINT", K::Image, G::Game},
    {100, "IMAGE_EFFECTMODE", K::Image, G::Game},
    {101, "IMAGE_LIGHTNING", K::Image, G::Game},
    {102, "IMAGE_RING_BLUE", K::Image, G::Game},
    {103, "IMAGE_RING_GREEN", K::Image, G::Game},
    {104, "IMAGE_RING_PURPLE", K::Image, G::Game},
    {105, "IMAGE_RING_RED", K::Image, G::Game},
    {106, "IMAGE_RING_YELLOW", K::Image, G::Game},
    {107, "IMAGE_BLINK_COLL", K::Image, G::Game},
    {108, "IMAGE_PROGRESSCLOTHES", K::Image, G::Game},
    {109, "IMAGE_PROGRESSCLOTHESCONTUR", K::Image, G::Game},
    {110, "IMAGE_GAMETYPE", K::Image, G::Game},
    {111, "IMAGE_GIRLDIALOG", K::Image, G::Game},
    {112, "IMAGE_HELP_BACK", K::Image, G::Game},
};

// One per id; taking a group sets only the field that matches the entry's kind, and the others
// stay empty. Each field is atomic so the loading thread can fill the Game slots while other
// threads read them.
struct Slot {
    std::atomic<Image*> mImage{nullptr};
    std::atomic<Font*> mFont{nullptr};
    std::atomic<int> mSoundId{0};
};

// Indexed by id; every slot starts empty and reads empty until its group is taken.
Slot gSlots[kResourceIdCount];

// The range check behind every id lookup; 113, the no-resource id, fails it.
bool ValidId(int id) { return id >= 0 && id < kResourceIdCount; }

}  // namespace

// Points into the constant table, so the entry stays valid for the whole run.
const ResourceIdEntry* ResourceIdInfo(int id) { return ValidId(id) ? &kResourceIds[id] : nullptr; }

const char* ResourceGroupName(ResourceGroup group) {
    switch (group) {
        case ResourceGroup::Init: return "Init";
        case ResourceGroup::TitleScreen: return "TitleScreen";
        case ResourceGroup::Game: return "Game";
    }
    // Reached only for a value outside the three enumerators, since the switch covers each of
    // them.
    return "";
}

// Copies the slot out field by field; an invalid id returns the default, all-empty slot.
ResourceSlot ResourceById(int id) {
    ResourceSlot slot;
    if (!ValidId(id)) return slot;
    slot.mImage = gSlots[id].mImage.load();
    slot.mFont = gSlots[id].mFont.load();
    slot.mSoundId = gSlots[id].mSoundId.load();
    return slot;
}

// Null for a bad id, a slot not taken yet, or an id whose kind is not image.
Image* ResourceImageById(int id) { return ResourceById(id).mImage; }
Font* ResourceFontById(int id) { return ResourceById(id).mFont; }

const char* ResourceIdName(int id) { return ValidId(id) ? kResourceIds[id].mName : ""; }

int ResourceIdByName(const std::string& name) {
    // Built once from the table's names; emplace keeps the first id if a name repeats.
    static const std::unordered_map<std::string, int> byName = [] {
        std::unordered_map<std::string, int> map;
        for (int id = 0; id < kResourceIdCount; ++id) map.emplace(ResourceIdName(id), id);
        return map;
    }();
    auto it = byName.find(name);
    // Not found maps to kResourceIdCount, which every id lookup here treats as invalid, so passing
    // it on gives empty results.
    return it == byName.end() ? kResourceIdCount : it->second;
}

// Walks the whole table and keeps only the group's entries, so a group's ids are taken in
// ascending order.
bool TakeResourceGroup(ResourceManager& manager, ResourceGroup group) {
    try {
        for (const ResourceIdEntry& entry : kResourceIds) {
            if (entry.mGroup != group) continue;
            Slot& slot = gSlots[entry.mId];
            switch (entry.mKind) {
                // Each case writes only the slot field of its own kind.
                case ResourceKind::Font: slot.mFont = manager.GetFontThrow(entry.mName); break;
                case ResourceKind::Image:
                    // The manager's record keeps its own reference, so the
                    // image lives until the group is deleted.
                    slot.mImage = manager.GetImageThrow(entry.mName).GetImage();
                    break;
                // Sound slots hold the manager's sound id, not a pointer.
                case ResourceKind::Sound: slot.mSoundId = manager.GetSoundThrow(entry.mName); break;
            }
        }
    } catch (const ResourceManagerException&) {
        return false;
    }
    return true;
}

// Wrappers that fix the group and return TakeResourceGroup's result.
bool TakeInitResources(ResourceManager& manager) { return TakeResourceGroup(manager, ResourceGroup::Init); }
bool TakeTitleScreenResources(ResourceManager& manager) {
    return TakeResourceGroup(manager, ResourceGroup::TitleScreen);
}
bool TakeGameResources(ResourceManager& manager) { return TakeResourceGroup(manager, ResourceGroup::Game); }

// Clears all three fields whatever the kind, so a released slot reads like one never taken;
// nothing is freed here.
void ReleaseResourceGroup(ResourceGroup group) {
    for (const ResourceIdEntry& entry : kResourceIds) {
        if (entry.mGroup != group) continue;
        gSlots[entry.mId].mImage = nullptr;
        gSlots[entry.mId].mFont = nullptr;
        gSlots[entry.mId].mSoundId = 0;
    }
}

}  // namespace Kavo
