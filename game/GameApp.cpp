#include "game/GameApp.h"

#include "game/ClothesCatalogue.h"
#include "game/PersonCatalogue.h"
#include "game/TermTable.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "ui/UiStyleRegistry.h"
#include "sound/SoundSystem.h"

namespace Kavo {

GameApp::GameApp() {
    mCompanyName = "Halverno";
    mProdName = "Quillory";
    mRegKey = "Tessaroy";
    mProductVersion = "1.0";
    mTitle = mProdName + " - " + mProductVersion;
    // Every text the player reads comes from the term table; a missing
    // "GameName" term gives its key, which then names the window.
    TermTable::Instance()->Load("termins.txt");
    const std::string gameName = TermTable::Instance()->GetText("GameName");
    if (!gameName.empty()) mTitle = gameName + " - " + mProductVersion;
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

GameApp::~GameApp() { TermTable::Release(); }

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
    TheClothesCatalogue().Load("data/clothes.txt");
    ThePersonCatalogue().Load("data/Pers.txt");
    UiStyleRegistry::Global().Load("ui/interf.txt");
}

int GameApp::PlaySound(const std::string& name, bool base) {
    if (base) return Sound::PlaySoundWave("base", name.c_str(), 0, nullptr);
    return Sound::PlaySound(name.c_str(), 0, nullptr);
}

void GameApp::FadeOutEffects() { Sound::StopGroup(1, 300); }

void GameApp::StopMusic() { Sound::StopBackgroundMusic(500); }

}  // namespace Kavo
