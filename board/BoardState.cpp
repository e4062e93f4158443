// The board screen's test hooks: its state as JSON (QUILLORY_BOARD_STATE)
// and a level started straight from the loading screen
// (QUILLORY_TEST_BOARD), and the game's panels.
#include <cstdlib>

#include "app/Common.h"
#include "board/BoardWidjet.h"
#include "board/ButtonHint.h"
#include "board/Tileset.h"
#include "game/FlyWidget.h"
#include "game/GameApp.h"
#include "game/GameMenuWidjet.h"
#include "game/HighScoresDialog.h"
#include "game/LevelCompleteWidget.h"
#include "game/PauseDialog.h"
#include "game/StageList.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "game/TitleScreen.h"
#include "game/UsersManager.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

// Builds the board's test dump as one JSON object by appending fragments in a fixed order; every
// key is written even when the mode has no progress, with pearls and score then written as 0.
std::string BoardWidjet_t::BuildBoardState() {
    Layout_t& model = GetLayout();
    const ModeProgress* progress = UsersManager::Instance().CurrentMode();
    // Opens the dialogs array; the "]" at the start of the timer fragment closes it.
    std::string out = StrFormat("{\"state\":%d,\"pause\":%d,\"mode\":%d,\"selected\":%d,\"hovered\":%d,\"dialogs\":[",
                                mState, mPauseCount, mMode, model.GetSelected(), model.GetHovered());
    // Without an app, the dialogs array stays empty: "[]".
    if (mApp != nullptr) {
        // The flag picks the separator, so ids are written as "3,7" with no leading comma.
        bool first = true;
        for (const auto& [id, dialog] : mApp->mDialogMap) {
            (void)dialog;
            out += StrFormat("%s%d", first ? "" : ",", id);
            first = false;
        }
    }
    // The timer text goes through JsonString so that it is written as a JSON string.
    out += "],\"timer\":" + JsonString(mTimeLabel->mLabel);
    // running is true only while a minigame exists and is not closing; a closing one reads as
    // false.
    out += StrFormat(",\"minigame\":{\"type\":%d,\"running\":%s,\"reports\":%d}", mMiniGameType,
                     mMiniGame != nullptr && !mMiniGame->closing ? "true" : "false", mMiniGameReports);
    // The story book: its page and item, the letters of the item's text
    // shown and their number (not its ticks: the dump changes only when
    // what shows does).
    const PageItem* item = mPageBook.CurrentItem();
    out += StrFormat(",\"story\":{\"page\":%d,\"item\":%d,\"shown\":%d,\"letters\":%d,\"finished\":%s}",
                     mPageBook.mPage, mPageBook.mItem, mPageBook.mVisibleChars,
                     item != nullptr ? static_cast<int>(item->mText.size()) : 0,
                     mPageBook.mFinished ? "true" : "false");
    // The fragment ends with the pairs array left open for the loop below.
    out += StrFormat(",\"pearls\":%d,\"score\":%d,\"tiles\":%d,\"pairs\":[", progress != nullptr ? progress->mPearls : 0,
                     progress != nullptr ? progress->mScore : 0, model.GetTilesPresent());
    const auto& pairs = model.GetPairs();
    // Each pair is a two-element array; pairs (4,9) and (2,5) give [4,9],[2,5].
    for (size_t i = 0; i < pairs.size(); ++i)
        out += StrFormat("%s[%d,%d]", i > 0 ? "," : "", pairs[i].first, pairs[i].second);
    // The jewels (corner, size, alpha, found), the number of hint marks and
    // the number of tile, score and jewel effects running.
    out += "],\"jewels\":[";
    // Each jewel is written as [x, y, width, height, alpha, found]; a jewel without an image
    // reports a width and height of 0.
    for (size_t i = 0; i < mJewels.mJewels.size(); ++i) {
        const BoardJewel& jewel = *mJewels.mJewels[i];
        const MemoryImage* image = jewel.mPicture.mImage;
        out += StrFormat("%s[%d,%d,%d,%d,%d,%d]", i > 0 ? "," : "", jewel.mX, jewel.mY,
                         image != nullptr ? image->GetWidth() : 0, image != nullptr ? image->GetHeight() : 0,
                         int(jewel.mPicture.mAlpha), jewel.mFound ? 1 : 0);
    }
    out += StrFormat("],\"marks\":%d,\"effects\":[%d,%d,%d]", mSelectionEffects.Count(), mTileEffects.Count(),
                     mScoreEffects.Count(), mJewelEffects.Count());
    // The newlines before "tile" and before each entry put one tile on each line of the dump.
    out += ",\n\"tile\":[";
    bool first = true;
    // Only present tiles are listed, under their slot index t, so the indices have gaps where
    // tiles are absent.
    for (int t = 0; t < model.GetItemsCount(); ++t) {
        const CellRecord* c = model.Tile(t);
        if (c == nullptr || !c->present) continue;
        // group is 0 for a tile without a face; x and y are truncated to int.
        out += StrFormat("%s\n{\"i\":%d,\"kind\":%d,\"group\":%d,\"free\":%s,\"x\":%d,\"y\":%d}", first ? "" : ",", t,
                         c->kind, c->face != nullptr ? c->face->group : 0, model.IsTileFree(t) ? "true" : "false",
                         int(c->x), int(c->y));
        first = false;
    }
    // Closes the tile array and the outer object, and ends the dump with a newline.
    return out + "]}\n";
}

