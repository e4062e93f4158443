// The board screen's answers to the model, its effects, the jewels and the
// clothes bar: sounds, effects, score and progress.
#include <algorithm>
#include <cmath>

#include "app/Common.h"
#include "board/BoardWidjet.h"
#include "board/ButtonHint.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "effects/TrajectoryAnimObject.h"
#include "game/ClothesCatalogue.h"
#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace Kavo {

namespace {

MemoryImage* FaceImage(const CellRecord* tile) {
    // Null when there is no tile or face, or when the face image is not a MemoryImage.
    if (tile == nullptr || tile->face == nullptr) return nullptr;
    return dynamic_cast<MemoryImage*>(tile->face->faceImage.get());
}

int X(const CellRecord* t) { return int(t->x); }
int Y(const CellRecord* t) { return int(t->y); }

// A flyer's frame animation becomes "data/coll.anim" showing the tile's face.
void ShowFaceOn(AnimObject2* anim, const CellRecord* tile) {
    if (anim == nullptr) return;
    anim->Load("data/coll.anim");
    // If the load leaves no sprite, the flyer keeps no face.
    if (anim->mSprite == nullptr) return;
    anim->CopySprite(*anim->mSprite);
    anim->mSprite->mImage = FaceImage(tile);
}

}  // namespace

void BoardWidjet_t::FadeTile(const CellRecord* tile, int delay, int ticks) {
    if (tile == nullptr) return;
    mTileEffects.Add(new SimpleEffect2(X(tile), Y(tile), FaceImage(tile), const_cast<CellRecord*>(tile), delay, ticks),
                     0);
}

EffectGo* BoardWidjet_t::AddGo(MemoryImage* image, int hold, int fade) {
    // Without an app base the effect is centred on 1024 by 768.
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 1024;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 768;
    auto* go = new EffectGo(image, w / 2, h / 2, hold, this, fade);
    mScoreEffects.Add(go, 0);
    return go;
}

void BoardWidjet_t::DeleteBonusModeEffect() { mBonusModeEffect.reset(); }

// ---- the end of a move ----

void BoardWidjet_t::CheckBoardState() {
    // Nothing is checked once the level is over or while a layout error stands.
    if (LevelOver() || !mLayoutError.empty()) return;
    Layout_t& model = GetLayout();
    if (model.IsCleared()) {
        mTimerFrozen = true;
        OnLevelCleared();
        return;
    }
    // With no pair left, ShuffleCanFreeAPair decides between the one-pair panel and the dead-end
    // panel. Each panel guards against opening twice.
    if (model.GetPairs().empty()) {
        PlaySound("nomoremoves");
        if (model.ShuffleCanFreeAPair()) ShowOnePairLeft();
        else ShowDeadEnd();
    }
}

// ---- scoring ----

void BoardWidjet_t::SaveProgress() {
    // Inside a model operation the save is only owed. The outermost operation's destructor does it
    // once.
    if (mModelOperations > 0) mSaveOwed = true;
    else UsersManager::Instance().Save();
}

BoardWidjet_t::ModelOperation::ModelOperation(BoardWidjet_t& board) : mBoard(board) { ++mBoard.mModelOperations; }

BoardWidjet_t::ModelOperation::~ModelOperation() {
    // Nested operations save only when the count returns to 0, and only if a save is owed. Click
    // calls OnPairRemoved, which marks the save owed; the count then drops from 1 to 0 and one
    // save follows.
    if (--mBoard.mModelOperations > 0 || !mBoard.mSaveOwed) return;
    mBoard.mSaveOwed = false;
    UsersManager::Instance().Save();
}

