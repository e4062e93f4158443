// effectsample: the game's effects on the application object. A frame
// animation from an ".anim" file, a flyer on a path from a trajectory file, and
// blinking, fading and growing effects in an effect list. It reports on stdout.
//
// Keys: B blink, F fade, G announcement (fades in, holds, grows away on H),
// P pause (prints the state: effects alive, flyer position, animation frame)
// and resume,
// S screenshot of the window into $EFFECTSAMPLE_SHOT, Esc ends.
// The animation and the sheet come from $EFFECTSAMPLE_DATA (default: the test
// fixtures), the path "Flight" from $EFFECTSAMPLE_PATHS (default: flight.dat there).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/AnimObject2.h"
#include "effects/BoardEffects.h"
#include "effects/DrawObject.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/ScreenCapture.h"
#include "platform/WinDefs.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "resources/ImagesManager.h"
#include "widgets/WidgetManager.h"

#ifndef EFFECTSAMPLE_DATA
#define EFFECTSAMPLE_DATA "."
#endif

namespace {

using namespace Kavo;

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

MemoryImage* Filled(int w, int h, uint32_t pixel) {
    auto* anImage = new MemoryImage();
    std::vector<uint32_t> aBits(size_t(w) * size_t(h), pixel);
    anImage->SetBits(aBits.data(), w, h, true);
    return anImage;
}

// Where the effects go, in window pixels.
constexpr int kAnimX = 120, kAnimY = 120;
constexpr int kGoX = 300, kGoY = 120;
constexpr int kBlinkX = 450, kBlinkY = 120;
constexpr int kFadeX = 560, kFadeY = 120;

class EffectsApp;

class Stage : public Widget {
public:
    explicit Stage(EffectsApp* app) : mApp(app) { mWantsFocus = true; }
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;

private:
    EffectsApp* mApp;
};

class EffectsApp : public KavoAppBase, public EffectGoListener, public ObjectsManagerListener {
public:
    EffectsApp() {
        mCompanyName = "Kavo";
        mProdName = "EffectSample";
        mRegKey = "EffectSample";
        mTitle = "Effect Sample";
        mWidth = 640;
        mHeight = 480;
        mColorDepth = 32;
        mNoSoundNeeded = true;
        mAutoStartLoadingThread = false;
        mEffects.mListener = this;
    }
    ~EffectsApp() override {
        if (mStage != nullptr) mWidgetManager->RemoveWidget(mStage);
        delete mStage;
        mEffects.Clear();
        mFlyer.reset();
        mAnim.reset();
        SpriteCache::FreeAll();
        SpriteCache::SetImagesManager(nullptr);
        delete mImages;
    }

    void InitHook() override {
        const std::string aData = EnvOr("EFFECTSAMPLE_DATA", EFFECTSAMPLE_DATA);
        const std::string aPaths = std::filesystem::absolute(EnvOr("EFFECTSAMPLE_PATHS", aData + "/flight.dat"));
        mShotPath = EnvOr("EFFECTSAMPLE_SHOT", "effectsample.png");
        if (!mShotPath.empty()) mShotPath = std::filesystem::absolute(mShotPath).string();
        std::filesystem::current_path(aData);
        mImages = new ImagesManager(this);
        SpriteCache::SetImagesManager(mImages);

        mAnim = std::make_unique<AnimObject2>();
        mAnim->Load("cycle.anim");
        mAnim->mScales = {6, 6, 6};  // the fixture's cells are 8 pixels
        mAnim->SetPositionInt(kAnimX, kAnimY);
        mAnim->Restart();

        mPaths.Load(aPaths, true);
        mPath = mPaths.Find("Flight");
        mFlyer = std::make_unique<TrajectoryAnimObject>(0, 0, mPath != nullptr ? mPath->totalLength * 0.25f : 0.0f,
                                                        mPath, false, Rect());
        mFlyer->SetSpriteByName("grid.spr");  // its active cell is the white one
        mFlyer->mFrames = {3};
        mFlyer->mFrameCount = 1;
        mFlyer->mDelays = {1000};
        mFlyer->mScales = {4, 4};
        mFlyer->Restart();

        mBlue.reset(Filled(40, 40, 0xFF2060FF));
        mGreen.reset(Filled(40, 40, 0xFF20E040));
        mYellow.reset(Filled(80, 50, 0xFFFFE000));

        mStage = new Stage(this);
        mStage->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(mStage);
        mWidgetManager->SetFocus(mStage);
        Report(StrFormat("started anim %d path %d", mAnim->mSprite != nullptr ? 1 : 0, mPath != nullptr ? 1 : 0));
    }

    void Tick() {
        if (mPaused) return;
        mEffects.Update();
        mEffects.UpdateF(1.0f);
        mAnim->Update();
        mFlyer->Update();
        mFlyer->UpdateF(1.0f);
        // Round trips: the flyer starts again where it arrived.
        if (mFlyer->HasArrived()) mFlyer->Restart();
    }

