// effectsample: the game's effects on the application object. A frame
// animation from an ".anim" file, a flyer on a path from a trajectory file, and
// blinking, fading and growing effects in an effect list. It reports on stdout.
//
// Keys: B blink, F fade, G announcement (fades in, holds, grows away on H),
// P pause (prints the state: effects alive, flyer position, animation frame,
// then the particle line of I) and resume,
// S screenshot of the window into $EFFECTSAMPLE_SHOT (the second one into
// shot2.png beside it, and so on), Esc ends.
// Particles: 1 red sparks scene, 2 green sparks along a line, R remover with
// three targets, W swap sparkles, C collection bursts, V flapping wing, M the
// menu's floating figure, X takes both wings away, N floating numbers, D the
// screen shadow (again: it fades out), I prints "particles LIVE effects N"
// and, while the scenes of 1 and 2 play, "scene sparks|line at X Y live N"
// (their first emitter's position).
// Scenes come from $EFFECTSAMPLE_SCENES ("particles/<name>.ini" there;
// default: the test data folder), the numbers' fonts from the UI test data.
// The animation and the sheet come from $EFFECTSAMPLE_DATA (default: the test
// fixtures), the path "Flight" from $EFFECTSAMPLE_PATHS (default: flight.dat there).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "effects/AnimObject2.h"
#include "effects/BoardEffects.h"
#include "effects/CollectionBlowEffect.h"
#include "effects/DrawObject.h"
#include "effects/EffectRemover.h"
#include "effects/EffectSinus.h"
#include "effects/EffectSound.h"
#include "effects/EffectWings.h"
#include "effects/Particle.h"
#include "effects/ParticleEffects.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/Graphics.h"
#include "game/ResourceIds.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "platform/ScreenCapture.h"
#include "platform/WinDefs.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "resources/ImagesManager.h"
#include "resources/ResourceManager.h"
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
constexpr int kSparksX = 80, kSparksY = 240;
constexpr int kRemoverX = 500, kRemoverY = 250;
constexpr int kWingX = 570, kWingY = 420;
constexpr int kFigureX = 20, kFigureY = 330;

// Stand-ins for the game's resource images, by name.
std::map<std::string, std::unique_ptr<MemoryImage>>& SampleImages() {
    static std::map<std::string, std::unique_ptr<MemoryImage>> sImages;
    return sImages;
}
MemoryImage* SampleImage(const std::string& name) {
    auto it = SampleImages().find(name);
    return it == SampleImages().end() ? nullptr : it->second.get();
}