void BoardWidjet_t::OnPairRemoved(CellRecord* tile) {
    const GameBonuses& b = mApp->mBonuses;
    int value = b.mBonusSimple;
    // Only mode 0 values tiles by kind. A special tile is worth gold, and face groups 0, 1 and 2
    // are worth simple, flower and season; any other group is worth gold. Other modes always give
    // the simple value.
    if (mMode == 0 && tile != nullptr) {
        if (tile->special != 0) {
            value = b.mBonusGold;
        } else {
            const int group = tile->face != nullptr ? tile->face->group : 0;
            value = group == 0 ? b.mBonusSimple : group == 1 ? b.mBonusFlower : group == 2 ? b.mBonusSeason : b.mBonusGold;
        }
    }
    mPairValue = value;
    PlaySound("RemoveColl");
    // Two tiles each earn the value. The amount is credited to the move so that ApplyUndoPenalty
    // can take it back.
    UsersManager::Instance().AddPearls(2 * value);
    GetLayout().CreditMove(2 * value, 0);
    SaveProgress();
    ShowPairEffects(value);
    // On the fourth level of the first adventure stage, tip 14 points at the middle of the
    // game-type label.
    if (IsAdventure() && mStageIndex == 0 && mLevelIndex == 3)
        ShowTip(14, mGameTypeLabel->mX + mGameTypeLabel->mWidth / 2, mGameTypeLabel->mY + mGameTypeLabel->mHeight / 2,
                false, 0);
}

void BoardWidjet_t::ShowPairEffects(int value) {
    CloseTip(true);
    mSelectionEffects.Clear();
    mEffectsRunning = true;
    Layout_t& model = GetLayout();
    const auto& moves = model.GetPendingStep().moves;
    const CellRecord* tiles[2] = {nullptr, nullptr};
    // The first two moves of the pending step are the pair just removed.
    for (size_t i = 0; i < 2 && i < moves.size(); ++i) tiles[i] = model.Tile(moves[i].tile);
    for (const CellRecord* tile : tiles) {
        if (tile == nullptr) continue;
        FadeTile(tile, 0, 20);
        mTileEffects.Add(new EffectMultiply(X(tile), Y(tile), tile->face != nullptr ? tile->face->EffectType : -1), 0);
    }
    for (int i = 1; i >= 0; --i)
        if (tiles[i] != nullptr) mScoreEffects.Add(new ScoreEffect2({value, X(tiles[i]), Y(tiles[i])}), 0);
}

void BoardWidjet_t::OnTargetsChanged(const CellList& tiles, int unused) {
    (void)unused;
    const int value = mApp->mBonuses.mBonusSimple;
    const int n = int(tiles.size());
    mPairValue = value;
    PlaySound("RemoveColl");
    // Each tile is worth value × (n / 2). With value 10 and 4 tiles that is 20 per tile and 80 in
    // all; with 3 tiles it is 10 per tile and 30 in all.
    const int pearls = value * (n / 2) * n;
    UsersManager::Instance().AddPearls(pearls);
    GetLayout().CreditMove(pearls, 0);
    SaveProgress();
    for (const CellRecord* tile : tiles) {
        FadeTile(tile, 0, 20);
        mScoreEffects.Add(new ScoreEffect2({value * (n / 2), X(tile), Y(tile)}), 0);
    }
}

void BoardWidjet_t::ApplyUndoPenalty() {
    // The step just taken back carries what it was credited with.
    const UndoStep& step = GetLayout().GetPendingStep();
    UsersManager& users = UsersManager::Instance();
    // Pearls and score are taken back as they were credited, and saved at once.
    if (step.creditPearls != 0) users.AddPearls(-step.creditPearls);
    if (step.creditScore != 0) users.AddScore(-step.creditScore);
    users.Save();
}

void BoardWidjet_t::OnComboMode(CellRecord* tile) {
    (void)tile;
    AddGo(mComboImage, 100, 100);
    // The 100 points are credited to the move, so an undo removes them.
    UsersManager::Instance().AddScore(100);
    GetLayout().CreditMove(0, 100);
}

