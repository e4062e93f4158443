/*
 * Implements the screen template shared by the three picture puzzles and instantiates it for each
 * board type. LoadDefinition has to run first: it loads the picture and deals the board, which
 * Update, Draw and the mouse handlers then drive. The board reports back through the
 * PuzzleListener events, and OnComplete starts a particle scene. When that scene ends or runs out
 * of time, phase goes to 1 and everything fades; once the full picture has faded, phase 2 reports
 * the game finished. Mouse input and motion are ignored once phase leaves 0.
 */
#include "minigames/PuzzleScreen.h"

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/ParticleSystem.h"
#include "effects/ResourceImages.h"
#include "game/GameApp.h"
#include "game/StateDump.h"
#include "graphics/DDImage.h"
#include "minigames/AnySwapBoard.h"
#include "minigames/FifteenBoard.h"
#include "minigames/JigsawBoard.h"
#include "minigames/MinigameTips.h"
#include "minigames/PuzzleCatalogue.h"
#include "platform/Debug.h"
#include "sound/SoundSystem.h"
#include "ui/UiLoader.h"
#include "widgets/Widget.h"

namespace Kavo {

namespace {

// Where the boards differ in shape: the release, the hover, the cell size
// and the empty cell.
void Release(JigsawBoard& b, int x, int y) { b.MouseUp(x, y); }
void Release(FifteenBoard& b, int, int) { b.MouseUp(); }
void Hover(JigsawBoard& b, int x, int y) { b.MouseMove(x, y); }
void Hover(FifteenBoard&, int, int) {}
Point CellSize(const JigsawBoard& b) { return Point(b.pieceWidth, b.pieceHeight); }
Point CellSize(const FifteenBoard& b) { return Point(b.cellWidth, b.cellHeight); }
// -1 in the dump means the board has no empty cell.
int EmptyCell(const JigsawBoard&) { return -1; }
int EmptyCell(const FifteenBoard& b) { return b.EmptyIndex(); }
Point Selection(const JigsawBoard& b) { return Point(b.selectedCol, b.selectedRow); }
Point Selection(const FifteenBoard& b) { return Point(b.movingCol, b.movingRow); }

// From opaque toward 0 at 2.55 a tick takes 100 ticks, the same length as the board's 255-to-0
// fade over 100 ticks in Update.
void FadeOut(FadingPicture& p) {
    p.mAlpha = 255.0f;
    p.mTarget = 0.0f;
    p.mStep = -2.55f;
}

// The step is 0, so alpha stays at 255 even though the target of the later fade is already 0;
// FadeOut later supplies the step.
void HoldOpaque(FadingPicture& p) {
    p.mAlpha = 255.0f;
    p.mTarget = 0.0f;
    p.mStep = 0.0f;
}

}  // namespace

template <class Board>
PuzzleScreen<Board>::PuzzleScreen() : MiniGameScreen(6, true) {
    // The board calls back into this screen. 235, 105 is the origin unless the layout file names a
    // Puzzle point.
    board.listener = this;
    board.originX = 235;
    board.originY = 105;
    description = std::make_unique<UiLoader>("UI/puzzle.txt", this);
    skipControl = description->GetWidget("Skip");
    doneControl = description->GetWidget("Done");
    if (skipControl != nullptr) skipControl->SetVisible(true);
    if (doneControl != nullptr) doneControl->SetVisible(false);
    if (Point* origin = description->GetPoint("Puzzle")) board.originX = origin->mX, board.originY = origin->mY;
    if (Point* preview = description->GetPoint("Preview")) thumbnail.mX = float(preview->mX), thumbnail.mY = float(preview->mY);
    thumbnail.mCentred = false;
}

template <class Board>
PuzzleScreen<Board>::~PuzzleScreen() {
    fullPicture.SetImage(nullptr);
    pictureShadow.SetImage(nullptr);
}

template <class Board>
bool PuzzleScreen<Board>::LoadDefinition(const PuzzleDefinition& def) {
    definition = &def;
    // The screen owns the loaded picture; without an application it stays null.
    picture.reset(gAppBase != nullptr ? gAppBase->GetImage(def.PostCard, true) : nullptr);
    postcardShadow = ResourceImageByName("IMAGE_POSTCARD_SHADOW");
    board.shadowImage = ResourceImageByName("IMAGE_PUZZLE_SHADOW");
    // The thumbnail is the picture path with "_prev" appended.
    thumbnail.LoadImage(def.PostCard + "_prev");
    turning = def.Rotate;
    // The definition, picture and thumbnail are already kept here, so a refused screen holds them
    // until it is deleted.
    const std::string problem = BoardProblem(picture.get(), def);
    if (!problem.empty()) {
        plat::OutputDebugString(StrFormat("Puzzle \"%s\" (%s): %s\n", def.name.c_str(), def.PostCard.c_str(),
                                          problem.c_str()).c_str());
        return false;
    }
    board.Setup(picture.get(), def.Rows, def.Cols, def.Rotate, true);
    fullPicture.SetImage(picture.get());
    fullPicture.mCentred = false;
    // The solved picture sits exactly over the board's grid, and its shadow sits 10 pixels down
    // and to the right.
    fullPicture.mX = float(board.originX);
    fullPicture.mY = float(board.originY);
    pictureShadow.SetImage(postcardShadow);
    pictureShadow.mCentred = false;
    pictureShadow.mX = float(board.originX + 10);
    pictureShadow.mY = float(board.originY + 10);
    HoldOpaque(pictureShadow);
    return true;
}

template <class Board>
void PuzzleScreen<Board>::OnEnter() {
    moved = false;
    if (MemoryImage* pointer = ResourceImageByName("IMAGE_CUSTOM_POINTER"); pointer != nullptr && gAppBase != nullptr)
        gAppBase->SetCursorImage(0, pointer);
    Sound::PlayBackgroundMusic("music/puzzle", 2000, 1000);
    // The board fades in from 0 over 50 ticks, 5.1 a tick, the same step as the thumbnail, so both
    // reach 255 together.
    board.SetFade(0, 255, 50);
    thumbnail.mAlpha = 0.0f;
    thumbnail.mTarget = 255.0f;
    thumbnail.mStep = 5.1f;
    HoldOpaque(fullPicture);
    HoldOpaque(pictureShadow);
}

template <class Board>
void PuzzleScreen<Board>::OnLeave() {
    CloseTip();
    fullPicture.SetImage(nullptr);
    pictureShadow.SetImage(nullptr);
    board.picture = nullptr;
    picture.reset();
    postcardShadow = nullptr;
}

template <class Board>
void PuzzleScreen<Board>::Update() {
    board.Update();
    thumbnail.Update();
    fullPicture.Update();
    pictureShadow.Update();
    // The rules tip waits for the board's fade-in to land on exactly 255; introTipShown keeps it
    // to a single showing.
    if (!introTipShown && board.alpha == 255.0f) {
        introTipShown = true;
        const Point centre = ScreenCentre();
        ShowTip(RulesTip(), centre.mX, centre.mY, true, false);
    }
    // At tick 3000 an unsolved game points a tip at the bottom centre of the thumbnail; the
    // counter keeps rising, so this fires once.
    if (++tickCount == 3000 && !Solved()) {
        const int w = thumbnail.mImage != nullptr ? thumbnail.mImage->GetWidth() : 0;
        const int h = thumbnail.mImage != nullptr ? thumbnail.mImage->GetHeight() : 0;
        ShowTip(13, int(thumbnail.mX) + w / 2, int(thumbnail.mY) + h, true, true);
    }
    if (finishEffect) {
        finishEffect->Update();
        // The finish scene ends when its particle system finishes or after kFinishShowTickLimit
        // updates, whichever comes first.
        if (finishEffect->IsFinished() || ++finishTicks >= kFinishShowTickLimit) {
            finishEffect.reset();
            phase = 1;
            // Board and pictures fade out together over 100 ticks.
            board.SetFade(255, 0, 100);
            FadeOut(thumbnail);
            FadeOut(fullPicture);
            FadeOut(pictureShadow);
        }
    }
    // The target of 0 that HoldOpaque set keeps this false while playing. Only when the fade-out
    // lands does phase move to 2, so the game is reported once.
    if (phase == 1 && fullPicture.mAlpha == fullPicture.mTarget) {
        phase = 2;
        ReportFinished();
    }
    // Without the application's smooth updates the motion runs here.
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateFrac(1.0f);
}

template <class Board>
void PuzzleScreen<Board>::UpdateFrac(float fraction) {
    // Motion stops once the finish fade begins.
    if (phase != 0) return;
    board.UpdateMotion(fraction);
    if (finishEffect) finishEffect->UpdateF(fraction);
}

template <class Board>
void PuzzleScreen<Board>::Draw(Graphics* g) {
    // Nothing is drawn once finished; while solved, the whole picture and the finish scene replace
    // the board.
    if (phase == 2) return;
    if (Solved()) {
        pictureShadow.Draw(g, 255.0f);
        fullPicture.Draw(g, 255.0f);
        thumbnail.Draw(g, 255.0f);
        if (finishEffect) finishEffect->Draw(g);
    } else {
        board.Draw(g);
        thumbnail.Draw(g, 255.0f);
    }
}

template <class Board>
void PuzzleScreen<Board>::MouseMove(int x, int y) {
    if (phase == 0) Hover(board, x, y);
}

template <class Board>
void PuzzleScreen<Board>::MouseDownCode(int x, int y, int clickCode) {
    if (phase == 0) board.MouseDown(x, y, clickCode);
}

template <class Board>
void PuzzleScreen<Board>::MouseUpCode(int x, int y, int clickCode) {
    // Only a release with click code 1 reaches the board.
    if (phase == 0 && clickCode == 1) Release(board, x, y);
}

template <class Board>
void PuzzleScreen<Board>::MouseDrag(int x, int y) {
    if (phase == 0) board.MouseDrag(x, y);
}

template <class Board>
void PuzzleScreen<Board>::Skip() {
    MiniGame::Skip();
    // The base skip always runs; the board is solved at once only while playing, unsolved and with
    // a definition loaded.
    if (phase != 0 || Solved() || definition == nullptr) return;
    board.SolveAll();
}

template <class Board>
void PuzzleScreen<Board>::OnSelected() {
    PlaySound("puzzleselect");
}

template <class Board>
void PuzzleScreen<Board>::OnMoved() {
    CloseTip();
    // moved tells the jigsaw's wrong-move tip whether the player has moved a piece yet.
    moved = true;
    PlaySound("puzzlemove");
}

template <class Board>
void PuzzleScreen<Board>::OnComplete() {
    if (skipControl != nullptr) skipControl->SetVisible(false);
    if (doneControl != nullptr) doneControl->SetVisible(true);
    // A new scene is made on each completion, replacing any earlier one; Update runs it and counts
    // its ticks in finishTicks.
    finishEffect = std::make_unique<ParticleSystem>();
    finishEffect->Load("particles/finishpuzzle.ini");
    // This screen then receives the scene's OnEmitterProgress calls.
    finishEffect->SetListener(this);
    const Point centre = ScreenCentre();
    finishEffect->SetPosition(float(centre.mX), float(centre.mY));
    PlaySound("puzzlecomplete");
}

template <class Board>
void PuzzleScreen<Board>::OnEmitterProgress(int emitterIndex, float progress) {
    (void)emitterIndex;
    // The first progress of 70% or more from any emitter reports once, and the listener is told
    // only when the game was not finished by skipping.
    if (progress < 0.7f || progressReported) return;
    progressReported = true;
    if (!finishedBySkip && listener != nullptr) listener->OnFinishEffectShown();
}

template <class Board>
void PuzzleScreen<Board>::DialogButtonClicked(int dialogId, int buttonId) {
    (void)dialogId, (void)buttonId;
    CloseTip();
}

template <class Board>
void PuzzleScreen<Board>::ShowTip(int tip, int x, int y, bool force, bool arrow) {
    // The fifteen board's ClosesTipFirst is passed through, so its tips close the open one first.
    ShowMinigameTip(this, tip, x, y, force, arrow, ClosesTipFirst());
}

template <class Board>
void PuzzleScreen<Board>::CloseTip() {
    CloseMinigameTip();
}

template <class Board>
void PuzzleScreen<Board>::PlaySound(const char* name) {
    if (gGameApp != nullptr) gGameApp->PlaySound(name, true);
}

template <class Board>
void PuzzleScreen<Board>::DumpState(std::string& controls) {
    // A comma separates this entry from the one before, unless the text ends in an opening
    // bracket, so the entries form a JSON array.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    const Point cell = CellSize(board), sel = Selection(board);
    controls += StrFormat(
        "\n {\"owner\":\"minigame\",\"type\":%d,\"kind\":\"%s\",\"phase\":%d,\"state\":%d,\"rows\":%d,\"cols\":%d,"
        "\"origin\":[%d,%d],\"cell\":[%d,%d],\"cells\":%s,\"empty\":%d,\"selected\":[%d,%d],\"alpha\":%d,"
        "\"skipped\":%s,\"reports\":%d}",
        mGameType, BoardKind(), phase, board.state, board.rows, board.cols, board.originX, board.originY, cell.mX,
        cell.mY, board.DumpCells().c_str(), EmptyCell(board), sel.mX, sel.mY, int(board.alpha),
        finishedBySkip ? "true" : "false", FinishReported() ? 1 : 0);
}

// The template's members are defined only in this file, so each board type used elsewhere is
// instantiated here.
template class PuzzleScreen<JigsawBoard>;
template class PuzzleScreen<AnySwapBoard>;
template class PuzzleScreen<FifteenBoard>;

}  // namespace Kavo