// The scenes read their files, and the files their images, from one folder.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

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
        mParticles.mListener = this;
        // As in the game: the rotated and scaled draws of the scenes' sparks
        // go through the software triangle fillers, which draw nothing until
        // their table is filled.
        InitTriangleFuncTable();
    }
    ~EffectsApp() override {
        if (mStage != nullptr) mWidgetManager->RemoveWidget(mStage);
        delete mStage;
        mEffects.Clear();
        mParticles.Clear();
        mBlow.reset();
        SetResourceImageLookup(nullptr);
        SampleImages().clear();
        SetEffectSoundHook(nullptr);
        ReleaseResourceGroup(ResourceGroup::Init);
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
        mScenes = std::filesystem::absolute(EnvOr("EFFECTSAMPLE_SCENES", aData + "/..")).string();
        // The floating numbers' fonts, from the UI test data's manifest.
        {
            InFolder fonts(EnvOr("EFFECTSAMPLE_FONTS", aData + "/../ui"));
            LoadResourceManifest();
            mFonts = mResourceManager->LoadResources("Init") && TakeInitResources(*mResourceManager);
        }
        std::filesystem::current_path(aData);
        auto image = [](const char* name, int w, int h, uint32_t pixel) { SampleImages()[name].reset(Filled(w, h, pixel)); };
        image("IMAGE_LIGHTNING", 4, 10, 0xFFFFFFFF);
        image("IMAGE_SPARKLE", 6, 6, 0xFFFFFFFF);
        image("IMAGE_MAIN_STAR_SPARKLE", 8, 8, 0xFFFFFFFF);
        image("IMAGE_WINGS", 60, 40, 0xFF80C0FF);
        image("IMAGE_MAIN_GIRL1", 40, 60, 0xFFFF80C0);
        image("IMAGE_MAIN_GIRL2", 40, 60, 0xFFC080FF);
        SetResourceImageLookup(SampleImage);
        SetEffectSoundHook([](const std::string& name) { Report("sound " + name); });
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
        Report(StrFormat("started anim %d path %d fonts %d", mAnim->mSprite != nullptr ? 1 : 0, mPath != nullptr ? 1 : 0,
                         mFonts ? 1 : 0));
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
        // The wings start scenes while they update.
        InFolder scenes(mScenes);
        mParticles.Update();
        mParticles.UpdateF(1.0f);
        if (mBlow != nullptr) {
            mBlow->Update();
            mBlow->UpdateF(1.0f);
            if (mBlow->mFinished) mBlow.reset();  // its owner deletes it
        }
        if (mShadow != nullptr) {
            mShadow->Update();
            if (mShadow->mDone) mShadow.reset();
        }
    }

    // The particles alive in every particle effect.
    int LiveParticles() {
        int live = mBlow != nullptr ? int(mBlow->mSparks.size()) : 0;
        auto scenes = [](ObjectsManager& list) {
            int n = 0;
            for (int i = 0; i < list.Count(); ++i)
                if (auto* scene = dynamic_cast<ParticleSystem*>(list.ObjectAt(i))) n += scene->LiveParticles();
            return n;
        };
        for (int i = 0; i < mParticles.Count(); ++i) {
            DrawObject* obj = mParticles.ObjectAt(i);
            if (auto* e = dynamic_cast<EffectParticle*>(obj)) live += e->mScene.LiveParticles();
            if (auto* e = dynamic_cast<EffectRemover*>(obj)) live += int(e->mSparks.size());
            if (auto* e = dynamic_cast<EffectSinus*>(obj)) live += int(e->mSparks.size());
            if (auto* e = dynamic_cast<EffectWings*>(obj)) live += scenes(e->mScenes);
            if (auto* e = dynamic_cast<EffectWingsMainMenu*>(obj)) live += scenes(e->mScenes);
        }
        return live;
    }

    void ReportParticles() {
        Report(StrFormat("particles %d effects %d", LiveParticles(), mParticles.Count() + (mBlow != nullptr ? 1 : 0)));
        // Where the fixture scenes' first emitters are, for a look at the screen.
        for (auto [name, effect] : {std::pair{"sparks", mSparks}, std::pair{"line", mLine}}) {
            if (effect == nullptr || effect->mScene.EmitterCount() == 0) continue;
            const ParticleEmitter* emitter = effect->mScene.Emitter(0);
            Report(StrFormat("scene %s at %.1f %.1f live %d", name, double(emitter->x), double(emitter->y),
                             effect->mScene.LiveParticles()));
        }
    }

    // Builds the effect in the scenes' folder: scene files and their images load then.
    template <class Make>
    void AddParticles(Make make, const char* what) {
        InFolder scenes(mScenes);
        DrawObject* effect = make();
        mParticles.Add(effect, 0);
        Report(what);
    }

    void ParticleKey(char c) {
        switch (c) {
            case '1':
                AddParticles([this] { return mSparks = new EffectParticle(kSparksX, kSparksY, "particles/sparks.ini"); },
                             "sparks");
                break;
            case '2':
                AddParticles([this] { return mLine = new EffectParticle(0, 0, "particles/line.ini"); }, "line");
                break;
            case 'r':
                AddParticles(
                    [] { return new EffectRemover(kRemoverX, kRemoverY, {{560, 190}, {610, 300}, {520, 340}}, nullptr); },
                    "remover");
                break;
            case 'w':
                AddParticles([] { return new EffectSinus(260, 200, 400, 250, 0, nullptr); }, "sinus");
                break;
            case 'c':
                mBlow = std::make_unique<CollectionBlowEffect>();
                mBlow->mSchedule = {1, 15, 30};
                mBlow->mOrder = {0, 1, 2};
                mBlow->mPositions = {{80, 420}, {140, 420}, {200, 420}};
                mBlow->mItems.resize(3);
                Report("collection");
                break;
            case 'v':
                mWings = new EffectWings(kWingX, kWingY, SampleImage("IMAGE_WINGS"));
                AddParticles([this] { return mWings; }, "wings");
                break;
            case 'm':
                mMenuWings = new EffectWingsMainMenu();
                mMenuWings->mX = kFigureX;
                mMenuWings->mY = kFigureY;
                AddParticles([this] { return mMenuWings; }, "menu wings");
                break;
            case 'x':
                // Wings never finish: the owner ends them.
                if (mWings != nullptr) mWings->mFinished = true;
                if (mMenuWings != nullptr) mMenuWings->mFinished = true;
                Report("wings off");
                break;
            case 'n':
                AddParticles([] { return new ScoreEffect2({40, 200, 170}); }, "numbers");
                mParticles.Add(new BonusText(1000, 260, 170), 0);
                break;
            case 'd':
                if (mShadow == nullptr) {
                    mShadow = std::make_unique<Shadow>();
                    Report("shadow");
                } else {
                    mShadow->FadeOut();
                    Report("shadow fades");
                }
                break;
            case 'i':
                ReportParticles();
                break;
            default:
                break;
        }
    }

    void DrawScene(Graphics* g) {
        g->SetColor(Color(32, 48, 80));
        g->FillRect(0, 0, mWidth, mHeight);
        mEffects.Draw(g);
        mAnim->DrawTransformed(g);
        mFlyer->DrawTransformed(g);
        mParticles.Draw(g);
        if (mBlow != nullptr) mBlow->Draw(g);
        if (mShadow != nullptr) mShadow->Draw(g);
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
                if (mPaused) {
                    ReportState();
                    ReportParticles();
                } else
                    Report("resumed");
                break;
            case 's':
                Screenshot();
                break;
            default:
                ParticleKey(c);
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
        std::string aPath = mShotPath;
        if (++mShots > 1 && aPath.size() > 4) aPath.insert(aPath.size() - 4, std::to_string(mShots));
        Report(ImageLib::WritePngFile(aPath, anImage) ? "screenshot " + aPath : "screenshot failed");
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
        if (obj == mWings) mWings = nullptr;
        if (obj == mMenuWings) mMenuWings = nullptr;
        if (obj == mSparks) mSparks = nullptr;
        if (obj == mLine) mLine = nullptr;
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
    int mShots = 0;
    // The particle effects: an owning list, the collection bursts and the shadow.
    ObjectsManager mParticles;
    std::unique_ptr<CollectionBlowEffect> mBlow;
    std::unique_ptr<Shadow> mShadow;
    EffectWings* mWings = nullptr;
    EffectWingsMainMenu* mMenuWings = nullptr;
    EffectParticle* mSparks = nullptr;  // the latest of the two fixture scenes
    EffectParticle* mLine = nullptr;
    std::string mScenes;
    bool mFonts = false;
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