void BoardWidjet_t::OnScatterBonus(int type, int x, int y) {
    const GameBonuses& b = mApp->mBonuses;
    const int value = type == 0 ? b.mBonusSimple : type == 1 ? b.mBonusFlower : type == 2 ? b.mBonusSeason : b.mBonusGold;
    mPairValue = value;
    // These pearls are not credited to the move, so an undo keeps them. Slot 3 of the results
    // follows the new total.
    UsersManager::Instance().AddPearls(value);
    if (ModeProgress* p = UsersManager::Instance().CurrentMode()) mLevelResults[3] = p->mPearls;
    mScoreEffects.Add(new ScoreEffect2({value, x, y}), 0);
}

void BoardWidjet_t::OnLineMoveArrived(LineMoveObj* flyer) {
    // Saves owed while TargetDone runs are made once the operation ends.
    ModelOperation operation(*this);
    GetLayout().TargetDone(flyer->mTag);
}

void BoardWidjet_t::OnTargetAppear(const std::vector<SwapMove>& moves) {
    Layout_t& model = GetLayout();
    for (size_t i = 0; i < moves.size(); ++i) {
        const SwapMove& move = moves[i];
        const CellRecord* tile = model.Tile(move.tile);
        const int l = int(move.targetLayer), r = int(move.targetRow), c = int(move.targetColumn);
        // The move is skipped when its tile is missing or its target lies outside the model's
        // limits.
        if (tile == nullptr || l < 0 || l >= kMaxLayers || r < 0 || r > kMaxRows || c < 0 || c > kMaxCols) continue;
        const TileScreenPos& cell = model.ScreenPos(l, r, c);
        const float x0 = float(cell.x + 29), y0 = float(cell.y + 34);
        const float dx = tile->x - x0, dy = tile->y - y0;
        // The flyer runs from the target cell (offset 29, 34) to the tile's current place in about
        // 30 steps. A distance of 300 gives a speed of 10.
        const float speed = std::sqrt(dx * dx + dy * dy) / 30.0f;
        auto* flyer = new LineMoveObj(int(x0), int(y0), X(tile), Y(tile), speed, this);
        ShowFaceOn(flyer, tile);
        flyer->Restart();
        // The tag is the move's index. OnLineMoveArrived hands it back to TargetDone.
        flyer->mTag = int(i);
        mScoreEffects.Add(flyer, 0);
    }
}

void BoardWidjet_t::OnLoadNextLayout(const std::string& layout) {
    mStagingModel.ClearTiles();
    // If the load fails, the staging model is left empty.
    if (!mStagingModel.Load(layout)) return;
    mStagingModel.Shuffle(true);
    mStagingModel.ApplyTileset(GetTilesetRegistry().Current());
    mStagingModel.StartFade(0);
}

void BoardWidjet_t::OnAddLayoutDone() {
    PlaySound("AddLayout");
    Layout_t& model = GetLayout();
    // Pairs are searched only if the merge succeeds. The staging tiles are cleared in both cases.
    if (model.AddLayout(mStagingModel)) model.FindRemovablePairs();
    mStagingModel.ClearTiles();
}

void BoardWidjet_t::UpdateBlowEffects() {
    if (mBlowEffects.empty()) return;
    for (auto& blow : mBlowEffects) blow->Update();
    std::erase_if(mBlowEffects, [](const auto& blow) { return blow->mFinished; });
    // The board is checked once, when the last blow effect is gone.
    if (mBlowEffects.empty()) CheckBoardState();
}

int BoardWidjet_t::TimeBonus() const {
    // In 64 bits: "TimeBonus" comes from a data file; the result stops at
    // the ends of the int range.
    const long long bonus = mApp->mBonuses.mTimeBonus;
    if (mApp->IsAdventureMode()) {
        // In adventure mode the bonus grows with the timer: timer 5999 and bonus 10 give (6000 ×
        // 10) / 6000 = 10.
        const double v = (static_cast<double>(mTimer) + 1.0) * static_cast<double>(bonus) / 6000.0;
        return static_cast<int>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
    }
    const long long minutes = mLevel != nullptr ? mLevel->mTime : 20;
    // Otherwise it is the time left, with 20 units when there is no level. For 20 units, timer
    // 60000 and bonus 10, it is 600010 / 6000 = 100. It never goes below 0.
    const long long v = ((minutes * 6000 - mTimer + 1) * bonus) / 6000;
    return static_cast<int>(std::clamp<long long>(v, 0, INT32_MAX));
}

