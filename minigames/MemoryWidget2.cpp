/*
 * Runs the memory minigame over the shared memory board. SetLevel loads and checks a layout and
 * shuffles it. While play lasts, the screen forwards ticks, draws and left clicks to the board. As
 * the board's listener it plays sounds, adds a fading copy of each removed tile's picture, and
 * starts a particle burst once the board is cleared. Update then drives the ending in order: the
 * burst runs until it finishes or hits the tick limit, the board fades out, and the end is
 * reported once. The destructor unhooks the screen from the board, because the board outlives it.
 */
#include "minigames/MemoryWidget2.h"

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "board/LayoutMemory.h"
#include "effects/BoardEffects.h"
#include "effects/ParticleSystem.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "graphics/MemoryImage.h"
#include "minigames/MinigameBuilders.h"
#include "platform/Debug.h"
#include "sound/SoundSystem.h"
#include "ui/UiLoader.h"

namespace Kavo {

// A game whose level cannot be set is deleted here, and the factory receives null.
MiniGame* BuildMemoryGame(int level) {
    auto* game = new MemoryWidget2();
    if (!game->SetLevel(level)) {
        delete game;
        return nullptr;
    }
    return game;
}

// layout is a reference to the global board, not a copy; the UI loader is given this screen.
MemoryWidget2::MemoryWidget2() : layout(GetMemoryBoardModel()) {
    ui = std::make_unique<UiLoader>("UI/Memory.txt", this);
}

MemoryWidget2::~MemoryWidget2() {
    effects.Clear();
    ui.reset();
    finishScene.reset();
    // The board outlives the screen: it must not report to a deleted one.
    if (layout.GetListener() == this) layout.SetListener(nullptr);
}

bool MemoryWidget2::SetLevel(int level) {
    // The listener is set even when Load fails; the destructor removes it again.
    layout.SetListener(this);
    // Level 0 gives "mem001.lay", and level 3 gives "mem004.lay".
    const std::string name = StrFormat("mem00%d.lay", level + 1);
    if (!layout.Load(name)) {
        plat::OutputDebugString(StrFormat("Memory game: layout %s cannot be read: %s\n", name.c_str(),
                                          layout.GetLoadError().c_str())
                                    .c_str());
        return false;
    }
    // Pairs leave the board two by two: an odd number of tiles never ends,
    // and a board without tiles would be won at once.
    const int tiles = layout.CountPlayable();
    if (tiles == 0 || tiles % 2 != 0) {
        plat::OutputDebugString(
            StrFormat("Memory game: layout %s has %d tiles, needs an even number above 0\n", name.c_str(), tiles)
                .c_str());
        return false;
    }
    layout.Shuffle(true);
    // Both flags are reset so the new level shows its tip and runs its ending again.
    cleared = false;
    tipShown = false;
    return true;
}

void MemoryWidget2::OnEnter() {
    // The tip is held back in Update until this fade has brought the board's alpha to 255.
    layout.StartFade(0);
    StartMusic();
}

void MemoryWidget2::StartMusic() {
    // The cursor picture is changed only when an application exists; the music always starts.
    if (gAppBase != nullptr) gAppBase->SetCursorImage(0, ResourceImageByName("IMAGE_CUSTOM_POINTER"));
    Sound::PlayBackgroundMusic("music/puzzle", 2000, 1000);
}

void MemoryWidget2::Update() {
    layout.Update();
    effects.Update();
    // Clearing counts only after every removal effect has gone, so the burst waits for the last
    // pair to finish fading; cleared makes it fire once, also after Skip.
    if (!cleared && effects.IsEmpty() && layout.IsCleared()) OnLevelCleared();
    // The check is an exact comparison with 255, and tipShown limits it to one centred, unforced
    // tip without an arrow.
    if (!tipShown && layout.GetAlpha() == 255.0f) {
        tipShown = true;
        ShowTip(9, ScreenWidth() / 2, ScreenHeight() / 2, true, false, false);
    }
    if (finishScene != nullptr) {
        finishScene->Update();
        // With the limit of 2000 ticks of 10 ms each, the burst runs at most 20 seconds.
        if (finishScene->IsFinished() || ++finishTicks >= kFinishShowTickLimit) {
            finishScene.reset();
            // State 1 stops the mouse forwarding, which only happens in state 0, and fades the
            // board out.
            state = 1;
            layout.StartFade(1);
        }
    }
    // State 2 makes this branch run once; ReportFinished also keeps itself to a single report.
    if (state == 1 && layout.GetAlpha() == 0.0f) {
        state = 2;
        ReportFinished();
    }
}

void MemoryWidget2::UpdateFrac(float fraction) {
    effects.UpdateF(fraction);
    // Fractional steps reach the burst only during play; later the burst is already reset.
    if (state == 0 && finishScene != nullptr) finishScene->UpdateF(fraction);
}

void MemoryWidget2::Draw(Graphics* g) {
    layout.Draw(g);
    effects.Draw(g);
    if (finishScene != nullptr) finishScene->Draw(g);
}

void MemoryWidget2::MouseMove(int x, int y) {
    if (state == 0) layout.MouseMove(x, y);
}

void MemoryWidget2::MouseUpCode(int x, int y, int clickCode) {
    // Only code 1, the left button's first click, reaches the board; double clicks are ignored.
    if (state == 0 && clickCode == 1) layout.Click(x, y);
}

void MemoryWidget2::Skip() {
    // Once cleared the ending runs already; a second burst would replace it.
    if (cleared) return;
    // The board has already set finishedBySkip; this screen then runs the normal ending from the
    // burst.
    CloseTip(false);
    OnLevelCleared();
}

void MemoryWidget2::OnSelect(CellRecord* tile) {
    (void)tile;
    PlaySound("SelectColl");
}

void MemoryWidget2::OnPairRemoved(CellRecord* tile) {
    (void)tile;
    PlaySound("RemoveColl");
    // The pending step lists the tiles of the removed pair; each one with a picture gets a copy at
    // its picture's position that fades over kCopyFadeTicks (20 ticks, 200 ms).
    for (const MoveRecord& move : layout.GetPendingStep().moves) {
        CellRecord* removed = layout.Tile(move.tile);
        if (removed == nullptr || removed->picture == nullptr) continue;
        const TilePicture& face = *removed->picture;
        auto* copy = new SimpleEffect2(TruncToInt(face.GetX()), TruncToInt(face.GetY()),
                                       dynamic_cast<MemoryImage*>(face.image), removed, 0, kCopyFadeTicks);
        effects.Add(copy, 0);
    }
}

void MemoryWidget2::OnLevelCleared() {
    cleared = true;
    // Any earlier burst is replaced; on the 1024 x 768 fallback size it is centred at (512, 384).
    finishScene = std::make_unique<ParticleSystem>();
    finishScene->Load("particles/finishpuzzle.ini");
    finishScene->SetPosition(float(ScreenWidth()) * 0.5f, float(ScreenHeight()) * 0.5f);
    PlaySound("puzzlecomplete");
}

void MemoryWidget2::DumpState(std::string& controls) {
    std::string tiles;
    // Only present tiles are listed; face is true for the selected or the revealed tile.
    for (int t = 0; t < kMaxTiles; t++) {
        const CellRecord* c = layout.Tile(t);
        if (c == nullptr || !c->present) continue;
        const bool face = t == layout.GetSelected() || t == layout.GetRevealed();
        if (!tiles.empty()) tiles += ",";
        tiles += StrFormat("{\"tile\":%d,\"kind\":%d,\"x\":%d,\"y\":%d,\"face\":%s}", t, c->kind, TruncToInt(c->x),
                           TruncToInt(c->y), face ? "true" : "false");
    }
    // A comma goes in only when controls already holds an entry, that is, when it is not empty and
    // does not end just after '['.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    // phase: 0 playing, 1 cleared (the burst, the fade-out), 2 the end reported.
    const int phase = FinishReported() ? 2 : cleared ? 1 : 0;
    controls += StrFormat("\n {\"owner\":\"minigame\",\"kind\":\"memory\",\"type\":%d,\"phase\":%d,"
                          "\"state\":%d,\"alpha\":%d,\"skipped\":%s,\"reports\":%d,\"tiles\":[",
                          mGameType, phase, state, TruncToInt(layout.GetAlpha()), finishedBySkip ? "true" : "false",
                          FinishReported() ? 1 : 0) +
                tiles + "]}";
}

}  // namespace Kavo
