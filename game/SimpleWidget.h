#pragma once
// Simple mode's level selection: the unlocked levels six to a page, each a
// small picture of its layout with blank faces, with the chosen level's
// name, number, best score and best time, and the choice of the tile set.
#include <memory>
#include <string>

#include "board/Layout.h"
#include "effects/DrawObject.h"
#include "game/BaseDialogWidget.h"

namespace Kavo {

class GameApp;
class MemoryImage;
class UiLoader;

class SimpleWidget_t : public BaseDialogWidget {
public:
    static constexpr int kSlots = 6;
    static constexpr int kPreviewWidth = 207, kPreviewHeight = 125;

    explicit SimpleWidget_t(GameApp* app);
    ~SimpleWidget_t() override;

    void OnEnter() override;
    void OnLeave() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;
    void KeyUp(int key) override;
    void ButtonClicked(int id) override { OnButton(id); }
    void ButtonMouseEnter(int id) override;
    void CheckboxChecked(int id, bool checked) override { OnLevelChecked(id, checked); }
    void DumpState(std::string& controls) override;

    void OnButton(int id);
    void OnLevelChecked(int id, bool checked);
    void RenderPage(int page);
    void UpdatePageButtons();
    // "BestTime" with the minutes and seconds of a time in ticks.
    static std::string FormatBestTime(int ticks);

    GameApp* mApp;
    std::unique_ptr<UiLoader> mLoader;
    Widget* mPrevPage = nullptr;
    Widget* mNextPage = nullptr;
    std::unique_ptr<MemoryImage> mPreviews[kSlots];
    std::unique_ptr<MemoryImage> mWorkImage;
    int mPage = 0;
    int mPageCount = 0;
    int mPreviewCount = 0;  // the last slot drawn on the page
    Widget* mLevelButtons[kSlots] = {};
    int mTileSet = 0;
    Layout_t mPreviewModel;
    Widget* mScoreLabel = nullptr;
    Widget* mTimeLabel = nullptr;
    Widget* mLevelNameLabel = nullptr;
    Widget* mLevelLabel = nullptr;
    ObjectsManager mEffects;
    int mChosenLevel = -1;  // running number of the chosen level, -1 none
};

}  // namespace Kavo