// ---- the model's other reports ----

void BoardWidjet_t::OnSelect(CellRecord* tile) {
    if (tile != nullptr) {
        PlaySound("SelectColl");
        if (mMatchingView > 0) {
            mSelectionEffects.Clear();
            CellList matching;
            GetLayout().GetMatchingTiles(matching);
            // Markers show only when at least two tiles match, offset 5 right and 5 up.
            if (matching.size() >= 2)
                for (CellRecord* m : matching) mSelectionEffects.Add(new HintEffect(m->x + 5, m->y - 5), 0);
        }
    }
    // Every selection, including a null one, re-arms the partner hint.
    mPartnerHintGiven = false;
}

void BoardWidjet_t::OnNoMoreMoves() {
    // The progress is saved without the board. The message's close opens the lose panel.
    UsersManager::Instance().SaveWithoutBoard();
    ShowFlyMessage("NoMoreMoves", kDlgNoMoreMoves);
}

void BoardWidjet_t::OnBlockedClick() { PlaySound("invalid"); }

void BoardWidjet_t::OnLevelCleared() {
    // A level ends only once, however often the board is found cleared.
    if (mLevelEnded) return;
    mLevelEnded = true;
    UsersManager& users = UsersManager::Instance();
    ModeProgress* progress = users.CurrentMode();
    // The level's pearls are added to the score.
    users.AddScore(progress != nullptr ? progress->mPearls : 0);
    users.SaveWithoutBoard();
    users.Save();
    mMatchesLabel->mLabel = TermTable::Instance()->GetText("Matches");
    mTilesLabel->mLabel = TermTable::Instance()->GetText("TilesRemaining");
    DeleteBonusModeEffect();
    // The result decides, when the level-complete panel closes, between stage end, next level and
    // game end.
    mAdvanceResult = users.AdvanceLevel();
    AddGo(dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName("IMAGE_LEVEL_COMPLETE"))), 100, 100);
    PlaySound("LevelComplete");
}

void BoardWidjet_t::OnSwapStart(CellRecord* a, CellRecord* b, CellRecord* bonus) {
    DeleteBonusModeEffect();
    if (bonus != nullptr) FadeTile(bonus, 0, 20);
    // Both flyers share one random value, so they move in step.
    const int r = RandomInRange(0, 200);
    auto flyer = [&](const CellRecord* from, const CellRecord* to, SwapListener* listener) {
        auto* sinus = new EffectSinus(X(from), Y(from), X(to), Y(to), r, listener);
        ShowFaceOn(sinus->mFlyer, from);
        mTileEffects.Add(sinus, 0);
    };
    if (a != nullptr && b != nullptr) {
        // Only the second flyer has a listener, so OnSwapEffectDone runs once per swap.
        flyer(a, b, nullptr);
        flyer(b, a, this);
    }
    PlaySound("swapbonus");
}

void BoardWidjet_t::OnSwapEffectDone() {
    PlaySound("SwapDone");
    ModelOperation operation(*this);
    GetLayout().CompleteSwap();
}

void BoardWidjet_t::OnRemoverStart(const CellList& tiles, CellRecord* bonus) {
    DeleteBonusModeEffect();
    if (bonus != nullptr) FadeTile(bonus, 0, 20);
    mRemoverTargets.clear();
    if (!tiles.empty()) {
        std::vector<Point> targets;
        for (const CellRecord* tile : tiles) {
            targets.emplace_back(X(tile), Y(tile));
            // Target indexes follow this order and are looked up again in OnRemoverTargetReached.
            mRemoverTargets.push_back(tile->tileIndex);
        }
        // The remover starts 20 px above the bonus tile, or above the first target when there is
        // none.
        const int x = bonus != nullptr ? X(bonus) : X(tiles[0]);
        const int y = bonus != nullptr ? Y(bonus) - 20 : Y(tiles[0]) - 20;
        mTileEffects.Add(new EffectRemover(x, y, targets, this), 0);
    }
    PlaySound("remover");
}