// The JSON is built only while the dump is active.
void BoardWidjet_t::WriteBoardState() {
    if (mBoardDump.Active()) mBoardDump.Write(BuildBoardState());
}

// Appends to the shared controls text in order: the loader's controls, then the hint button, then
// a hosted minigame's controls.
void BoardWidjet_t::DumpState(std::string& controls) {
    DumpControls("board", mLoader.get(), controls);
    // The hint button is the screen's own.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    // enabled is written as the inverse of mDisabled.
    controls += StrFormat("\n {\"owner\":\"board\",\"name\":\"Hint\",\"id\":%d,\"rect\":[%d,%d,%d,%d],\"visible\":%s,"
                          "\"enabled\":%s,\"label\":%s,\"value\":null}",
                          mHintButton->mId, mHintButton->mX, mHintButton->mY, mHintButton->mWidth,
                          mHintButton->mHeight, mHintButton->mVisible ? "true" : "false",
                          mHintButton->mDisabled ? "false" : "true", JsonString(mHintButton->mLabel).c_str());
    // The hosted minigame's own part, while the screen keeps one.
    if (auto* game = dynamic_cast<BaseDialogWidget*>(mMiniGame.get())) game->DumpState(controls);
}

namespace {

// "simple:LAYOUT" or "adventure:LAYOUT"; false for anything else.
bool ParseTestBoard(std::string& mode, std::string& layout) {
    const char* value = std::getenv("QUILLORY_TEST_BOARD");
    if (value == nullptr) return false;
    const std::string text = value;
    // Splits at the first colon, so the layout may itself hold colons: "simple:a:b" gives the
    // layout "a:b".
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    mode = text.substr(0, colon);
    layout = text.substr(colon + 1);
    // The mode must match exactly, so "Simple" fails, and an empty layout fails.
    return (mode == "simple" || mode == "adventure") && !layout.empty();
}

}  // namespace

// The parsed values are discarded; only whether the variable is valid matters here.
bool TestBoardRequested() {
    std::string mode, layout;
    return ParseTestBoard(mode, layout);
}

