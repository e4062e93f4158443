#include "game/GameApp.h"

#include "graphics/rasteriser/Rasteriser.h"

namespace Kavo {

GameApp::GameApp() {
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
    // Matrix, transformed and triangle draws of software images go through
    // this table; until it is filled they draw nothing.
    InitTriangleFuncTable();
}

Dialog* GameApp::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                           const std::string& footer, int buttonMode) {
    (void)id, (void)modal, (void)header, (void)lines, (void)footer, (void)buttonMode;
    return nullptr;
}

void GameApp::InitHook() {
    mVSyncUpdates = !mIsWindowed;
    mWaitForVSync = !mIsWindowed;
    mAdventureStages.Load("stages/stages.txt");
    mSimpleStages.Load("stages/stagessimple.txt");
}

}  // namespace Kavo