void BoardWidjet_t::OnRemoverFinished() { GetLayout().RemoverDone(); }

void BoardWidjet_t::OnRemoverTargetReached(EffectRemover* remover, int targetIndex) {
    if (remover->mTag == 1) {
        // A clothes jewel reached the bar.
        mClothesBar.mSpeed = std::max(remover->mValue, 0.1f) * 0.05f;
        mClothesBar.SetValue(remover->mValue, false);
        return;
    }
    if (targetIndex < 0 || targetIndex >= int(mRemoverTargets.size())) return;
    Layout_t& model = GetLayout();
    CellRecord* tile = model.Tile(mRemoverTargets[size_t(targetIndex)]);
    // A tile already gone is skipped.
    if (tile == nullptr || !tile->present) return;
    model.RemoveTileByCell(tile, kActionRemoved);
    FadeTile(tile, 0, 20);
    mTileEffects.Add(new EffectChange3One(X(tile), Y(tile), nullptr, true), 0);
}

void BoardWidjet_t::OnChangeStart(const CellList& tiles, CellRecord* bonus) {
    PlaySound("changebonus");
    DeleteBonusModeEffect();
    if (bonus != nullptr) FadeTile(bonus, 0, 20);
    if (!tiles.empty()) {
        std::vector<const CellRecord*> list(tiles.begin(), tiles.end());
        // The board hears of the change only in mode 1.
        mTileEffects.Add(new EffectBonusChange(list, mMode == 1 ? this : nullptr), 0);
    }
}

void BoardWidjet_t::OnTargetCount(const CellList& tiles) { OnChangeStart(tiles, nullptr); }

void BoardWidjet_t::OnSwapDone() {
    if (mApp != nullptr) mApp->SetCursor(0);
    UpdateButtons();
    mSelectionEffects.Clear();
}

void BoardWidjet_t::OnChangeDone() { OnSwapDone(); }

void BoardWidjet_t::OnRemoverDone() {
    UsersManager::Instance().Save();
    mSelectionEffects.Clear();
}

void BoardWidjet_t::OnShuffleFinished() { CheckBoardState(); }

void BoardWidjet_t::OnBonusTile(int kind, CellRecord* tile) {
    // Kinds 1 to 3 show the mode effect on the tile's layer. Kind 4 sets mMatchingView to 3000 and
    // fades the bonus tile.
    if (kind >= 1 && kind <= 3) {
        PlaySound(kind == 2 ? "change" : "swap");
        DeleteBonusModeEffect();
        if (tile != nullptr) mBonusModeEffect = std::make_unique<EffectMode>(X(tile), Y(tile), tile->layer);
    } else if (kind == 4) {
        mMatchingView = 3000;
        FadeTile(tile, 0, 20);
    }
}

void BoardWidjet_t::OnBonusCancelled(int kind, CellRecord* tile) {
    (void)tile;
    if (kind >= 1 && kind <= 3) {
        DeleteBonusModeEffect();
    } else if (kind == 4) {
        mMatchingView = 0;
        mSelectionEffects.Clear();
    }
}

void BoardWidjet_t::DrawLayer(int layer, Graphics* g) {
    for (auto& blow : mBlowEffects)
        if (blow->mLayer == layer) blow->Draw(g);
    if (mBonusModeEffect != nullptr && mBonusModeEffect->mLayer == layer)
        mBonusModeEffect->DrawFaded(g, GetLayout().GetAlpha());
}

void BoardWidjet_t::DrawTileOverlay(Graphics* g, CellRecord* tile) {
    // Effects attached to a tile are looked up among the tile effects; the
    // list holds its effects in entries of its own, so none is found.
    (void)g, (void)tile;
}