    void DrawScene(Graphics* g) {
        g->SetColor(Color(32, 48, 80));
        g->FillRect(0, 0, mWidth, mHeight);
        mEffects.Draw(g);
        mAnim->DrawTransformed(g);
        mFlyer->DrawTransformed(g);
    }

    void Key(char c) {
        switch (c) {
            case 'b':
                mBlink = new EffectBlinkCell(kBlinkX, kBlinkY, mBlue.get(), 0, 100, true, 0);
                mEffects.Add(mBlink, 0);
                Report("blink");
                break;
            case 'f':
                mFade = new SimpleEffect2(kFadeX, kFadeY, mGreen.get(), nullptr, 0, 2000);
                mEffects.Add(mFade, 0);
                Report("fade");
                break;
            case 'g':
                mGo = new EffectGo(mYellow.get(), kGoX, kGoY, 1000000, this, 60);
                mEffects.Add(mGo, 0);
                Report("go");
                break;
            case 'h':
                // Shortens the hold: the announcement grows away and ends.
                if (mGo != nullptr) mGo->mHoldTicks = 0;
                break;
            case 'p':
                mPaused = !mPaused;
                if (mPaused)
                    ReportState();
                else
                    Report("resumed");
                break;
            case 's':
                Screenshot();
                break;
            default:
                break;
        }
        mStage->MarkDirty();
    }

    void ReportState() {
        Report(StrFormat("paused effects %d flyer %.2f %.2f arrived %d anim %d blink %.1f fade %.1f go %.1f",
                         mEffects.Count(), double(mFlyer->mX), double(mFlyer->mY),
                         mFlyer->HasArrived() ? 1 : 0, mAnim->mFrames[size_t(mAnim->mFrame)],
                         mBlink != nullptr ? double(mBlink->mPicture.mAlpha) : -1.0,
                         mFade != nullptr ? double(mFade->mPicture.mAlpha) : -1.0,
                         mGo != nullptr ? double(mGo->mAlphaFader.mValue) : -1.0));
    }

    void Screenshot() {
        int x = 0, y = 0;
        std::vector<uint32_t> aPixels;
        if (!plat::GetWindowPosition(mHWnd, x, y) || !plat::CaptureDesktopArea(x, y, mWidth, mHeight, aPixels)) {
            Report("screenshot failed");
            return;
        }
        ImageLib::Image anImage;
        anImage.mWidth = mWidth;
        anImage.mHeight = mHeight;
        anImage.mBits = new uint32_t[aPixels.size()];
        for (size_t i = 0; i < aPixels.size(); i++) anImage.mBits[i] = 0xFF000000u | aPixels[i];
        Report(ImageLib::WritePngFile(mShotPath, anImage) ? "screenshot " + mShotPath : "screenshot failed");
    }

    void OnEffectGoFinished(EffectGo* effect) override {
        if (effect == mGo) mGo = nullptr;
        Report("go finished");
    }
    void OnEffectGoDelayElapsed(EffectGo*) override {}
    // The list deletes finished effects: forget them first.
    void OnObjectRemoved(DrawObject* obj) override {
        if (obj == mBlink) mBlink = nullptr;
        if (obj == mFade) mFade = nullptr;
        if (obj == mGo) mGo = nullptr;
    }

    void Shutdown() override {
        if (!mShutdown && std::this_thread::get_id() == mPrimaryThreadId) Report("shutdown");
        KavoAppBase::Shutdown();
    }

    Stage* mStage = nullptr;
    ImagesManager* mImages = nullptr;
    ObjectsManager mEffects;
    std::unique_ptr<AnimObject2> mAnim;
    TrajectorySet mPaths;
    Trajectory* mPath = nullptr;
    std::unique_ptr<TrajectoryAnimObject> mFlyer;
    std::unique_ptr<MemoryImage> mBlue, mGreen, mYellow;
    // The latest of each kind, for the state line (the list owns them).
    EffectBlinkCell* mBlink = nullptr;
    SimpleEffect2* mFade = nullptr;
    EffectGo* mGo = nullptr;
    bool mPaused = false;
    std::string mShotPath;
};

void Stage::Update() {
    mApp->Tick();
    MarkDirty();
}

void Stage::Draw(Graphics* g) { mApp->DrawScene(g); }

void Stage::KeyChar(char c) { mApp->Key(char(c | 0x20)); }

void Stage::KeyDown(int key) {
    if (key == plat::VK_ESCAPE) mApp->Shutdown();
}

KavoAppBase* Create() { return new EffectsApp(); }

}  // namespace

int main(int argc, char** argv) { return KavoMain(argc, argv, Create); }
