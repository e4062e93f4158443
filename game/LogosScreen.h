#pragma once
// The first screen: on black, each numbered splash picture of "branding"
// fades in, holds and fades out; then the game goes on with the title. A
// mouse press skips the rest of the show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "game/BaseDialogWidget.h"

namespace Kavo {

class UiLoader;

struct SplashEntry {
    std::string mPath;
    int mHoldTime = 200;
};

class LogosScreen : public BaseDialogWidget {
public:
    LogosScreen();
    ~LogosScreen() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void ButtonClicked(int id) override;

    void FindSplashImages();
    void NextLogo();

    int mTicks = 0;
    int mState = 4;  // 4 next pending, 0 fading in, 1 holding, 2 fading out, 3 pausing
    int mIndex = -1;
    std::vector<SplashEntry> mSplashes;
    FadingPicture mPicture;
    std::unique_ptr<UiLoader> mLoader;
    // Called after the last splash (the application's StartAfterLogos).
    std::function<void()> mOnFinished;
};

}  // namespace Kavo
