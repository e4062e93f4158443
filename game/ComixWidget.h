#pragma once
// The two page-book screens. The comic opens a new adventure: four panels
// fade in and out while the story book "data/comix.txt" types its texts, and
// at its end (or on Skip) the screen fades to black and leaves for the map.
// The history screen shows the current stage's story pages, turned by the
// player; no transition of the game leads to it.
#include <memory>
#include <string>

#include "effects/Picture.h"
#include "game/BaseDialogWidget.h"
#include "game/PageBook.h"

namespace Kavo {

class GameApp;
class UiLoader;

class ComixWidget : public BaseDialogWidget, public HistoryListener {
public:
    // States: 0 panel 1 fades in, 1 panel 2, 2 panel 3 (panel 1 fades out),
    // 3 panel 4 (panel 2 fades out), 4 black-out and exit.
    explicit ComixWidget(GameApp* app);
    ~ComixWidget() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int code) override;
    void OnEnter() override;
    void OnLeave() override;
    void ButtonClicked(int id) override;
    void OnPageItemEnd(int item) override;
    void OnBookEnd() override;
    void DumpState(std::string& controls) override;

    GameApp* mApp;
    int mUpdateCount = 0;
    std::unique_ptr<PageBook> mBook;
    FadingPicture mPanels[4];
    float mBlackout = 0;
    int mState = 0;
    std::unique_ptr<UiLoader> mLoader;
    Widget* mSkip = nullptr;

private:
    void StartBlackout();
};

class HistoryWidjet2_t : public BaseDialogWidget {
public:
    explicit HistoryWidjet2_t(GameApp* app);
    ~HistoryWidjet2_t() override;

    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int code) override;
    void OnEnter() override;
    void OnLeave() override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;

    // "HistoryNext" while pages follow, else "HistoryDone".
    void UpdateNextLabel();

    GameApp* mApp;
    std::string mBookPath;
    std::unique_ptr<PageBook> mBook;
    Widget* mNext = nullptr;
    std::unique_ptr<UiLoader> mLoader;
    Picture mBackground;

private:
    void TurnPage();
};

}  // namespace Kavo
