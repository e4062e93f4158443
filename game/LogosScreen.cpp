/*
 * Plays the numbered splash pictures of "branding" one after another on black. FindSplashImages
 * fills the list, and Update drives each picture through its states: NextLogo loads it and starts
 * the fade-in, the finished fade-in starts the hold, the hold's ticks start the fade-out, and a
 * pause then calls NextLogo. Running past the last picture releases the image and calls
 * mOnFinished.
 */
#include "game/LogosScreen.h"

#include "app/Common.h"
#include "game/TermTable.h"
#include "graphics/Graphics.h"
#include "ui/UiLoader.h"

namespace Kavo {

LogosScreen::LogosScreen() : BaseDialogWidget(1, false) {
    mWidgetFlagsMod.mAddFlags |= WIDGETFLAGS_UPDATE | WIDGETFLAGS_MARK_DIRTY;
    FindSplashImages();
    mPicture.mCentred = true;
    mLoader = std::make_unique<UiLoader>("UI/logos.txt", this);
}

LogosScreen::~LogosScreen() { mLoader.reset(); }

void LogosScreen::FindSplashImages() {
    mSplashes.clear();
    // Numbers are tried from 1 until one has neither file, so a missing number ends the list; a
    // .jpg wins over a .png of the same number.
    for (int n = 1;; ++n) {
        const std::string jpg = StrFormat("branding/splash%d.jpg", n);
        const std::string png = StrFormat("branding/splash%d.png", n);
        if (gAppBase->FileExists(jpg)) {
            mSplashes.push_back({jpg, 200});
        } else if (gAppBase->FileExists(png)) {
            mSplashes.push_back({png, 200});
        } else {
            break;
        }
    }
}

void LogosScreen::NextLogo() {
    ++mIndex;
    if (mIndex >= static_cast<int>(mSplashes.size())) {
        mPicture.ReleaseImage();
        if (mOnFinished) mOnFinished();
        return;
    }
    mPicture.LoadImage(mSplashes[mIndex].mPath);
    mPicture.mX = static_cast<float>(gAppBase->mWidth / 2);
    mPicture.mY = static_cast<float>(gAppBase->mHeight / 2);
    mPicture.mAlpha = 0;
    mPicture.mTarget = 255.0f;
    // At 2.55 per update the fade from 0 reaches 255 in 100 updates.
    mPicture.mStep = 2.55f;
    mState = 0;
}

void LogosScreen::Update() {
    BaseDialogWidget::Update();
    if (mState == 4) {
        NextLogo();
        // The show has ended, so the released picture is not updated.
        if (mIndex >= static_cast<int>(mSplashes.size())) return;
    }
    mPicture.Update();
    if (mPicture.mAlpha == mPicture.mTarget) {
        if (mState == 0) {
            mState = 1;
            mTicks = 0;
        } else if (mState == 2) {
            mState = 3;
            mTicks = 0;
        }
    }
    if (mState == 1) {
        ++mTicks;
        if (mIndex >= 0 && mIndex < static_cast<int>(mSplashes.size()) &&
            mTicks == mSplashes[mIndex].mHoldTime) {
            mPicture.mAlpha = 255.0f;
            mPicture.mTarget = 0;
            mPicture.mStep = -2.55f;
            mState = 2;
        }
    } else if (mState == 3) {
        ++mTicks;
        // The pause lasts 50 ticks and is skipped after the last picture.
        if (mTicks >= 50 || mIndex == static_cast<int>(mSplashes.size()) - 1) NextLogo();
    }
}

void LogosScreen::Draw(Graphics* g) {
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    mPicture.Draw(g, 255.0f);
}

void LogosScreen::MouseDownCode(int x, int y, int clickCode) {
    BaseDialogWidget::MouseDownCode(x, y, clickCode);
    if (mState == 2) return;
    mPicture.mAlpha = 255.0f;
    mPicture.mTarget = 0;
    mPicture.mStep = 5.1f;
    mState = 2;
    // With mIndex at the list's size, the next NextLogo ends the show instead of loading a
    // picture.
    mIndex = static_cast<int>(mSplashes.size());
}

void LogosScreen::ButtonClicked(int id) {
    if (id == 777) gAppBase->OpenURL(TermTable::Instance()->GetText("SponsorLink"));
}

}  // namespace Kavo
