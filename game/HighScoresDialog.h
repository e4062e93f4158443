#pragma once
// The high-score screen: the ten best adventure scores on a background
// picture, with Back and Reset. The application shows one instance as a
// screen; the board opens a second one as dialog 111 with the row of a newly
// entered score marked by a bar and sparkles. The board's instance tells its
// listener (111, 1) on Back; the application's screen switches back.
#include <memory>

#include "effects/AnimObject2.h"
#include "effects/Picture.h"
#include "game/BaseDialogWidget.h"

namespace Kavo {

class GameApp;
class SimpleParticleSystem;
class UiLoader;

class HighScoresDialog : public BaseDialogWidget {
public:
    static constexpr int kDialogId = 111;
    struct RowLayout {
        Point mLeft, mName, mScore, mRight;
    };

    // highlightedRow: 0..9, or -1 for none.
    HighScoresDialog(GameApp* app, int highlightedRow);
    ~HighScoresDialog() override;

    // The y of a row's texts: 246 + 40 x row.
    static int RowY(int row) { return 246 + 40 * row; }

    void OnEnter() override;
    void OnLeave() override;
    void Update() override;
    void UpdateF(float fraction);
    void UpdateFrac(float fraction) override;
    void Draw(Graphics* g) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void DumpState(std::string& controls) override;

    GameApp* mApp;
    std::unique_ptr<UiLoader> mLoader;
    std::unique_ptr<SimpleParticleSystem> mParticles;
    RowLayout mRows[10];
    Color mListColor;
    Picture mBackground;
    Picture mCaption;
    AnimObject2 mBar;
    int mHighlightedRow;
};

}  // namespace Kavo