void BoardWidjet_t::OnOneCollStep(const CellList& layerTiles, const CellList& second) {
    // The second list fades at once. The layer tiles follow after a delay of 5, over 10.
    for (const CellRecord* tile : second) FadeTile(tile, 0, 20);
    for (const CellRecord* tile : layerTiles) FadeTile(tile, 5, 10);
    mSelectionEffects.Clear();
}

void BoardWidjet_t::OnBonusChangeDone() { OnChangeEffectDone(); }

void BoardWidjet_t::OnChangeEffectDone() {
    PlaySound("ChangeDone");
    {
        // The braces end the operation, and so its save, before the board is checked.
        ModelOperation operation(*this);
        GetLayout().UpdateCollection();
    }
    CheckBoardState();
}

// ---- appearance, effect lists, announcements ----

void BoardWidjet_t::OnAppearFinished() {
    // The effect is running its own update: it goes at the next level start
    // or when the next one replaces it.
    mRetiredAppear = std::move(mAppearEffect);
    UsersManager& users = UsersManager::Instance();
    users.MarkSavedGame();
    // State 3 opens the board to play input. The selection and hover start empty.
    mState = 3;
    mTickCounter = 0;
    Layout_t& model = GetLayout();
    model.SetSelected(-1);
    model.SetHovered(-1);
    CheckBoardState();
    ShowControls(true);
    mGameTypeLabel->SetAlphaFade(0, 255.0f, 5.1f);
    mLevelNameLabel->SetAlphaFade(0, 255.0f, 5.1f);
    mGameTypePicture.mAlpha = 0;
    mGameTypePicture.mTarget = 255.0f;
    mGameTypePicture.mStep = 5.1f;
    // Help page 18 shows when the board holds bonus tiles, otherwise page 15 + mMode. ShowHelpPage
    // shows each page once.
    ShowHelpPage(model.HasBonusTiles() ? 18 : 15 + mMode);
    users.Save();
}

void BoardWidjet_t::OnObjectAdded(DrawObject* obj) {
    (void)obj;
    mEffectsRunning = true;
}

void BoardWidjet_t::OnObjectRemoved(DrawObject* obj) {
    (void)obj;
    // The sound is not restarted while it is still playing.
    if (mCollappearSound != 0 && mIsSoundPlaying && mIsSoundPlaying(mCollappearSound)) return;
    mCollappearSound = PlaySound("collappear");
}

void BoardWidjet_t::OnAllObjectsRemoved() {
    mEffectsRunning = false;
    CheckBoardState();
}

void BoardWidjet_t::OnEffectGoFinished(EffectGo* effect) {
    const MemoryImage* image = effect->mImage;
    const MemoryImage* complete = dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName("IMAGE_LEVEL_COMPLETE")));
    const MemoryImage* timeUp = dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName("IMAGE_TIME_IS_OVER")));
    // Value 100 is set only by AwardMinigameBonus, and its end shows the level name.
    if (effect->mValue == 100) {
        ShowLevelName();
        return;
    }
    // The level-complete effect leads once into state 8. The board is swept with random delays of
    // 0 to 50, and the game-type picture fades out over 50 updates.
    if (image == complete && mLevelEnded && mState != 8) {
        if (mShadow != nullptr) mShadow->FadeOut();
        mScoreEffects.Add(new BonusText(TimeBonus(), mTimeLabel->mX, mTimeLabel->mY), 0);
        Layout_t& model = GetLayout();
        model.SweepList();
        for (int t : model.GetSweepList()) FadeTile(model.Tile(t), RandomInRange(0, 50), 20);
        mState = 8;
        mMatchesLabel->mLabel = TermTable::Instance()->GetText("Matches");
        mTilesLabel->mLabel = TermTable::Instance()->GetText("TilesRemaining");
        mDisplayedTime = mTimer;
        mTickCounter = 0;
        mGameTypePicture.mTarget = 0;
        mGameTypePicture.mStep = -(mGameTypePicture.mAlpha * 0.02f);
    } else if (image == timeUp && !mLevelEnded) {
        ShowLosePanel();
    }
}

