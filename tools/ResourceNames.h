/*
 * Holds, as compile-time tables of C strings, the resource ids the content manifest must declare
 * and the sound names that need waves, for the checks in contentcheck to compare against the
 * content found. kResourceNames is indexed by resource id, so an entry's position is its id.
 * kPlayedSounds has no declared size; its length comes from its initializer.
 */
#pragma once
// The names the content must provide: the 113 resource ids in id order (the
// manifest declares each in its group: ids 0-11 "Init", 12-13 "TitleScreen",
// the rest "Game"), and the sound names the game plays through the "base"
// description, each of which needs a wave in sounds/.

namespace contentcheck {

// This count fixes the array bound. The compiler rejects more than 113 initializers, but fewer
// would leave the trailing entries null. Adding an id therefore means raising this count and
// placing the name at the id's position.
inline constexpr int kResourceCount = 113;

// Position i must hold the name of id i. Example: IMAGE_TITLE_BACK sits at index 12, the first
// TitleScreen id, and SOUND_MUTATOR at index 14 is the first id of "Game". Reordering these names
// silently shifts every later id.
inline constexpr const char* kResourceNames[kResourceCount] = {
    "FONT_DEFAULT", "FONT_TOLVANE", "FONT_DEFAULTBOLD", "FONT_DEFAULT12",
    "FONT_DEFAULT7", "FONT_DEFAULT16", "FONT_DEFAULT_ADD", "FONT_NUMBERS",
    "IMAGE_CUSTOM_POINTER", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_DRAGGING", "IMAGE_CUSTOM_TEXT",
    "IMAGE_TITLE_BACK", "IMAGE_TITLE_PROGRESS", "SOUND_MUTATOR", "SOUND_TIMER",
    "IMAGE_CHECKBOX", "IMAGE_DIALOG_BOX", "IMAGE_DIALOG_SELECTUSER", "IMAGE_DIALOG_BUTTON",
    "IMAGE_BUTTON_BOARD", "IMAGE_SLIDER_TRACK", "IMAGE_SLIDER_THUMB", "IMAGE_DIALOG_USER",
    "IMAGE_SPARKLE", "IMAGE_MAIN_STAR_SPARKLE", "IMAGE_GAME_BACK", "IMAGE_BUTTON_PLAY",
    "IMAGE_BUTTON_SIMPLE", "IMAGE_BUTTON_HIGHSCORES", "IMAGE_BUTTON_HELP", "IMAGE_BUTTON_OPTIONS",
    "IMAGE_BUTTON_EXIT", "IMAGE_MAIN_CLOUDS1", "IMAGE_MAIN_CLOUDS2", "IMAGE_MAIN_TITLE",
    "IMAGE_MAIN_GIRL1", "IMAGE_MAIN_GIRL2", "IMAGE_MAP_ARROW1", "IMAGE_MAP_ARROW2",
    "IMAGE_MAP_BACK1", "IMAGE_MAP_BACK2", "IMAGE_MAP_FRAME", "IMAGE_MAIN_TOP",
    "IMAGE_MAIN_BOTTOM", "IMAGE_NUMBERS", "IMAGE_BUTTON_PAGESCROLL", "IMAGE_OVER",
    "IMAGE_LEVELCOMPLETE", "IMAGE_SIMPLE_BUT", "IMAGE_PARTICLES", "IMAGE_PARTICLES2",
    "IMAGE_SNOW", "IMAGE_COLLGRAY", "IMAGE_GOLDCHAIN", "IMAGE_WINGS",
    "IMAGE_CLOTHES_GIRL", "IMAGE_CLOTHES_SKIRT", "IMAGE_CLOTHES_PANTS", "IMAGE_CLOTHES_BOOTS",
    "IMAGE_CLOTHES_TOP", "IMAGE_CLOTHES_GLOVES", "IMAGE_CLOTHES_PURSE", "IMAGE_CLOTHES_BELT",
    "IMAGE_CLOTHES_TOP2", "IMAGE_CLOTHES_TOP3", "IMAGE_CLOTHES_TOP4", "IMAGE_CLOTHES_WINTERTOP",
    "IMAGE_CLOTHES_HAT", "IMAGE_TIP", "IMAGE_DIALOG", "IMAGE_TIP_ARROW",
    "IMAGE_DIALOG_CIRCLE", "IMAGE_DIALOG_RECT", "IMAGE_TIME_IS_OVER", "IMAGE_LEVEL_COMPLETE",
    "IMAGE_MINIGAME_BONUS", "IMAGE_TIME_BONUS", "IMAGE_POSTBACK", "IMAGE_PUZZLE_SHADOW",
    "IMAGE_POSTCARD_SHADOW", "IMAGE_POLLEN", "IMAGE_INSECT1", "IMAGE_INSECT1FLIP",
    "IMAGE_INSECT2", "IMAGE_INSECT2FLIP", "IMAGE_BANKA", "IMAGE_BANKA_BLUE_PROG",
    "IMAGE_BANKA_YELLOW_PROG", "IMAGE_BLUE_BLINK", "IMAGE_BLUE_SHINE", "IMAGE_BLUE_BIG",
    "IMAGE_BLUE_SMALL", "IMAGE_YELLOW_BLINK", "IMAGE_YELLOW_SHINE", "IMAGE_YELLOW_BIG",
    "IMAGE_YELLOW_SMALL", "IMAGE_GREAT_GIRL", "IMAGE_LINEDONE", "IMAGE_ISPYHINT",
    "IMAGE_EFFECTMODE", "IMAGE_LIGHTNING", "IMAGE_RING_BLUE", "IMAGE_RING_GREEN",
    "IMAGE_RING_PURPLE", "IMAGE_RING_RED", "IMAGE_RING_YELLOW", "IMAGE_BLINK_COLL",
    "IMAGE_PROGRESSCLOTHES", "IMAGE_PROGRESSCLOTHESCONTUR", "IMAGE_GAMETYPE", "IMAGE_GIRLDIALOG",
    "IMAGE_HELP_BACK",
};

// "Hint" and "hint" name one wave (the wave storage ignores letter case).
inline constexpr const char* kPlayedSounds[] = {
    "addclothes", "AddLayout", "change", "changebonus",
    "ChangeDone", "clothesready", "collappear", "CollBlow",
    "flywindow", "getpollen", "greattreeinplace", "hint",
    "insecttouch", "invalid", "ispyright", "jewelcomplete",
    "jewelfound", "jewelfoundscore", "jewelright", "jewelselect",
    "LevelComplete", "MouseDown", "MouseEnter", "nomoremoves",
    "PrevNext", "puzzlecomplete", "puzzlemove", "puzzleselect",
    "puzzlewrong", "RemoveColl", "remover", "scorecomplete",
    "SelectColl", "Shuffle", "StageComplete", "swap",
    "swapbonus", "SwapDone", "timeending", "timeup",
    "tipwindow", "undo",
};

}  // namespace contentcheck
