#pragma once
// The adventure's map: a landscape twice the screen's width that the player
// drags or scrolls, with moving sea and smoke, drifting clouds, the persons
// met so far and the girl on the road of the current stage, standing as far
// along it as the stage has been played.
#include <memory>
#include <string>
#include <vector>

#include "effects/AnimObject2.h"
#include "effects/BoardEffects.h"
#include "effects/Picture.h"
#include "effects/ScrollAnimObject.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "game/BaseDialogWidget.h"

namespace Kavo {

class GameApp;
class UiLoader;

// The landscape: backgrounds side by side, the sea and the smoke, and the
// scroll position 0..1 over the part wider than the screen.
class MapScroller {
public:
    MapScroller() = default;
    MapScroller(const MapScroller&) = delete;
    MapScroller& operator=(const MapScroller&) = delete;

    // Places the backgrounds of those resource names side by side from x 0
    // and loads the animations.
    void Build(const std::vector<std::string>& backgrounds);
    // Clamped to 0..1. Immediate: there at once; else it moves by speed a tick.
    void SetPosition(float target, bool immediate);
    void Draw(Graphics* g, int screenWidth);
    int BackgroundCount() const { return static_cast<int>(mBackgrounds.size()); }

    float mSpeed = 0.002f;
    std::vector<std::unique_ptr<Picture>> mBackgrounds;
    int mTotalWidth = 0;
    ValueFader mPosition{0.0f, 0.0f, 0.0f, true};
    ScrollAnimObject mWaves, mWaves2, mSmoke;
};

// The girl on her road. She stands where SetPathPosition puts her; her
// frames loop and a companion animation blinks beside her.
class Gerda : public AnimObject2 {
public:
    Gerda();

    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;
    void UpdateTransform() override;
    void Restart() override;
    virtual bool HasArrived() { return mArrived; }
    virtual bool IsMoving() { return !mArrived; }

    // None: she has no road and is not drawn.
    void SetPath(Trajectory* path);
    // t 0..1 along the road; beyond its end her place stays.
    void SetPathPosition(float t);
    void SetMapScroll(float scroll) { mMapScroll = scroll; }

    Trajectory* mPath = nullptr;  // the map's
    float mPathT = 0;
    float mDistanceParam = 0;
    float mStep = 0.01f;
    int mPointCount = 0;
    float mDistance = 0;
    std::vector<float> mXSpline, mYSpline;
    AnimObject2 mCompanion;
    float mMapScroll = 0;
    bool mArrived = false;
};

class MapWidget_t : public BaseDialogWidget {
public:
    explicit MapWidget_t(GameApp* app);
    ~MapWidget_t() override;

    void OnEnter() override;
    void Update() override;
    void UpdateFrac(float frac) override;
    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int code) override;
    void MouseDrag(int x, int y) override;
    void KeyUp(int key) override;
    void ButtonClicked(int id) override { OnButtonClick(id); }
    void ButtonHeld(int id) override;
    void DumpState(std::string& controls) override;

    void OnButtonClick(int id);
    // Scrolls so that the girl is in view (after placing her again).
    void FollowGirl(bool placeAgain = true);
    // One more cloud crossing the cloud area.
    void AddCloud();
    // Which person pictures show: those of the stages before s, and the one
    // of stage s from its PersAppear level on.
    void ShowPersons(int stage, int level);

    GameApp* mApp;
    std::unique_ptr<UiLoader> mLoader;
    TrajectorySet mRoads;
    AnimObject2 mCloudTemplate;
    std::vector<std::unique_ptr<TrajectoryAnimObject>> mClouds;
    std::vector<std::unique_ptr<Trajectory>> mCloudPaths;
    int mCloudArea[4] = {0, 0, 0, 0};  // start x, start y, end x, end y
    std::vector<std::unique_ptr<Picture>> mPersons;
    Picture mFrame;
    std::unique_ptr<Gerda> mGirl;
    MapScroller mScroller;
    int mLastDragX = 0;
    int mHeldCount = 0;
    int mSavedTileset = 0;
};

}  // namespace Kavo
