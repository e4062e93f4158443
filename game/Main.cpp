// The process entry of the game.
#include "app/KavoAppBase.h"

namespace {

// The game's application values on the framework's application object. The
// game's screens are not built yet: the window shows an empty screen.
class QuilloryApp : public Kavo::KavoAppBase {
public:
    QuilloryApp() {
        mCompanyName = "Halverno";
        mProdName = "Quillory";
        mRegKey = "Tessaroy";
        mProductVersion = "1.0";
        mTitle = mProdName + " - " + mProductVersion;
        mWidth = 1024;
        mHeight = 768;
        mColorDepth = 32;
        mIsWindowed = false;
        mMusicVolume = 0.4;
        mSfxVolume = 0.85;
        mVSyncUpdates = true;
        mWaitForVSync = true;
        mSoftVSyncWait = false;
        mAutoStartLoadingThread = false;
        mNoSoundNeeded = true;
        mAutoEnable3D = true;
    }
    void InitHook() override {
        mVSyncUpdates = !mIsWindowed;
        mWaitForVSync = !mIsWindowed;
    }
};

Kavo::KavoAppBase* Create() { return new QuilloryApp(); }

}  // namespace

int main(int argc, char** argv) { return Kavo::KavoMain(argc, argv, Create); }
