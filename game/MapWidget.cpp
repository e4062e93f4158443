/*
 * Draws and drives the adventure map screen. MapScroller lays background images side by side and
 * shifts them by a 0..1 scroll fraction of the width beyond the screen. Gerda places the girl on a
 * spline through a road's points, and MapWidget_t ties both together with clouds and person
 * pictures. OnEnter reads the current mode's stage and level, picks the road of that stage and
 * places the girl at the fraction of the stage's levels played, then scrolls to her and sets which
 * persons show. Update steps the clouds, the scroll and the girl each tick; drags, held arrow
 * buttons and the S key move the scroll or the girl.
 */
#include "game/MapWidget.h"

#include <algorithm>
#include <cmath>

#include "app/Common.h"
#include "board/Tileset.h"
#include "effects/SpriteDescription.h"
#include "game/GameApp.h"
#include "game/PersonCatalogue.h"
#include "game/ScreenCommon.h"
#include "game/StateDump.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "ui/UiLoader.h"

namespace Kavo {

namespace {

// Falls back to 1024 when there is no application, so layout arithmetic still has a nonzero width.
int AppWidth() { return gAppBase != nullptr ? gAppBase->mWidth : 1024; }

bool In3D() { return gAppBase != nullptr && gAppBase->Is3DAccelerated(); }

}  // namespace

// ---------------------------------------------------------------- scroller

void MapScroller::Build(const std::vector<std::string>& backgrounds) {
    // Rebuilding starts over, so each picture's mX is the sum of the widths before it; widths 1024
    // and 1024 give x 0 and 1024 and a total of 2048.
    mBackgrounds.clear();
    mTotalWidth = 0;
    for (const std::string& name : backgrounds) {
        auto picture = std::make_unique<Picture>();
        picture->SetImage(ResourceMemoryImage(name.c_str()));
        picture->mCentred = false;
        picture->mX = static_cast<float>(mTotalWidth);
        picture->mY = 0;
        int width = picture->mSourceRect.mWidth;
        // A source rect of zero width stands for the whole image; a picture without an image adds
        // 0, and the next one sits at the same x.
        if (width == 0 && picture->mImage != nullptr) width = picture->mImage->GetWidth();
        mTotalWidth += width;
        mBackgrounds.push_back(std::move(picture));
    }
    mWaves.Load("data/waves.anim");
    mWaves.Restart();
    mWaves2.Load("data/waves2.anim");
    mWaves2.Restart();
    mSmoke.Load("data/smoke2.anim");
    mSmoke.Restart();
}

void MapScroller::SetPosition(float target, bool immediate) {
    // Out-of-range targets are pinned: -0.2 becomes 0 and 1.3 becomes 1.
    target = target < 0 ? 0.0f : (target >= 1.0f ? 1.0f : target);
    if (immediate) {
        // Value and target are set together and marked done, so the next Step leaves the position
        // where it is.
        mPosition = ValueFader{target, target, 0.0f, true};
        return;
    }
    mPosition.mTarget = target;
    // The direction is chosen from where the value stands now: going from 0.2 to 0.5 uses +mSpeed,
    // about 150 ticks at 0.002; an equal target gives a step of 0.
    mPosition.mStep = target > mPosition.mValue ? mSpeed : (target < mPosition.mValue ? -mSpeed : 0.0f);
    mPosition.mDone = false;
}

void MapScroller::Draw(Graphics* g, int screenWidth) {
    g->PushState();
    // Only the part wider than the screen scrolls: 2048 wide on a 1024 screen gives an overhang of
    // 1024, so position 0.5 shifts everything 512 pixels left. A landscape no wider than the
    // screen never moves.
    const int overhang = std::max(0, mTotalWidth - screenWidth);
    g->Translate(-static_cast<int>(mPosition.mValue * static_cast<float>(overhang)), 0);
    // Drawn back to front under one shift: both wave layers under the backgrounds, the smoke over
    // them.
    mWaves2.Draw(g);
    mWaves.Draw(g);
    for (const auto& picture : mBackgrounds) picture->Draw(g, 255);
    mSmoke.Draw(g);
    g->PopState();
}

// ---------------------------------------------------------------- girl

Gerda::Gerda() {
    mCompanion.Load("data/gerdablink.anim");
    mCompanion.Restart();
}

void Gerda::SetPath(Trajectory* path) {
    mPath = path;
    // A null path gives zero points, so the copying loop does nothing.
    mPointCount = path != nullptr ? static_cast<int>(path->points.size()) : 0;
    std::vector<int> xs, ys;
    for (int i = 0; i < mPointCount; ++i) {
        xs.push_back(path->points[static_cast<size_t>(i)].x);
        ys.push_back(path->points[static_cast<size_t>(i)].y);
    }
    // One spline per axis over mPointCount - 1 segments, one fewer than the points;
    // SetPathPosition evaluates segment i at a local parameter u from 0 to 1.
    mXSpline = ComputeSplineCoefficients(mPointCount - 1, xs.data());
    mYSpline = ComputeSplineCoefficients(mPointCount - 1, ys.data());
    mHidden = path == nullptr ? 1 : 0;
}

void Gerda::SetPathPosition(float t) {
    // mPathT is stored even without a path, so FollowGirl and KeyUp can place her again from it
    // later.
    mPathT = t;
    if (mPath == nullptr) return;
    mDistance = t * mPath->totalLength;
    // With one point or none there is no segment: only the distance changes, and mX and mY keep
    // their old values.
    if (mPointCount <= 1) return;
    float d = mDistance;
    // Subtracts each segment's stored length until the remaining distance reaches 0 or below; that
    // segment holds her. With lengths 100 and 50 and a distance of 120, d is 20 after the first
    // and -30 after the second, so u = 1 - 30/50 = 0.4 on segment 1.
    for (int i = 0; i + 1 < mPointCount; ++i) {
        const float length = mPath->points[static_cast<size_t>(i)].length;
        d -= length;
        if (d > 0) continue;
        // A segment of no length has no place on it.
        const float u = length > 0 ? 1.0f - std::fabs(d) / length : 0.0f;
        // y is raised by half the sprite's active height and lowered 4 pixels, so the sprite
        // stands on the road point rather than being centred on it.
        const int half = mSprite != nullptr ? mSprite->mActiveRect.mHeight / 2 : 0;
        const float x = EvaluateSpline(mXSpline, static_cast<size_t>(i), u);
        const float y = EvaluateSpline(mYSpline, static_cast<size_t>(i), u) - static_cast<float>(half) + 4.0f;
        mX = x;
        mY = y;
        // The companion animation sits 20 pixels to her left.
        mCompanion.SetPosition(x - 20.0f, y);
        if (mSprite != nullptr) mSprite->SelectCell(0);
        AnimUpdateTransform();
        return;
    }
}

bool Gerda::Update() {
    // Her frames restart when they end or have not begun, so they loop.
    if (mFinished || mNotStarted) AnimRestart();
    // A whole tick is a step of 0.01; UpdateF scales it by the frame fraction.
    mStep = 0.01f;
    AnimUpdate();
    mCompanion.Update();
    return false;
}

void Gerda::UpdateF(float frac) {
    mStep = frac * 0.01f;
    UpdateTransform();
}

void Gerda::UpdateTransform() {
    // Her place comes from SetPathPosition alone.
    mDistanceParam += mStep;
    // mArrived becomes true only here, when a distance past the road's total length is cut back to
    // that length.
    if (mPath != nullptr && mDistance > mPath->totalLength) {
        mDistance = mPath->totalLength;
        mArrived = true;
    }
}

void Gerda::Restart() {
    // Clears arrival and the distance parameter, but leaves mDistance and her place as they are.
    mDistanceParam = 0;
    mArrived = false;
    AnimRestart();
}

void Gerda::Draw(Graphics* g) {
    // Not drawn while she has no road.
    if (mHidden != 0) return;
    g->PushState();
    // Shifted by 1024 times the scroll value, the same shift MapWidget_t::Draw gives the persons,
    // so she moves with them.
    g->TranslateF(-1024.0f * mMapScroll, 0);
    mCompanion.Draw(g);
    AnimObject2::Draw(g);
    g->PopState();
}

// ---------------------------------------------------------------- screen

MapWidget_t::MapWidget_t(GameApp* app) : BaseDialogWidget(1, false), mApp(app) {
    // The UI layout is loaded first, so its widgets exist when OnEnter sets their labels.
    mLoader = std::make_unique<UiLoader>("ui/map.txt", this);
    mCloudTemplate.Load("data/cloud.anim");
    mRoads.Load("data/road.tr", true);
    mGirl = std::make_unique<Gerda>();
    mGirl->Load("data/gerda.anim");
    mGirl->Restart();
    mScroller.Build({"IMAGE_MAP_BACK1", "IMAGE_MAP_BACK2"});
    if (app != nullptr) {
        // One picture per adventure stage, in stage order, so mPersons[j] belongs to stage j for
        // ShowPersons. A stage whose person is not in the catalogue still gets an empty picture,
        // which keeps the indices in line.
        for (const auto& stage : app->mAdventureStages.mStages) {
            auto picture = std::make_unique<Picture>();
            if (const Person* person = ThePersonCatalogue().Find(stage->mPers)) {
                picture->LoadImage(person->mMapImagePath);
                picture->mX = static_cast<float>(person->mMapX);
                picture->mY = static_cast<float>(person->mMapY);
            }
            picture->mCentred = false;
            picture->mVisible = false;
            mPersons.push_back(std::move(picture));
        }
    }
    mFrame.SetImage(ResourceMemoryImage("IMAGE_MAP_FRAME"));
    mFrame.mCentred = true;
    // The frame is centred on half the app width and on its own half height, which puts its top
    // edge at y 0.
    mFrame.mX = static_cast<float>(AppWidth() / 2);
    mFrame.mY = mFrame.mImage != nullptr ? static_cast<float>(mFrame.mImage->GetHeight() / 2) : 0.0f;
}

MapWidget_t::~MapWidget_t() {
    // The clouds go before their paths, since each cloud was given a raw pointer to its path; the
    // loader goes last.
    mClouds.clear();
    mCloudPaths.clear();
    mLoader.reset();
}

void MapWidget_t::AddCloud() {
    // Each end of the line is jittered around mCloudArea: the start by ±200 in x and ±100 in y,
    // the end by ±200 and ±50.
    const int dEndY = RandomInRange(-50, 50);
    const int dEndX = RandomInRange(-200, 200);
    const int dStartY = RandomInRange(-100, 100);
    const int dStartX = RandomInRange(-200, 200);
    std::unique_ptr<Trajectory> path(TrajectorySet::MakeLine(mCloudArea[0] + dStartX, mCloudArea[1] + dStartY,
                                                             mCloudArea[2] + dEndX, mCloudArea[3] + dEndY));
    // The third constructor argument is the line's length divided by a random 40..50; a 1000-long
    // line gives 20 to 25.
    const int d = RandomInRange(40, 50);
    const TrajectoryPoint& first = path->points[0];
    auto cloud = std::make_unique<TrajectoryAnimObject>(first.x, first.y, path->totalLength / static_cast<float>(d),
                                                        path.get(), true, Rect());
    cloud->SetSprite(mCloudTemplate.mSprite);
    cloud->Restart();
    // Clouds and paths are pushed together, so index i of one matches index i of the other; Update
    // erases both at the same index.
    mClouds.push_back(std::move(cloud));
    mCloudPaths.push_back(std::move(path));
}

void MapWidget_t::ShowPersons(int stage, int level) {
    StageList* list = mApp != nullptr ? &mApp->mAdventureStages : nullptr;
    for (size_t j = 0; j < mPersons.size(); ++j) {
        const int index = static_cast<int>(j);
        Stage* s = list != nullptr ? list->GetStage(index) : nullptr;
        // Stages before the current one always show their person and later ones never do. With
        // stage 2, level 3 and mPersAppear 3, persons 0, 1 and 2 show and person 3 does not.
        bool visible = index < stage;
        if (index == stage && s != nullptr) visible = level >= s->mPersAppear;  // stored 0-based
        mPersons[j]->mVisible = visible;
    }
}

void MapWidget_t::OnEnter() {
    PlayMainMenuMusic(mApp);
    mClouds.clear();
    mCloudPaths.clear();
    // The tileset index on entry is selected again when the screen is left through button 1 or 2.
    mSavedTileset = GetTilesetRegistry().CurrentIndex();
    mCloudArea[0] = RandomInRange(-200, -400);
    mCloudArea[1] = RandomInRange(-300, -600);
    mCloudArea[2] = RandomInRange(600, 1100);
    mCloudArea[3] = RandomInRange(900, 1300);
    // One to three clouds to start; Update replaces each cloud that arrives, so the count holds.
    const int count = RandomInRange(1, 3);
    for (int i = 0; i < count; ++i) AddCloud();

    StageList* list = mApp != nullptr ? &mApp->mAdventureStages : nullptr;
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    const int stages = list != nullptr ? list->StageCount() : 0;
    int s = mode != nullptr ? mode->mStage : 0;
    // The saved stage is clamped into the list, and is 0 when there are no stages; stage 7 with 5
    // stages becomes 4.
    s = stages > 0 ? std::clamp(s, 0, stages - 1) : 0;
    const int l = mode != nullptr ? std::max(0, mode->mLevel) : 0;
    const int type = mode != nullptr ? mode->mGameType : 0;
    Stage* stage = list != nullptr ? list->GetStage(s) : nullptr;
    TermTable* terms = TermTable::Instance();
    // The stage is shown 1-based.
    SetWidgetLabel(mLoader->GetWidget("Stage"), StrFormat("%s %d", terms->GetText("Stage").c_str(), s + 1));
    SetWidgetLabel(mLoader->GetWidget("StageName"), stage != nullptr ? terms->GetText(stage->mName) : "");

    int levelInStage = 0;
    if (list != nullptr && stage != nullptr) {
        // LevelNumber and StageAndLevelOf read the list's game type, so it is switched to the
        // mode's type for the call and then restored.
        const int saved = list->mGameType;
        list->mGameType = type;
        levelInStage = list->StageAndLevelOf(list->LevelNumber(s, l)).second;
        list->mGameType = saved;
    }
    const int levels = stage != nullptr ? stage->GameCount(type) : 0;
    // Roads are looked up by 1-based stage name (road1, road2, ...); a road that is not found
    // hides her.
    mGirl->SetPath(mRoads.Find(StrFormat("road%d", s + 1)));
    // A stage without levels puts her at the start of her road.
    mGirl->SetPathPosition(levels > 0 ? static_cast<float>(levelInStage) / static_cast<float>(levels) : 0.0f);
    FollowGirl();
    ShowPersons(s, l);
}

void MapWidget_t::FollowGirl(bool placeAgain) {
    if (placeAgain) mGirl->SetPathPosition(mGirl->mPathT);
    float target = 0;
    if (mGirl->mPath != nullptr) {
        // Her x as a fraction of twice the app width, 2048 for 1024: x 800 gives 0.39 and no
        // scroll, x 1000 gives 0.49 and a target of 0.48, x 1500 gives 0.73 and a target of 1; a
        // fraction of 1 or more leaves the target at 0.
        const float a = mGirl->mX / (2.0f * static_cast<float>(AppWidth()));
        if (a >= 0.4f && a <= 0.66f) target = a - 0.01f;
        else if (a > 0.66f && a < 1.0f) target = 1.0f;
    }
    mScroller.SetPosition(target, true);
}

void MapWidget_t::Update() {
    BaseDialogWidget::Update();
    // When a cloud arrives, it and its path are erased and a new cloud is appended at the end; --i
    // makes the loop look at index i again, which now holds the next cloud. At i = 0 the unsigned
    // wrap is undone by the loop's ++i.
    for (size_t i = 0; i < mClouds.size(); ++i) {
        mClouds[i]->Update();
        if (!mClouds[i]->HasArrived()) continue;
        mClouds.erase(mClouds.begin() + static_cast<std::ptrdiff_t>(i));
        mCloudPaths.erase(mCloudPaths.begin() + static_cast<std::ptrdiff_t>(i));
        AddCloud();
        --i;
    }
    // The fader steps once a tick, which carries out non-immediate SetPosition moves.
    mScroller.mPosition.Step();
    mGirl->Update();
    // The girl gets the scroll value after it stepped, so she is drawn in step with the
    // backgrounds this tick.
    mGirl->SetMapScroll(mScroller.mPosition.mValue);
    MarkDirty();
    // Without vsync-driven updates, the fractional update runs here with a whole frame.
    if (gAppBase == nullptr || !gAppBase->mVSyncUpdates) UpdateFrac(1.0f);
}

void MapWidget_t::UpdateFrac(float frac) {
    mGirl->UpdateF(frac);
    mScroller.mWaves.UpdateF(frac);
    mScroller.mWaves2.UpdateF(frac);
    mScroller.mSmoke.UpdateF(frac);
    for (auto& cloud : mClouds) cloud->UpdateF(frac);
}

void MapWidget_t::Draw(Graphics* g) {
    g->SetColor(Color::Black);
    g->FillRect(0, 0, mWidth, mHeight);
    mScroller.Draw(g, AppWidth());
    for (auto& cloud : mClouds) cloud->Draw(g);
    g->PushState();
    // Persons shift by 1024 times the scroll value: by fractions of a pixel in 3D mode, by whole
    // pixels otherwise.
    if (In3D()) g->TranslateF(-1024.0f * mScroller.mPosition.mValue, 0);
    else g->Translate(-static_cast<int>(1024.0f * mScroller.mPosition.mValue), 0);
    for (auto& person : mPersons)
        if (person->mVisible) person->Draw(g, 255);
    g->PopState();
    // The frame goes over the persons; the girl is drawn last, on top of it.
    mFrame.Draw(g, 255);
    mGirl->Draw(g);
}

void MapWidget_t::MouseDownCode(int x, int y, int code) {
    (void)y, (void)code;
    mLastDragX = x;
}

void MapWidget_t::MouseDrag(int x, int y) {
    (void)y;
    // Drag pixels become scroll fraction through the app width over the background count: with 2
    // backgrounds and width 1024 one pixel is 1/512, so a 51-pixel drag adds about 0.1. The max
    // keeps a landscape without backgrounds from dividing by zero.
    const int count = std::max(1, mScroller.BackgroundCount());
    const float perPixel = 1.0f / (static_cast<float>(AppWidth()) / static_cast<float>(count));
    mScroller.SetPosition(mScroller.mPosition.mValue + static_cast<float>(x - mLastDragX) * perPixel, true);
    mLastDragX = x;
}

void MapWidget_t::KeyUp(int key) {
    if (key != 83) return;
    // S: she walks on a little; the map follows.
    mGirl->SetPathPosition(mGirl->mPathT + 0.03f);
    FollowGirl(false);
}

void MapWidget_t::OnButtonClick(int id) {
    // Buttons 3 and 4, the scroll arrows, get their own sound; every other id plays the MouseDown
    // sound.
    PlayScreenSound(mApp, id == 3 || id == 4 ? "PrevNext" : "MouseDown");
    if (id != 1 && id != 2) return;
    TilesetRegistry& sets = GetTilesetRegistry();
    if (sets.CurrentIndex() != mSavedTileset) sets.Select(mSavedTileset);
    if (mApp != nullptr) mApp->SwitchScreen(id == 1 ? 16 : 15);
}

void MapWidget_t::ButtonHeld(int id) {
    if (id != 3 && id != 4) return;
    // Held arrows scroll only on every tenth call, by 0.03 through the fader, so the map glides
    // instead of jumping.
    if (++mHeldCount % 10 != 0) return;
    mScroller.SetPosition(mScroller.mPosition.mValue + (id == 3 ? -0.03f : 0.03f), false);
}

void MapWidget_t::DumpState(std::string& controls) {
    DumpControls("map", mLoader.get(), controls);
    ModeProgress* mode = UsersManager::Instance().CurrentMode();
    std::string persons;
    for (size_t j = 0; j < mPersons.size(); ++j)
        persons += StrFormat("%s%s", j > 0 ? "," : "", mPersons[j]->mVisible ? "true" : "false");
    const std::string road = mGirl->mPath != nullptr ? mGirl->mPath->name : std::string();
    // Adds a comma before this entry unless the text is empty or ends with an opening bracket.
    if (!controls.empty() && controls.back() != '[') controls += ",";
    controls += StrFormat(
        "\n {\"owner\":\"map\",\"stage\":%d,\"level\":%d,\"girl\":{\"road\":%s,\"t\":%.4f,\"x\":%.1f,\"y\":%.1f,"
        "\"shown\":%s},\"scroll\":%.4f,\"persons\":[%s]}",
        mode != nullptr ? mode->mStage : 0, mode != nullptr ? mode->mLevel : 0, JsonString(road).c_str(),
        mGirl->mPathT, mGirl->mX, mGirl->mY, mGirl->mHidden == 0 ? "true" : "false", mScroller.mPosition.mValue,
        persons.c_str());
}

}  // namespace Kavo
