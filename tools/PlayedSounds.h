#pragma once
// The sound names the game plays through the "base" description; each needs
// a wave in sounds/.

namespace contentcheck {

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