void BoardWidjet_t::OnEffectGoDelayElapsed(EffectGo* effect) { (void)effect; }

void BoardWidjet_t::AwardMinigameBonus() {
    UsersManager::Instance().AddPearls(mApp->mBonuses.mBonusMinigame);
    UsersManager::Instance().Save();
    EffectGo* go = AddGo(dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName("IMAGE_MINIGAME_BONUS"))), 150, 150);
    go->mValue = 100;
}

// ---- jewels and clothes ----

void BoardWidjet_t::OnJewelShown() {
    ModeProgress* progress = UsersManager::Instance().CurrentMode();
    // On the first stage the jewel tip waits until tip 19 has been shown.
    if (mStageIndex == 0 && progress != nullptr && !progress->mTipsShown[19]) mJewelTipPending = true;
}

void BoardWidjet_t::OnJewelFound(BoardJewel* jewel) {
    UsersManager& users = UsersManager::Instance();
    ModeProgress* progress = users.CurrentMode();
    if (mApp != nullptr && mApp->CurrentTipNumber() == 19) CloseTip(false);
    // Outside adventure mode every jewel counts as a score jewel.
    const int type = IsAdventure() ? jewel->mType : 0;
    ++mLevelResults[1];
    if (type == 1) {
        if (progress != nullptr) {
            ++progress->mGarmentJewels;
            ++progress->mLevelGarmentJewels;
        }
        // The bar's value is jewels over cost: 3 jewels at a cost of 10 give 0.3. With no cost it
        // is 0.
        const float value = mClothesCost > 0 && progress != nullptr ? float(progress->mGarmentJewels) / float(mClothesCost) : 0;
        // The jewel flies to the clothes bar, which fills when it arrives.
        auto* flyer = new EffectRemover(jewel->mX, jewel->mY, {Point(int(mClothesBar.mX), int(mClothesBar.mY))}, this);
        flyer->mTag = 1;
        flyer->mValue = value;
        mJewelEffects.Add(flyer, 0);
        if (progress != nullptr) {
            // The first obtainable item costing exactly the current jewel count is won. Its cost
            // is spent and the level's count is reset.
            for (ClothesItem* item : mStageClothes) {
                if (!IsObtainable(item) || item->mJewelCost != progress->mGarmentJewels) continue;
                progress->mGarmentsWon.push_back(TheClothesCatalogue().IndexOf(item));
                item->mAvailable = false;
                progress->mGarmentJewels -= item->mJewelCost;
                progress->mLevelGarmentJewels = 0;
                users.Save();
                break;
            }
        }
        PlaySound("jewelfound");
    } else {
        // Without a stage, a score jewel is worth 100.
        const int score = mStage != nullptr ? mStage->mScoresForJewel : 100;
        mLevelResults[2] += score;
        if (progress != nullptr) progress->mLevelScoreJewels = 0;
        mScoreEffects.Add(new ScoreEffect2({score, jewel->mX, jewel->mY}), 0);
        users.AddPearls(score);
        users.Save();
        PlaySound("jewelfoundscore");
    }
}

void BoardWidjet_t::OnValueReached(ProgressBar* bar) {
    if (IsAdventure()) ShowTip(20, int(bar->mX), int(bar->mY) + 40, false, 0);
    if (bar->mMaximum > 0 && bar->mValue >= bar->mMaximum) {
        // A full bar leaves for screen 29 only if that transition exists. The bar is then emptied
        // at a slow speed.
        if (mApp == nullptr || mApp->TransitionScreen(29, true) == nullptr) return;
        bar->mSpeed = 0.01f;
        bar->SetValue(0, false);
        mLeftForClothes = true;
        mApp->StopMusic();
        PlaySound("clothesready");
        mApp->SwitchScreen(29);
    } else if (bar->mValue > 0) {
        // A partly filled bar shows a particle effect at its place.
        auto* wings = new EffectParticle(int(bar->mX), int(bar->mY), "particles/girlwings.ini");
        mScoreEffects.Add(wings, 0);
    }
}

}  // namespace Kavo