// The mode and the user are set before the progress reset, so the reset, the level results and the
// layout index all apply to the tester in the requested mode.
bool StartTestBoard(GameApp& app) {
    std::string mode, layout;
    if (!ParseTestBoard(mode, layout) || app.mBoardScreen == nullptr) return false;
    UsersManager& users = UsersManager::Instance();
    // "adventure" maps to mode 1 and "simple" to mode 0.
    app.mGameMode = mode == "adventure" ? 1 : 0;
    users.mCurrentMode = app.mGameMode;
    const std::string name = "Tester";
    int index = -1;
    // If several users share the name, the last match is used.
    for (int i = 0; i < users.UserCount(); ++i)
        if (users.GetUser(i)->mName == name) index = i;
    if (index >= 0) users.SetCurrentUser(index);
    else if (!app.CreatePlayer(name)) return false;
    users.ResetProgress();
    users.SetGameType(0);
    StageList* stages = app.CurrentStageList();
    stages->mGameType = 0;
    // In mode 0, two level results are recorded after the reset and before the layout index is
    // read below.
    if (app.mGameMode == 0) {
        users.AddLevelResult(0);
        users.AddLevelResult(1);
    }
    // The tileset is selected from the progress only when progress exists.
    if (ModeProgress* progress = users.CurrentMode()) GetTilesetRegistry().Select(progress->mTileSet);
    Stage* stage = stages->GetStage(0);
    LevelEntry* level = stage != nullptr ? stage->GetLevel(users.CurrentLayoutIndex(), 0) : nullptr;
    // Returning here skips the Save below, so the reset progress is not saved.
    if (level == nullptr) return false;
    // The requested layout replaces the chosen level's own layout, and the level's type is set to
    // 0.
    level->mLayout = layout;
    level->mType = 0;
    users.Save();
    // From whatever shows now straight to the board.
    app.mOutgoing = app.mTitleScreen;
    app.mIncoming = app.mBoardScreen;
    app.SwitchScreen(0);
    return true;
}

// ---- the game's panels ----

namespace {

// Makes the board's dialogs: each method allocates one with new, sets its listener and returns it
// as a raw pointer for the caller to hold.
class GameBoardPanels : public BoardPanels {
public:
    Dialog* MakeLevelComplete(DialogListener* listener, const int* results, const std::string& levelName,
                              bool gameComplete) override {
        auto* panel = new LevelCompleteWidget_t("ui/LevelComplete.txt", gGameApp, results);
        // The level name is set only when a LevelLbl widget exists and is a ButtonWidget.
        if (auto* label = dynamic_cast<ButtonWidget*>(panel->GetUiLoader()->GetWidget("LevelLbl")))
            label->mLabel = levelName;
        panel->SetGameComplete(gameComplete);
        panel->mDialogListener = listener;
        return panel;
    }
    Dialog* MakePause(DialogListener* listener) override {
        auto* panel = new PauseDialog("UI/pauseDialog.txt");
        panel->mDialogListener = listener;
        return panel;
    }
    Dialog* MakeGameMenu(DialogListener* listener) override {
        auto* menu = new GameMenuWidjet_t("UI/GameMenuUI.txt", gGameApp);
        menu->mDialogListener = listener;
        return menu;
    }
    // The table over the whole screen, the player's row highlighted; its Back
    // reports (111, 1) to the board instead of switching screens.
    Dialog* MakeHighScores(DialogListener* listener, int row) override {
        auto* table = new HighScoresDialog(gGameApp, row);
        // Sized to the full app before OnEnter runs.
        table->Resize(0, 0, gGameApp->mWidth, gGameApp->mHeight);
        table->mDialogListener = listener;
        table->OnEnter();
        return table;
    }
    Dialog* MakeDataError(DialogListener* listener, const std::string& text) override {
        auto* box = new MessageDialog("UI/messagebox.txt", TermTable::Instance()->GetText("LevelDataError"), text);
        // The id lets the listener tell the layout-error box apart from other dialogs.
        box->mId = BoardWidjet_t::kDlgLayoutError;
        box->mDialogListener = listener;
        return box;
    }
};

}  // namespace

// Each call returns a new panels object owned by the caller.
std::unique_ptr<BoardPanels> MakeGameBoardPanels() { return std::make_unique<GameBoardPanels>(); }

}  // namespace Kavo
